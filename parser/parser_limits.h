// parser_limits.h - every bound of the two parser libraries (parse_tree: the
// tree and its binary form; parser: the script parser), one name a bound, each
// with its reason. The two a caller sees (kIdentifierSize, kStringVariableSize)
// are public, in cblparse/api_limits.h; the bounds of the language itself
// (words, paths, texts, nesting, what one parse loads) are the language's,
// in language/language_limits.h, included here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cblparse/api_limits.h"
#include "language/language_limits.h"
#include "support/support_limits.h"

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
