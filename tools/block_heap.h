// block_heap.h - the small-block heap that serves cblparse's malloc.
//
// A parse makes about a million blocks of a handful of sizes (tree records
// and short texts), keeps every one of them to the end and then frees them
// all. The C library's general heap spends a header and a 16-byte step on
// each and most of its instructions splitting fresh memory; this heap keeps
// one run of equal blocks per size class and bumps a cursor through it.
//
// Contract:
// - block_heap_alloc(n), 0 < n <= kMaxSmallBlock (cblparse_limits.h): a block
//   of at least n bytes from the class n rounds up to (kBlockGrain steps),
//   aligned to 16 when the class size is a multiple of 16 and to 8 otherwise
//   (no object of such a size needs more); null when no run can be had, and
//   the caller then uses the C library's heap. Contents are undefined.
// - block_heap_size(p): the class size of a block from block_heap_alloc; 0
//   for any other pointer (the C library's blocks, null), in constant time.
// - block_heap_free(p): takes back a block of this heap and returns true;
//   false, touching nothing, for any other pointer.
// - Runs are cut from plain pieces of the C library's heap, so memory it has
//   taken back serves them. They are never given back: a cblparse process
//   frees its tree at exit and ends.
// - One thread: no lock is taken. cblparse starts no thread.
// - glibc only (the C library's heap is reached through __libc_malloc).
#pragma once

#include <cstddef>

void* block_heap_alloc(std::size_t bytes);
std::size_t block_heap_size(const void* block);
bool block_heap_free(void* block);
