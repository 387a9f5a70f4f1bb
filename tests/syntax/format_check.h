// format_check.h - the properties every layout of FormatScript must have,
// shared by the formatter's tests and its fuzz target.
//
// - CheckLayout(text, laid): "" when `laid` is a sound layout of `text`, else
//   the first property it breaks: the same tokens in the same order (line
//   comments without the blanks at their end; the comments are compared
//   first, for a plainer message), one form of line break (the
//   text's first), no blank at a line's end, no two empty lines in a row,
//   none at the start, a line break at the end, the leading U+FEFF kept; and
//   laying `laid` out again gives `laid`.
// - Reblank(text, seed): the text with the blank runs between its tokens
//   redrawn (dropped, added, widened, TABs for blanks) wherever that leaves
//   its tokens and line breaks as they were; a layout must not see the
//   difference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cblparse/format.h"
#include "syntax/token_lexer.h"
#include "tests/common/xorshift.h"

namespace format_check {

using Laid = std::vector<std::pair<CBLPARSE_TOKEN, CBLPARSE_TEXT>>;

inline std::vector<CBLPARSE_SYNTAX_TOKEN> Tokens(const CBLPARSE_TEXT& text) {
    std::vector<CBLPARSE_SYNTAX_TOKEN> tokens;
    LexTokens(text.data(), uint32_t(text.size()), tokens);
    return tokens;
}

inline CBLPARSE_TEXT TextOf(const CBLPARSE_TEXT& text, const CBLPARSE_SYNTAX_TOKEN& token) {
    CBLPARSE_TEXT out = text.substr(token.begin, token.end - token.begin);
    if (token.kind == CBLPARSE_TOKEN::LINE_COMMENT) {
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) {
            out.pop_back();
        }
    }
    return out;
}

// The tokens that are no blanks, and with `breaks` no line breaks either.
inline Laid LaidTokens(const CBLPARSE_TEXT& text, bool breaks) {
    Laid out;
    for (const CBLPARSE_SYNTAX_TOKEN& token : Tokens(text)) {
        if (token.kind == CBLPARSE_TOKEN::BLANK) continue;
        if (!breaks && token.kind == CBLPARSE_TOKEN::LINE_BREAK) continue;
        out.emplace_back(token.kind, TextOf(text, token));
    }
    return out;
}

inline std::string CheckLayout(const CBLPARSE_TEXT& text, const CBLPARSE_TEXT& laid,
                               const CBLPARSE_FORMAT_OPTIONS& options = {}) {
    const bool marked = !text.empty() && text[0] == 0xFEFF;
    if (marked != (!laid.empty() && laid[0] == 0xFEFF)) return "the leading U+FEFF is not kept";
    const CBLPARSE_TEXT body = text.substr(marked ? 1 : 0);
    const CBLPARSE_TEXT laid_body = laid.substr(marked ? 1 : 0);
    const Laid tokens_before = LaidTokens(body, false);
    const Laid tokens_after = LaidTokens(laid_body, false);
    Laid comments_before, comments_after;
    for (const auto& token : tokens_before) {
        if (IsTriviaToken(token.first)) comments_before.push_back(token);
    }
    for (const auto& token : tokens_after) {
        if (IsTriviaToken(token.first)) comments_after.push_back(token);
    }
    if (comments_before != comments_after) return "a comment is lost, changed or moved";
    if (tokens_before != tokens_after) return "the tokens differ";

    CBLPARSE_TEXT line_end = {'\n'};
    for (const CBLPARSE_SYNTAX_TOKEN& token : Tokens(body)) {
        if (token.kind != CBLPARSE_TOKEN::LINE_BREAK) continue;
        line_end = TextOf(body, token);
        break;
    }
    const std::vector<CBLPARSE_SYNTAX_TOKEN> tokens = Tokens(laid_body);
    uint32_t breaks_in_row = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CBLPARSE_SYNTAX_TOKEN& token = tokens[i];
        const bool at_line_end =
            i + 1 == tokens.size() || tokens[i + 1].kind == CBLPARSE_TOKEN::LINE_BREAK;
        if (token.kind == CBLPARSE_TOKEN::LINE_BREAK) {
            if (TextOf(laid_body, token) != line_end) return "a line break of another form";
            if (i == 0) return "an empty line at the start";
            if (++breaks_in_row > 2) return "two empty lines in a row";
            continue;
        }
        breaks_in_row = 0;
        if (token.kind == CBLPARSE_TOKEN::BLANK && at_line_end) return "blanks at a line's end";
        if (token.kind == CBLPARSE_TOKEN::LINE_COMMENT &&
            TextOf(laid_body, token).size() != token.end - token.begin) {
            return "a line comment ends in blanks";
        }
    }
    if (!tokens.empty() && tokens.back().kind != CBLPARSE_TOKEN::LINE_BREAK) {
        return "no line break at the end";
    }
    if (tokens.size() >= 2 && tokens[tokens.size() - 2].kind == CBLPARSE_TOKEN::LINE_BREAK) {
        return "an empty line at the end";
    }
    const CBLPARSE_FORMAT_RESULT again = FormatScript(laid, options);
    if (!again.ok) return "the layout is refused: " + again.message;
    if (again.text != laid) return "laying the layout out again changes it";
    return "";
}

// The same seed draws the same blanks.
inline CBLPARSE_TEXT BlankRun(xorshift::Xorshift64& draw) {
    CBLPARSE_TEXT run;
    for (uint32_t n = draw.Next(4); n > 0; --n) run += wchar16(draw.Next(3) ? ' ' : '\t');
    return run;
}

inline std::optional<CBLPARSE_TEXT> Reblank(const CBLPARSE_TEXT& text, uint64_t seed) {
    xorshift::Xorshift64 draw(seed);
    const bool marked = !text.empty() && text[0] == 0xFEFF;
    const CBLPARSE_TEXT body = text.substr(marked ? 1 : 0);
    CBLPARSE_TEXT out = marked ? CBLPARSE_TEXT(1, wchar16(0xFEFF)) : CBLPARSE_TEXT();
    bool after_blank = true;
    for (const CBLPARSE_SYNTAX_TOKEN& token : Tokens(body)) {
        if (token.kind == CBLPARSE_TOKEN::BLANK) {
            out += BlankRun(draw);
            after_blank = true;
            continue;
        }
        if (!after_blank && draw.Next(3) == 0) out += BlankRun(draw);
        out.append(body, token.begin, token.end - token.begin);
        after_blank = false;
    }
    if (draw.Next(2)) out += BlankRun(draw);
    if (LaidTokens(out.substr(marked ? 1 : 0), true) != LaidTokens(body, true)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace format_check
