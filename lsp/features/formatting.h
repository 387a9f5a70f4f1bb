// formatting.h - a document laid out as `cblparse --format` lays it out
// (cblparse/format.h), whole or the statements a range touches.
//
// Contract:
// - The whole layout is one edit over the whole text, none when the text is
//   laid out already. A text the formatter refuses gets no edit and the
//   formatter's reason.
// - A range lays out the statements it touches: those of the innermost block
//   that holds the whole range (the top level otherwise), from the end of
//   the code or comment before the first one to the last one's last token.
//   What lies between takes the whole layout's trivia, the rest of the text
//   keeps its own; the edit is sound
//   because the layout changes only trivia and keeps every token in order.
//   A range that touches no statement gets no edit. When the layout's tokens
//   cannot be matched with the text's (they always should), the range is
//   refused with a reason rather than guessed at.
#pragma once

#include <string>
#include <vector>

#include "lsp/features/feature_records.h"

struct FeatureFormatting {
    bool ok = false;
    std::string why;                 // when refused
    std::vector<FeatureEdit> edits;  // key left empty: the document's own
};

FeatureFormatting FormatDocument(const CBLPARSE_SYNTAX_TREE& tree);
FeatureFormatting FormatRange(const CBLPARSE_SYNTAX_TREE& tree, CBLPARSE_TEXT_RANGE range);

// Units [begin, end) of a UTF-16 text as UTF-8 (an unpaired surrogate gives
// U+FFFD).
std::string Utf8Of(const CBLPARSE_TEXT& text, std::size_t begin, std::size_t end);
