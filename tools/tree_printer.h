// tree_printer.h - the readable form of a keyword tree that cblparse prints.
//
// Contract:
// - One node a line: its name, '(', its values separated by ", ", ')'; the
//   nodes of its child list follow, indented by two more spaces per level.
// - Values in script syntax, so that a printed value reads back as the same
//   value: ints in decimal; floats in the shortest fixed form that reads back
//   to the same float, always with a '.' (nan, inf and -inf, which have no
//   literal, as those words); strings in double quotes with '"' and '\'
//   escaped, TAB as \t and CR LF as \n (a lone CR or LF stays raw, the one
//   thing that can break a node over two lines); vectors as [x, y, z] and
//   [x, y, z, w]. A value read from a variable carries a /* %NAME */ (or
//   /* %NAME.M */) comment after it.
// - Siblings and nesting are walked with loops and an explicit stack: the depth
//   of a tree costs heap, not native stack.
#pragma once

#include <cstdio>
#include <string>

#include "cblparse/cblparse.h"

// Writes the printed form of the list that starts at `head` (null: nothing) to
// `stream`, a line at a time; the caller checks the stream for write errors.
void PrintTree(const CBLPARSE_KEYWORD* head, FILE* stream);

// The script form of one value (without the variable comment).
std::string FormatValue(const CBLPARSE_PARAM& param);
