// block_heap.h - the small-block heap that cblparse's parse takes its blocks
// from, installed as the parser's allocator (cblparse.h, SetParseAllocator).
//
// A parse makes about a million blocks of a handful of sizes (tree records
// and short texts), keeps every one of them to the end and then frees them
// all. The C library's general heap spends a header and a 16-byte step on
// each and most of its instructions splitting fresh memory; this heap keeps
// one run of equal blocks per size class and bumps a cursor through it. The
// rest of the process keeps the C library's malloc.
//
// Contract:
// - block_heap_alloc(n), 0 < n <= kMaxSmallBlock (cblparse_limits.h): a block
//   of at least n bytes from the class n rounds up to (kBlockGrain steps),
//   aligned to 16 when the class size is a multiple of 16 and to 8 otherwise,
//   which is what the parser's allocator must give (kParseBlockAlignment);
//   null when no run can be had. Contents are undefined.
// - block_heap_size(p): the class size of a block from block_heap_alloc; 0
//   for any other pointer (the C library's blocks, null), in constant time.
// - block_heap_free(p): takes back a block of this heap and returns true;
//   false, touching nothing, for any other pointer.
// - BlockHeapAllocator(): the parser's allocator over this heap: small blocks
//   from here, larger ones (the script's text) and any the heap cannot serve
//   from the C library's heap; each goes back where it came from.
// - Runs are cut from plain pieces of the C library's heap, so memory it has
//   taken back (the script's text, released as the parse reads on) serves
//   them. They are never given back: a cblparse process frees its tree at
//   exit and ends.
// - One thread: no lock is taken. The first thread to call any of these owns
//   the heap; a call from any other thread stops the process with a message
//   on standard error ("block heap: ...") rather than corrupt it. cblparse
//   starts no thread.
// - Under AddressSanitizer the blocks that are not handed out (free ones, the
//   rest of a run) are poisoned, so a read or write of a freed block or past
//   a block's requested size into free space is reported.
#pragma once

#include <cstddef>

#include "cblparse/cblparse.h"

void* block_heap_alloc(std::size_t bytes);
std::size_t block_heap_size(const void* block);
bool block_heap_free(void* block);

CBLPARSE_ALLOCATOR BlockHeapAllocator();
