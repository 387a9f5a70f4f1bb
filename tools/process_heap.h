// process_heap.h - the C heap of a cblparse process: one parse or layout,
// then exit.
//
// Contract:
// - SetUpProcessHeap is called once, before anything large is allocated. It
//   changes only how the C library's malloc gets memory from the system for
//   this process; the parser library and its other callers keep the plain
//   malloc/free behaviour.
// - What it sets, and why (a parse's life is: the file's UTF-16 text, the
//   parser's copy of it, the original released, then about a million small
//   tree blocks, all freed at exit):
//   - every block from the one heap, none from its own mapping, and the heap
//     never trimmed: the released text's pages then hold the first tree
//     blocks instead of going back to the kernel and being faulted in again;
//   - the heap grown once, up front, to what a script of `script_bytes`
//     needs (`bytes_per_script_byte` each: kHeapBytesPerScriptByte for a
//     parse, kFormatHeapBytesPerScriptByte for a layout; at most
//     kMaxHeapReserveBytes), and
//     marked for
//     transparent huge pages: the kernel then hands it out a 2 MiB page at a
//     time rather than 4 KiB (where the system allows huge pages only on
//     request; where it never does, this part is a no-op).
// - Best effort: a setting the system refuses leaves the default behaviour,
//   never an error. On systems other than glibc's it does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/cblparse_limits.h"

void SetUpProcessHeap(std::uintmax_t script_bytes,
                      std::size_t bytes_per_script_byte = kHeapBytesPerScriptByte);
