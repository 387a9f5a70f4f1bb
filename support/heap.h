// heap.h - the C heap that every block of the strings, the tree and the parser
// comes from.
//
// heap_alloc/heap_free are malloc/free. Builds with HM_HEAP_FAULTS let a test
// make the n-th allocation from now fail, so that every out-of-memory path can
// be walked; other builds compile the hook away.
#pragma once

#include <cstddef>
#include <cstdlib>

#if defined(HM_HEAP_FAULTS)
void* heap_alloc(std::size_t size);
// Fails the n-th heap_alloc from now (1 = the next one); 0 switches it off.
void heap_fail_nth(unsigned long n);
// Number of heap_alloc calls since the program started.
unsigned long heap_alloc_count();
#else
inline void* heap_alloc(std::size_t size) {
    return std::malloc(size);
}
#endif

inline void heap_free(void* block) {
    std::free(block);
}

// Hands back to the system the memory pages that lie wholly inside
// [from, from + bytes), part of a live heap block that the caller will not
// read again before freeing it: a big block read once from front to back
// then stops holding memory for the part behind its reader. The block stays
// allocated and writable; what those pages read afterwards is unspecified.
// A hint: partial pages at either end are kept, and a system without the
// call keeps everything.
void heap_discard(void* from, std::size_t bytes);
