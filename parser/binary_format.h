// binary_format.h - the tagged binary form of keyword lists.
//
//   list      = node { node } end-tag
//   node      = keyword-tag name-length name-bytes { parameter } [ children-tag list ]
//   parameter = type-code payload name-length [ name-bytes ]
//
// Every word is a 32-bit little-endian integer whatever the host; floats are
// IEEE-754 single precision; texts are a length word and that many bytes, no NUL.
// There is no header and no count: the word after a name or a parameter tells
// what follows (0..4 a parameter, 32 the children, 16 the next node, -1 the end).
#pragma once

#include <cstdint>

constexpr int32_t kTagKeyword = 16;
constexpr int32_t kTagChildren = 32;
constexpr int32_t kTagEnd = -1;
