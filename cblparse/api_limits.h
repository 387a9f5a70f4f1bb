// api_limits.h - the bounds a caller of the parser sees: the size of a
// keyword's name field and of the buffer a string variable callback fills;
// and the widest indentation the formatter lays.
// The parser's own bounds are in parser/parser_limits.h.
#pragma once

#include <cstddef>

// Identifier buffer: 39 word characters and a NUL. One bound for every name
// the scripts write (keywords, declarations, constants, variables, directives)
// and for the name field of a tree node that holds them, so a name read fits
// its node without a cut.
constexpr std::size_t kIdentifierSize = 40;

// Value buffer that a string variable callback fills (255 characters and a
// NUL); a callback's text is cut to it.
constexpr std::size_t kStringVariableSize = 256;

// Blanks a block level indents by in FormatScript's layout (cblparse/format.h):
// wider than any layout in use, and with the indentation's depth bound
// (syntax/formatter.cpp) it keeps every laid line's indentation under 4 KiB.
constexpr std::size_t kMaxFormatIndent = 16;
