// cblparse_limits.h - every bound of the cblparse tool, one name a bound, each
// with its reason.
#pragma once

#include <cstddef>

// Room for the text of one float, shortest form or shortest fixed form: the
// longest, a subnormal with nine significant digits in fixed form, takes under
// 50 characters with its sign.
constexpr std::size_t kFloatTextSize = 64;

// Room for the temporary name of the -o file that a signal handler removes:
// the name, ".part-" and a process id, and a NUL. A longer name is still
// written whole-or-not-at-all; only a signal may then leave its temporary
// file behind.
constexpr std::size_t kOutputPathSize = 4096;

// Room for one JSON "\uXXXX" escape and its NUL.
constexpr std::size_t kEscapeTextSize = 8;

// How much of a binary dump one read takes: few reads for a big dump, little
// memory for a small one.
constexpr std::size_t kReadChunk = 64 * 1024;

// Largest binary dump --read-binary reads: 1 GiB. The script's text bounds do
// not bound a dump: every use of a string constant copies its value, so a
// script can name a constant of L units R times (",c", two units each) and
// dump about R x L bytes, the square of its text (a 1 MiB constant used 10^8
// times: 10^14 bytes). What bounds a dump is memory: each item of it stands
// for a tree object at least as large (a node holds a 40-byte name field and
// four pointers against at most 55 bytes dumped: its name, its children's tag
// and their end tag; a value holds its text twice, narrow and UTF-16, against
// once). So a dump is never larger than the tree it was written from or read
// into, and reading one takes the dump and its tree side by side: in the 2 GiB
// of address space of the 32-bit program the game is, no dump over 1 GiB can
// be read back. Every build keeps that bound, so a dump reads alike wherever
// it goes. A larger file is refused, a regular file by its size, a pipe or a
// device after kMaxDumpBytes + 1 bytes, so reading never runs on without end.
constexpr std::size_t kMaxDumpBytes = std::size_t(1) << 30;

// Pieces a dump from a pipe or a device is gathered in before it is known to
// fit: 8 MiB, so a stream at the bound takes 129 of them and nothing is
// copied until the end is seen (growing one block would copy it over and
// over).
constexpr std::size_t kDumpPieceBytes = std::size_t(8) << 20;

// What a parse holds at its peak, per byte of script: the UTF-16 text and
// the parser's copy (2 + 2) and the tree (about 4.7 for typical scripts in
// the small-block heap, 5.5 in glibc's).
// The heap is grown by this much up front; a larger need grows it as usual.
constexpr std::size_t kHeapBytesPerScriptByte = 10;

// The same for --format, which holds the file's bytes (1), its UTF-16 text
// (2), the tokens (12 a token, room reserved for one every 2 units: 6), the
// laid-out text (2.5 reserved) and its bytes (1 for ASCII).
constexpr std::size_t kFormatHeapBytesPerScriptByte = 16;

// Upper bound of that up-front growth: address space only, but some systems
// refuse large requests outright.
constexpr std::size_t kMaxHeapReserveBytes = std::size_t(1) << 30;

// The small-block heap that cblparse's parse takes its blocks from
// (block_heap.h). Largest block it serves: every record of the tree (a node
// is 72 bytes) and the texts of short strings; longer texts and the script's
// text go to the C library's heap.
constexpr std::size_t kMaxSmallBlock = 256;
// Step between its size classes: blocks land within 7 bytes of their size
// (the C library's header and 16-byte steps cost a 40-byte value 48 and a
// 56-byte one 64). A block of a class that is not a multiple of 16 is 8-byte
// aligned, all the parser's allocator owes such a block (kParseBlockAlignment,
// cblparse.h); the classes that are multiples of 16 keep 16.
constexpr std::size_t kBlockGrain = 8;
// A run holds blocks of one class and is aligned to its size, so a block's
// class is found from its address without a header. A piece (below) starts
// where the C library puts it, so its ends lose up to one run; when the piece
// is memory the script's text held, those ends are resident pages, and 16 KiB
// runs keep that to under 1 % (64 KiB runs cost 4 MB more peak on 64 MiB).
constexpr std::size_t kBlockRunBytes = std::size_t(16) << 10;
// Runs are cut from pieces of the C library's heap this large: memory that
// heap has taken back (the UTF-16 text the file system hands over, released
// once the parser has its copy, and the parser's pieces of that copy, freed
// as it reads) serves the tree's blocks.
constexpr std::size_t kBlockPieceBytes = std::size_t(2) << 20;
// Slots of the table from a run's address to its class (a power of two, kept
// at most three quarters full): 49 152 runs, 768 MiB of small blocks. Beyond
// that, small blocks come from the C library's heap too.
constexpr std::size_t kBlockRunSlots = std::size_t(1) << 16;

// Buffer of the -o file's stream: a 16 MiB script dumps about 20 MB, which
// the C library's 4 KiB buffer writes in some 5 000 calls; 256 KiB takes 80,
// for 64 more pages than the C library's own buffer.
constexpr std::size_t kOutputBufferBytes = std::size_t(256) << 10;

// Largest script --format reads: the file system's bound on a script file
// (256 MiB), so every script the game can read can be laid out, and no
// larger file is taken in whole.
constexpr std::size_t kMaxFormatBytes = std::size_t(256) << 20;
