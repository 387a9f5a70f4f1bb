// process_heap.cpp - allocator settings for a one-shot parse (glibc only).
#include "tools/process_heap.h"

#include <cstdint>

#include "support/support_limits.h"
#include "tools/cblparse_limits.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>

void SetUpProcessHeap(std::uintmax_t script_bytes, std::size_t bytes_per_script_byte) {
    // No block of its own mapping (a mapped block goes back to the kernel on
    // free, and its pages are faulted afresh by whatever comes next), and no
    // trimming of the heap's free top.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);

    const std::uintmax_t wanted = script_bytes < kMaxHeapReserveBytes / bytes_per_script_byte
                                      ? script_bytes * bytes_per_script_byte
                                      : kMaxHeapReserveBytes;
    if (wanted < kHugePageBytes) return;
    const std::size_t expected_bytes = std::size_t(wanted);
    // Growing the heap costs address space only: the block is never written,
    // so no page is touched until the parse uses it.
    void* block = std::malloc(expected_bytes);
    if (!block) return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t end = (start + expected_bytes) & ~(kHugePageBytes - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    // Back to the heap's top, which is never trimmed: the parse allocates
    // from this advised range.
    std::free(block);
}

#else

// Other C libraries keep their own policy.
void SetUpProcessHeap(std::uintmax_t, std::size_t) {}

#endif
