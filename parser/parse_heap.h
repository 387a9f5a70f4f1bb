// parse_heap.h - the parse's allocator inside the library: every block of a
// parser, of the tree and of its texts comes from parse_alloc and goes back
// through parse_free (cblparse.h, SetParseAllocator).
//
// Contract:
// - parse_alloc(bytes), bytes > 0: a block from the allocator in place, or null.
//   The first call, like the first parser constructed (parse_heap_seal), fixes
//   the allocator for the rest of the run. Builds with HM_HEAP_FAULTS count
//   and fail these calls with the support heap's (support/heap.h), so the
//   out-of-memory paths are walked the same way.
// - parse_free(block): back to the allocator; null is nothing.
// - A block from here is never handed to free(), and a block of the C heap
//   (support's string records, the file system's) never comes here.
// - parse_alloc_array<T>: room for `count` T, null on overflow too; it holds
//   only types whose alignment every block gives (kParseBlockAlignment).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cblparse/cblparse.h"

void* parse_alloc(std::size_t bytes);
void parse_free(void* block);
void parse_heap_seal();

// Exact copies (strlen + 1 bytes, or length + 1 units) from the parse's
// allocator; null for null and when no block can be had.
char* parse_str_dup(const char* text);
wchar16* parse_wstr_dup(const wchar16* text);

template <typename T>
T* parse_alloc_array(std::size_t count) {
    static_assert(alignof(T) <= kParseBlockAlignment, "every block gives this alignment");
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(parse_alloc(count * sizeof(T)));
}
