// parser_limits.h - every bound of the two parser libraries (parse_tree: the
// tree and its binary form; parser: the script parser), one name a bound, each
// with its reason. The two a caller sees (kIdentifierSize, kStringVariableSize)
// are public, in cblparse/api_limits.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cblparse/api_limits.h"
#include "support/support_limits.h"

// file_name and directory of a parser: 255 characters and a NUL. Longer names
// are refused (the parser stays empty and reports it) rather than cut into the
// name of another file.
constexpr std::size_t kPathFieldSize = 256;

// Longest script text in UTF-16 units. `size` (the text plus CR LF) is 32 bits
// and the text and work buffers take 2 bytes a unit each; 2^30 - 1 units keeps
// every size computation far from overflow on a 32-bit build. A longer text is
// refused with a report.
constexpr std::size_t kMaxTextLength = 0x3FFFFFFF;

// Include path buffer: the including file's directory plus the included name.
constexpr std::size_t kIncludePathSize = 260;
// Longest include path: it must fit both the include path buffer and the
// nested parser's `file_name` with their NULs. A longer one is refused, never
// cut, so it cannot turn into the name of some other file.
constexpr std::size_t kMaxIncludePathLength =
    (kIncludePathSize < kPathFieldSize ? kIncludePathSize : kPathFieldSize) - 1;

// Report buffers: formatted message and source-line excerpt; longer text is cut.
constexpr std::size_t kReportBufferSize = 8192;
// How far behind the read position the parser may still read its text: a
// report's excerpt looks back at most kReportBufferSize - 1 units, and a few
// put-back characters (UngetChar) may come on top. Text further behind is
// never read again, so the memory that held it can serve the tree.
constexpr std::size_t kTextReadBehind = kReportBufferSize + 64;
// A loaded text is held in pieces of this many units (2 MiB), each freed
// once reading has passed it, so that a big script's tree grows into the
// memory its text held rather than into fresh pages. Each piece after the
// first carries a copy of the kTextReadBehind units before it: under 1 % more
// copying at this size.
constexpr std::size_t kTextPieceUnits = std::size_t(1) << 20;
// Slots of a name index (constants, declarations) when it is first needed:
// a small script's names fit without growing. Always a power of two.
constexpr std::size_t kNameIndexFirstSlots = 64;
// Most slots of a name index, and entries of its scope log: half full at most,
// that is 2^27 names, far beyond the names a script within kMaxTextLength can
// define (each takes several characters). Past it the index gives up and the
// chain is walked, still correct.
constexpr std::size_t kNameIndexMaxSlots = std::size_t(1) << 28;
static_assert((kNameIndexFirstSlots & (kNameIndexFirstSlots - 1)) == 0);
// Location text handed to the startup-problem collector ("%s, ln %d").
constexpr std::size_t kLocationSize = 512;

// Deepest '{' nesting, counted across includes (an included file continues the
// depth of its include). ParseBlock recurses once per level; this bound keeps a
// hostile text of a million nested blocks from overflowing the stack. One level
// measures 128 bytes (g++ 12) and 736 bytes (clang 14) in the debug builds with
// ASan (test BlockLevelStackFitsTheBudget), so 256 levels take at most 188 KB:
// wide margin under a 1 MB Windows main-thread stack, and far beyond any real
// script.
constexpr int kMaxBlockDepth = 256;

// Deepest include nesting. Each level holds a parser, its text and a ParseBlock
// frame; 64 is far beyond any real script and stops include cycles early.
constexpr int kMaxIncludeDepth = 64;

// Files one parse includes, counted across all its files: every include that
// reaches the file system counts, a file included again counts again. The
// depth bound alone lets a chain of files that each include the next twice
// cost 2^depth loads; this ends such a fan-out after a fixed number of loads
// (about 20 us of CPU each from the disk in a release build: under half a
// second).
// A real game includes a few hundred files; 16384 leaves room for generated
// configurations of thousands and is checked before the file is opened.
constexpr int kMaxIncludeCount = 16384;

// Text one parse loads, in UTF-16 units: the top file's and every included
// file's, a file included again counted again. One file's text is bounded by
// kMaxTextLength here and, before that, by the file system's script size
// (256 MiB in the stand-in, so at most 2^28 units: no unit comes from less
// than a byte). 2^30 units is four of the largest files the file system hands
// over, sixteen times the biggest script a game is known to ship (64 MiB), and
// more than kMaxTextLength, so any one file the parser accepts still parses
// alone. It keeps a hostile parse to a few seconds of loading per 256 MiB
// file rather than one load per include without end. Checked once a file is
// loaded, before a unit of it is parsed.
constexpr uint64_t kMaxTotalTextLength = uint64_t(1) << 30;
static_assert(kMaxTotalTextLength > kMaxTextLength);

// Deepest child-list nesting the binary reader accepts. A parsed tree nests no
// deeper than kMaxBlockDepth (an included file continues the includer's block
// depth); the margin lets hand-made trees through while one level of the
// reader's recursion stays a small frame.
constexpr int kMaxBinaryDepth = 1024;

// Longest string or parameter name the binary reader accepts: a text's length
// is a signed 32-bit word, so every non-negative length is allowed here, and
// what really bounds a text is the number of bytes left in the input.
constexpr std::size_t kMaxBinaryTextLength = INT32_MAX;

// Staging buffer of the binary writer: small items gather here so that a node
// costs a few fwrite calls rather than one per word; a text longer than the
// buffer is written straight through.
constexpr std::size_t kBinaryStageSize = 512;
