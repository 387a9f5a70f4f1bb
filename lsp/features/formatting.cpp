// formatting.cpp - the formatter's layout as edits.
#include "lsp/features/formatting.h"

#include <algorithm>

#include "cblparse/format.h"
#include "support/unicode.h"

namespace {

// Turns the formatter's layout into edits, for the whole text or for the statements a range
// touches. Both ways lay out the entire text first. The range way then pairs the tree's tokens
// with the layout, so that a token boundary in the text has a known place there. It goes down from
// the root to the innermost block that holds the range, widens the range to whole statements and
// cuts the matching stretch out of the layout. A refusal leaves `ok` false with its reason in
// `why`; success without edits means nothing has to change.
bool IsLayoutBlank(wchar16 c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where each token of the text that the layout keeps (all but blanks and line
// breaks) stands in the layout: its begin and end there. False when the two
// do not match token for token.
bool MatchTokens(const CBLPARSE_SYNTAX_TREE& tree, const CBLPARSE_TEXT& laid,
                 std::vector<std::pair<uint32_t, uint32_t>>* at) {
    const CBLPARSE_TEXT& text = tree.Text();
    const auto& tokens = tree.Tokens();
    // Blanks and line breaks keep {0, 0}, so an entry may be read only for a token that the layout
    // keeps.
    at->assign(tokens.size(), {0, 0});
    std::size_t p = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CBLPARSE_SYNTAX_TOKEN& t = tokens[i];
        if (t.kind == CBLPARSE_TOKEN::BLANK || t.kind == CBLPARSE_TOKEN::LINE_BREAK) continue;
        while (p < laid.size() && IsLayoutBlank(laid[p])) ++p;
        std::size_t length = t.end - t.begin;
        if (t.kind == CBLPARSE_TOKEN::LINE_COMMENT) {
            // It loses the blanks at its end.
            while (length > 0 &&
                   (text[t.begin + length - 1] == ' ' || text[t.begin + length - 1] == '\t' ||
                    text[t.begin + length - 1] == '\r')) {
                --length;
            }
        }
        // `p` walks the layout in step with the tokens. If "a   b" is laid out as "a b", `a` is
        // found at [0, 1), the blank is stepped over and `b` is found at [2, 3).
        if (p + length > laid.size() || laid.compare(p, length, text, t.begin, length) != 0) {
            return false;
        }
        (*at)[i] = {uint32_t(p), uint32_t(p + length)};
        p += length;
    }
    while (p < laid.size() && IsLayoutBlank(laid[p])) ++p;
    // Text left over in the layout means it holds something that no token accounts for, so the
    // match fails.
    return p == laid.size();
}

// Asked of the children of the root or of a block, where any other kind of node counts as a
// statement.
bool IsStatement(CBLPARSE_NODE kind) {
    return kind != CBLPARSE_NODE::BLOCK && kind != CBLPARSE_NODE::FILE;
}

}  // namespace

std::string Utf8Of(const CBLPARSE_TEXT& text, std::size_t begin, std::size_t end) {
    std::string out;
    // An `end` past the text is clamped, and a `begin` at or past `end` gives an empty string.
    end = std::min(end, text.size());
    out.reserve(end > begin ? end - begin : 0);
    for (std::size_t i = begin; i < end; ++i) {
        char32_t cp = text[i];
        // The low half must lie before `end` too: a pair that the range cuts in two gives U+FFFD
        // for the half inside.
        if (is_high_surrogate(cp) && i + 1 < end && is_low_surrogate(text[i + 1])) {
            cp = combine_surrogates(cp, text[++i]);
        } else if (is_surrogate(cp)) {
            cp = kReplacementCharacter;
        }
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), encode_utf8(cp, bytes));
    }
    return out;
}

FeatureFormatting FormatDocument(const CBLPARSE_SYNTAX_TREE& tree) {
    FeatureFormatting out;
    const CBLPARSE_FORMAT_RESULT laid = FormatScript(tree.Text());
    if (!laid.ok) {
        out.why = laid.message + " (line " + std::to_string(laid.position.line + 1) + ")";
        return out;
    }
    out.ok = true;
    if (laid.text != tree.Text()) {
        out.edits.push_back(
            {"", tree.RangeOf(0, tree.Length()), Utf8Of(laid.text, 0, laid.text.size())});
    }
    return out;
}

