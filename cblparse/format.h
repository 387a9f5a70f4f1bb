// format.h - the one layout of a script: FormatScript lays a script's text
// out in the canonical form of docs/formatting.md (the syntax layer,
// syntax/formatter.cpp).
//
// Contract:
// - The layout is decided from the tokens of cblparse/syntax.h and their
//   brackets alone: no declarations, no parse. A script that does not check
//   (an unknown keyword, a wrong type) is laid out all the same.
// - Only trivia change: every other token keeps its units, in order. Blank
//   runs are dropped and laid anew, line breaks are kept only between
//   statements (at most one empty line in a row) and around comments, and a
//   line comment loses the blanks at its end. The layout never looks at how
//   many blanks stood between two tokens, and laying out the result again
//   gives it unchanged.
// - The line breaks laid take the form of the text's first line break (CR LF
//   or LF; LF without one). A U+FEFF at the very start is kept as it is.
// - A text whose tokens cannot be read as a script (an unclosed string or
//   block comment, an unclosed or unmatched bracket), or not the way the
//   parser reads them (a quote between a declaration's brackets, a U+FFFF),
//   is refused: no text, the reason and the place of the first fault.
// - Nothing here throws but what the standard containers throw when memory
//   runs out.
#pragma once

#include <cstdint>
#include <string>

#include "cblparse/api_limits.h"
#include "cblparse/syntax.h"

struct CBLPARSE_FORMAT_OPTIONS {
    // Blanks a line is indented by for each block (or bracket) it stands in,
    // at most kMaxFormatIndent (more counts as that).
    uint32_t indent = 4;
};

struct CBLPARSE_FORMAT_RESULT {
    bool ok = false;
    CBLPARSE_TEXT text;  // the laid-out text, when ok
    // When not ok: why, and where (a unit offset into the text given, and
    // its 0-based line and column as cblparse/syntax.h counts them).
    std::string message;
    uint32_t offset = 0;
    CBLPARSE_TEXT_POSITION position;
};

CBLPARSE_FORMAT_RESULT FormatScript(const CBLPARSE_TEXT& text,
                                    const CBLPARSE_FORMAT_OPTIONS& options = {});
