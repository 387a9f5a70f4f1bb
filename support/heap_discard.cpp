// heap_discard.cpp - giving pages of a live block back to the system.
#include "support/heap.h"

#include <cstdint>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>

void heap_discard(void* from, std::size_t bytes) {
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (bytes == 0 || end <= first) return;
    // Private anonymous pages read as zero after this; a failure only means
    // the pages stay, so it is not an error.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}
#else
// The Windows build's scripts are small; their pages stay until the block is
// freed.
void heap_discard(void*, std::size_t) {}
#endif
