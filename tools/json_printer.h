// json_printer.h - the keyword tree as a JSON document, for programs that read
// what a script gives (docs/cblparse-json.md describes the document).
//
// Contract:
// - The document is an array of keyword objects in list order; each has
//   exactly "name", "params" and "children" (an array, empty without a block).
//   A value is {"type", "value"} plus "variable" when it has a name and
//   "member" when its member code is not 0.
// - Floats are the shortest text that reads back as the same 32-bit float,
//   always with a '.' or an exponent (negative zero is -0.0); NaN, infinity and
//   minus infinity, which JSON cannot hold, are the strings "nan", "inf" and
//   "-inf" (every NaN prints as "nan": its sign and payload are not kept).
// - Texts are the narrow bytes of the tree read in the ANSI code page (UTF-8
//   on POSIX) and written as UTF-8; a byte that does not decode, and an
//   unpaired surrogate, become U+FFFD, so the document is valid UTF-8 whatever
//   the bytes. '"', '\' and control characters are escaped.
// - Layout: one keyword a line, indented by two blanks per level, its children
//   on the lines after it; the empty list is "[]". The document ends in a
//   line break.
// - Siblings and nesting are walked with loops and an explicit stack: the depth
//   of a tree costs heap, not native stack.
#pragma once

#include <cstdio>
#include <string>

#include "cblparse/cblparse.h"

// Writes the document for the list that starts at `head` (null: "[]") to
// `stream`, a line at a time; the caller checks the stream for write errors.
void PrintJsonTree(const CBLPARSE_KEYWORD* head, FILE* stream);

// One float as the document writes it (a number, or a quoted word).
std::string JsonFloat(float value);

// `text` (null: none) as a quoted JSON string, per the contract above.
std::string JsonString(const char* text);
