// binary_reader.h - reads the tagged binary form back into a keyword list.
//
// The inverse of CBLPARSE_KEYWORD::WriteBinary: a stream that WriteBinary wrote
// reads back into a list that writes the same bytes again. Input is untrusted:
// every length is checked against the bytes left, names must fit their fields
// and hold no NUL, type codes and tags must be known, nesting is bounded by
// kMaxBinaryDepth, and nothing may follow the top-level end-tag. A malformed or
// truncated stream gives false, a message and the offset where reading stopped;
// nothing is leaked.
//
// An empty input and a lone end-tag both read as the empty list (null, true).
// A zero-length string reads as the empty text (`value` and `wvalue` both
// non-null): the form writes a string without text the same way.
#pragma once

#include <cstddef>

#include "parser/parse_tree.h"

struct BinaryReadResult {
    CBLPARSE_KEYWORD* list = nullptr;  // owned by the caller; null for the empty list
    bool ok = false;
    const char* error = nullptr;  // static text when !ok
    std::size_t offset = 0;       // where the error was found
};

BinaryReadResult ReadBinary(const unsigned char* data, std::size_t size);
