// token_lexer.h - the tokens of a script text: every unit in exactly one
// token, by the language's character rules (cblparse/syntax.h says what each
// kind holds).
//
// Contract:
// - LexTokens appends the tokens of text[0, length) in order; their spans
//   cover the text without gap or overlap. It never reads past `length`, and
//   any units at all (unterminated comments and strings, lone surrogates,
//   control characters) make tokens.
// - In a declaration's type list ('!' word '(' up to ')', the word no
//   directive) a quote is PUNCT: the parser reads no string there.
#pragma once

#include <cstdint>
#include <vector>

#include "cblparse/syntax.h"

void LexTokens(const wchar16* text, uint32_t length, std::vector<CBLPARSE_SYNTAX_TOKEN>& out);
