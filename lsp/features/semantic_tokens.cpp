// semantic_tokens.cpp - each token by its kind and the node it stands in.
#include "lsp/features/semantic_tokens.h"

#include <algorithm>

#include "lsp/features/script_model.h"

namespace {

// Classifies tokens for colouring by their own kind and, for words and punctuation, by the syntax
// node they stand in. Both SemanticTokensOf forms reduce to a range of offsets for TokensBetween,
// which asks KindOf about each token and hands those with a colour to Add, where they are cut into
// single-line pieces. A Kind whose `some` is false means the token gets no colour.
struct Kind {
    bool some = false;
    SemanticType type = SemanticType::kKeyword;
    uint32_t modifiers = 0;
};

// The first WORD token of a node that is no child's (a slot's type letters,
// a constant's type).
uint32_t FirstOwnWord(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node, uint32_t after) {
    const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
    for (uint32_t t = after; t < n.end_token; ++t) {
        // NodeAt tells the node's own words from those of its children, which lie within the same
        // token range.
        if (tree.Tokens()[t].kind == CBLPARSE_TOKEN::WORD &&
            tree.NodeAt(tree.Tokens()[t].begin) == node) {
            return t;
        }
    }
    return kNoSyntaxIndex;
}

// Comments, strings and numbers are settled before the node is looked at, so they keep their
// colour wherever they stand, even in text the parser skipped.
Kind KindOf(const CBLPARSE_SYNTAX_TREE& tree, uint32_t token) {
    const CBLPARSE_SYNTAX_TOKEN& t = tree.Tokens()[token];
    switch (t.kind) {
        case CBLPARSE_TOKEN::LINE_COMMENT:
        case CBLPARSE_TOKEN::BLOCK_COMMENT:
            return {true, SemanticType::kComment, 0};
        case CBLPARSE_TOKEN::STRING:
            return {true, SemanticType::kString, 0};
        case CBLPARSE_TOKEN::NUMBER:
            return {true, SemanticType::kNumber, 0};
        case CBLPARSE_TOKEN::WORD:
        case CBLPARSE_TOKEN::PUNCT:
            break;
        default:
            return {};
    }
    const bool word = t.kind == CBLPARSE_TOKEN::WORD;
    const uint32_t n = tree.NodeAt(t.begin);
    const CBLPARSE_SYNTAX_NODE& node = tree.Node(n);
    // Tested before punctuation is dropped, so that a variable's '%' is coloured along with its
    // word.
    if (node.kind == CBLPARSE_NODE::VARIABLE_REF) return {true, SemanticType::kVariable, 0};
    if (!word) return {};
    const bool name = NameToken(tree, n) == token;
    switch (node.kind) {
        case CBLPARSE_NODE::CALL:
            if (name) return {true, SemanticType::kKeyword, 0};
            break;
        case CBLPARSE_NODE::DECLARATION:
            if (name) return {true, SemanticType::kKeyword, kDeclared};
            break;
        case CBLPARSE_NODE::CONSTANT:
            if (name) return {true, SemanticType::kVariable, kDeclared | kReadonly};
            // The search starts past the name, so the type is the next word that belongs to the
            // constant itself. Further words get no colour.
            if (FirstOwnWord(tree, n, NameToken(tree, n) + 1) == token) {
                return {true, SemanticType::kType, 0};
            }
            break;
        case CBLPARSE_NODE::TYPE_SLOT:
            // The first word of a slot is its type letters; a word after it is the parameter's
            // name.
            return name ? Kind{true, SemanticType::kType, 0}
                        : Kind{true, SemanticType::kParameter, kDeclared};
        case CBLPARSE_NODE::CONSTANT_REF:
            return {true, SemanticType::kVariable, kReadonly};
        case CBLPARSE_NODE::INCLUDE:
        case CBLPARSE_NODE::INCLUDE_IF:
            if (name) return {true, SemanticType::kDirective, 0};
            break;
        default:
            break;
    }
    return {};
}

// Adds units [begin, end), cut at line breaks; the pieces that reach past
// `from`.
void Add(const CBLPARSE_SYNTAX_TREE& tree, uint32_t begin, uint32_t end, uint32_t from,
         const Kind& kind, std::vector<FeatureSemanticToken>* out) {
    CBLPARSE_TEXT_POSITION p = tree.PositionOf(begin);
    while (begin < end) {
        const uint32_t line_end = std::min(end, tree.LineEnd(p.line));
        // The first test drops empty lines, the second the pieces that end before the wanted
        // range. A comment over [5, 25) whose first line ends at 10 and whose next starts at 11
        // gives pieces of 5 and 14 units, the second at column 0.
        if (line_end > begin && line_end > from) {
            out->push_back({p.line, p.column, line_end - begin, kind.type, kind.modifiers});
        }
        ++p.line;
        p.column = 0;
        if (p.line >= tree.LineCount()) break;
        // Steps over the line break, and never goes back before what has been handled.
        begin = std::max(line_end, tree.LineStart(p.line));
    }
}

std::vector<FeatureSemanticToken> TokensBetween(const CBLPARSE_SYNTAX_TREE& tree, uint32_t from,
                                                uint32_t to) {
    std::vector<FeatureSemanticToken> out;
    const auto& tokens = tree.Tokens();
    // From the token that holds `from`: one reaching into the range counts.
    const uint32_t first = from < tree.Length() ? tree.TokenAt(from) : uint32_t(tokens.size());
    // A token counts if it begins before `to`, and its pieces are not cut there: a long comment
    // that starts within the range is given to its end.
    for (uint32_t i = first; i < tokens.size() && tokens[i].begin < to; ++i) {
        const Kind kind = KindOf(tree, i);
        if (!kind.some) continue;
        uint32_t begin = tokens[i].begin;
        // A directive's word shows with its '!'.
        if (kind.type == SemanticType::kDirective && i > 0 &&
            tokens[i - 1].kind == CBLPARSE_TOKEN::PUNCT &&
            tree.Text()[tokens[i - 1].begin] == '!') {
            // The '!' gets no piece of its own from KindOf, so widening the word cannot make two
            // pieces overlap. "!include" becomes one piece of 8 units.
            begin = tokens[i - 1].begin;
        }
        Add(tree, begin, tokens[i].end, from, kind, &out);
    }
    return out;
}

}  // namespace

std::vector<FeatureSemanticToken> SemanticTokensOf(const CBLPARSE_SYNTAX_TREE& tree) {
    return TokensBetween(tree, 0, tree.Length());
}

std::vector<FeatureSemanticToken> SemanticTokensOf(const CBLPARSE_SYNTAX_TREE& tree,
                                                   CBLPARSE_TEXT_RANGE range) {
    const auto [from, to] = OrderedOffsets(tree, range);
    // An empty range is widened to one unit, so a bare cursor at 7 asks for [7, 8) and gets the
    // token it stands in.
    return TokensBetween(tree, from, std::max(to, from + 1));
}
