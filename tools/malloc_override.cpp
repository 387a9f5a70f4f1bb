// malloc_override.cpp - cblparse's malloc, free, calloc, realloc and
// malloc_usable_size: small blocks from the block heap, the rest from glibc.
//
// Replacing these four (and malloc_usable_size, which reads a block's size)
// replaces the allocator of the whole process, the libraries included; glibc
// documents this. glibc's memalign family keeps serving its own callers:
// free and realloc pass every block the block heap does not hold to glibc.
// Built only where the process is glibc's and no sanitizer or valgrind wants
// the allocator for itself (CMake option HM_BLOCK_HEAP).
#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "tools/block_heap.h"
#include "tools/cblparse_limits.h"

extern "C" {
void* __libc_malloc(std::size_t bytes);
void __libc_free(void* block);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t bytes);

void* malloc(std::size_t bytes) {
    if (bytes - 1 < kMaxSmallBlock) {
        if (void* block = block_heap_alloc(bytes)) return block;
    }
    return __libc_malloc(bytes);
}

void free(void* block) {
    if (block && !block_heap_free(block)) __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size) {
    std::size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    if (bytes - 1 < kMaxSmallBlock) {
        // A block may be a freed one: clear it.
        if (void* block = block_heap_alloc(bytes)) return std::memset(block, 0, bytes);
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t bytes) {
    if (!block) return malloc(bytes);
    const std::size_t held = block_heap_size(block);
    if (held == 0) return __libc_realloc(block, bytes);
    if (bytes == 0) {
        // As glibc: the block is freed and nothing is returned.
        block_heap_free(block);
        return nullptr;
    }
    if (bytes <= held) return block;
    void* moved = malloc(bytes);
    if (!moved) return nullptr;  // the old block stays the caller's
    std::memcpy(moved, block, held);
    block_heap_free(block);
    return moved;
}

std::size_t malloc_usable_size(void* block) {
    if (const std::size_t held = block_heap_size(block)) return held;
    if (!block) return 0;
    // glibc's own, for its blocks.
    using UsableSize = std::size_t (*)(void*);
    static UsableSize glibc_usable_size =
        reinterpret_cast<UsableSize>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    return glibc_usable_size ? glibc_usable_size(block) : 0;
}
}
