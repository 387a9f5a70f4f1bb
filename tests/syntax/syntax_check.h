// syntax_check.h - the promises every syntax tree keeps (cblparse/syntax.h),
// checked from the outside, for the tests and the fuzz target alike.
//
// CheckTree returns "" for a tree that keeps them all, else what broke:
// the tokens tile the text in order without empty ones; node 0 is the FILE
// root over the whole text; every node lies inside its parent, after its
// previous sibling, in pre-order, with its token range matching its span;
// the child links reach every node exactly once.
#pragma once

#include <string>
#include <vector>

#include "cblparse/syntax.h"

namespace syntax_check {

inline std::string CheckTree(const CBLPARSE_SYNTAX_TREE& tree) {
    const auto& tokens = tree.Tokens();
    const auto& nodes = tree.Nodes();
    const uint32_t length = tree.Length();
    uint32_t at = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].begin != at) return "token " + std::to_string(i) + " leaves a gap";
        if (tokens[i].end <= tokens[i].begin) return "token " + std::to_string(i) + " is empty";
        at = tokens[i].end;
    }
    if (at != length) return "the tokens do not reach the text's end";
    if (nodes.empty()) return "no FILE node";
    if (nodes[0].kind != CBLPARSE_NODE::FILE || nodes[0].begin != 0 || nodes[0].end != length ||
        nodes[0].parent != kNoSyntaxIndex) {
        return "node 0 is not the FILE root over the text";
    }
    // The token that begins at `offset`, or tokens.size() at the text's end.
    auto token_at = [&](uint32_t offset, uint32_t* index) {
        if (offset == length) {
            *index = uint32_t(tokens.size());
            return true;
        }
        const uint32_t t = tree.TokenAt(offset);
        *index = t;
        return t < tokens.size() && tokens[t].begin == offset;
    };
    std::vector<int> reached(nodes.size(), 0);
    reached[0] = 1;
    for (uint32_t n = 0; n < nodes.size(); ++n) {
        const CBLPARSE_SYNTAX_NODE& node = nodes[n];
        const std::string name = "node " + std::to_string(n);
        if (node.begin > node.end || node.end > length) return name + " has a bad span";
        if (n > 0 && node.begin < nodes[n - 1].begin) return name + " breaks the pre-order";
        uint32_t first = 0, end = 0;
        if (!token_at(node.begin, &first) || !token_at(node.end, &end)) {
            return name + " does not lie on token boundaries";
        }
        if (node.first_token != first || node.end_token != end) {
            return name + " has the wrong token range";
        }
        uint32_t previous_end = node.begin;
        for (uint32_t c = node.first_child; c != kNoSyntaxIndex; c = nodes[c].next_sibling) {
            if (c >= nodes.size() || c <= n) return name + " links a bad child";
            if (reached[c]++) return name + " reaches a node twice";
            if (nodes[c].parent != n) return name + "'s child names another parent";
            if (nodes[c].begin < previous_end || nodes[c].end > node.end) {
                return name + "'s children are not nested and ordered";
            }
            previous_end = nodes[c].end;
        }
    }
    for (uint32_t n = 0; n < nodes.size(); ++n) {
        if (!reached[n]) return "node " + std::to_string(n) + " is not linked";
    }
    // A line after every LF, starting after it.
    uint32_t line = 1;
    for (uint32_t i = 0; i < length; ++i) {
        if (tree.Text()[i] != u'\n') continue;
        if (line >= tree.LineCount() || tree.LineStart(line) != i + 1) {
            return "line " + std::to_string(line) + " does not start after its LF";
        }
        ++line;
    }
    if (line != tree.LineCount()) return "more lines than LFs";
    return "";
}

// The tokens' texts joined: the text again, unit for unit.
inline CBLPARSE_TEXT JoinTokens(const CBLPARSE_SYNTAX_TREE& tree) {
    CBLPARSE_TEXT joined;
    for (const CBLPARSE_SYNTAX_TOKEN& t : tree.Tokens()) {
        joined.append(tree.Text(), t.begin, t.end - t.begin);
    }
    return joined;
}

}  // namespace syntax_check