FeatureFormatting FormatRange(const CBLPARSE_SYNTAX_TREE& tree, CBLPARSE_TEXT_RANGE range) {
    FeatureFormatting out;
    // The whole text is laid out even for a small range, since MatchTokens pairs the tokens from
    // the first one on.
    const CBLPARSE_FORMAT_RESULT laid = FormatScript(tree.Text());
    if (!laid.ok) {
        out.why = laid.message + " (line " + std::to_string(laid.position.line + 1) + ")";
        return out;
    }
    std::vector<std::pair<uint32_t, uint32_t>> at;
    if (!MatchTokens(tree, laid.text, &at)) {
        out.why = "the layout of this range cannot be told apart from the rest";
        return out;
    }
    // The ends may come in either order.
    uint32_t from = tree.OffsetOf(range.begin), to = tree.OffsetOf(range.end);
    if (to < from) std::swap(from, to);
    // The statements the range touches, in the innermost block that holds it.
    uint32_t parent = 0, first = kNoSyntaxIndex, last = kNoSyntaxIndex;
    // Each turn goes one block deeper. It stops when the range touches no statement or several, or
    // when the only one is not a call whose block holds the range.
    for (;;) {
        first = last = kNoSyntaxIndex;
        int touched = 0;
        for (uint32_t c = tree.Node(parent).first_child; c != kNoSyntaxIndex;
             c = tree.Node(c).next_sibling) {
            const CBLPARSE_SYNTAX_NODE& n = tree.Node(c);
            // Touching at an end is enough: a statement over [10, 20) is taken for a range that
            // starts at 20.
            if (!IsStatement(n.kind) || n.end < from || n.begin > to) continue;
            if (first == kNoSyntaxIndex) first = c;
            last = c;
            ++touched;
        }
        if (touched != 1 || tree.Node(first).kind != CBLPARSE_NODE::CALL) break;
        uint32_t block = kNoSyntaxIndex;
        for (uint32_t c = tree.Node(first).first_child; c != kNoSyntaxIndex;
             c = tree.Node(c).next_sibling) {
            if (tree.Node(c).kind == CBLPARSE_NODE::BLOCK) block = c;
        }
        // The range must lie strictly inside. With a block over [30, 60), a range of 31 to 59 goes
        // down into it, while one that starts at 30 lays out the whole call.
        if (block == kNoSyntaxIndex || from <= tree.Node(block).begin ||
            to >= tree.Node(block).end) {
            break;
        }
        parent = block;
    }
    out.ok = true;
    if (first == kNoSyntaxIndex) return out;
    // Its first and last tokens that are no trivia.
    const auto& tokens = tree.Tokens();
    uint32_t ft = tree.Node(first).first_token, lt = tree.Node(last).end_token;
    while (ft < lt && IsTriviaToken(tokens[ft].kind)) ++ft;
    while (lt > ft && IsTriviaToken(tokens[lt - 1].kind)) --lt;
    if (ft >= lt) return out;
    // From the end of the token before them that the layout keeps: the
    // trivia before the first statement is laid out too.
    uint32_t before = ft;
    // A comment stops this walk, as the layout keeps it and it has an entry in `at`.
    while (before > 0 && (tokens[before - 1].kind == CBLPARSE_TOKEN::BLANK ||
                          tokens[before - 1].kind == CBLPARSE_TOKEN::LINE_BREAK)) {
        --before;
    }
    std::size_t begin = before > 0 ? tokens[before - 1].end : 0;
    std::size_t laid_begin = before > 0 ? at[before - 1].second : 0;
    if (before > 0 && tokens[before - 1].kind == CBLPARSE_TOKEN::LINE_COMMENT) {
        // It loses its blanks at the end, as in the layout.
        laid_begin = at[before - 1].second;
        // The edit starts where the comment's kept part ends, so the blanks after it are replaced
        // as well. A comment at 10 with 12 units, the last two blank, has a match of 10 units and
        // gives 20.
        begin = tokens[before - 1].begin + (at[before - 1].second - at[before - 1].first);
    }
    const std::size_t end = tokens[lt - 1].end, laid_end = at[lt - 1].second;
    if (tree.Text().compare(begin, end - begin, laid.text, laid_begin, laid_end - laid_begin) ==
        0) {
        return out;
    }
    out.edits.push_back({"", tree.RangeOf(uint32_t(begin), uint32_t(end)),
                         Utf8Of(laid.text, laid_begin, laid_end)});
    return out;
}
