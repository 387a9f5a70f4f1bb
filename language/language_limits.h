// language_limits.h - the bounds of the script language as the parser reads
// it, one name a bound, each with its reason: how long a word, a path and a
// text may be, how deep blocks and includes nest, how much one parse may
// load. (The identifier size a caller sees is public, cblparse/api_limits.h;
// the parser's own buffers are in parser/parser_limits.h.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "cblparse/api_limits.h"

// Longest word (a keyword, constant, variable, directive or member name): it
// must fit an identifier buffer with its NUL. A longer word is an error
// ("word limit (40) exceeded"), never cut into another name.
constexpr std::size_t kMaxWordLength = kIdentifierSize - 1;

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
