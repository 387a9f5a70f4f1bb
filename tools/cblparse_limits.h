// cblparse_limits.h - every bound of the cblparse tool, one name a bound, each
// with its reason.
#pragma once

#include <cstddef>

// Room for the text of one float, shortest form or shortest fixed form: the
// longest, a subnormal with nine significant digits in fixed form, takes under
// 50 characters with its sign.
constexpr std::size_t kFloatTextSize = 64;

// Room for one JSON "\uXXXX" escape and its NUL.
constexpr std::size_t kEscapeTextSize = 8;

// How much of a binary dump one read takes: few reads for a big dump, little
// memory for a small one.
constexpr std::size_t kReadChunk = 64 * 1024;

// What a parse holds at its peak, per byte of script: the UTF-16 text and
// the parser's copy (2 + 2) and the tree (about 5.5 for typical scripts).
// The heap is grown by this much up front; a larger need grows it as usual.
constexpr std::size_t kHeapBytesPerScriptByte = 10;

// Upper bound of that up-front growth: address space only, but some systems
// refuse large requests outright.
constexpr std::size_t kMaxHeapReserveBytes = std::size_t(1) << 30;
