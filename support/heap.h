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
// Whether heap_fail_nth has a failure set (whether or not it came yet).
bool heap_fault_armed();
#else
inline void* heap_alloc(std::size_t size) {
    return std::malloc(size);
}
inline bool heap_fault_armed() {
    return false;
}
#endif

inline void heap_free(void* block) {
    std::free(block);
}
