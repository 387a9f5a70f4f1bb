// outline.cpp - the symbols of one tree.
#include "lsp/features/outline.h"

#include "lsp/features/script_model.h"

namespace {

// Builds the symbol tree of a document in one pass over the syntax nodes. A stack holds the calls
// that are still open; a node that begins at or after a call's end closes it and hands it to the
// call around it, or to the roots. Declarations and constants have no children and are added at
// once to the innermost open call. The pass relies on the nodes coming in the order of their
// begins, a parent before its children.
constexpr std::size_t kMaxDetail = 80;

// A call's values as written, on one line and cut to kMaxDetail bytes at a
// character.
std::string Detail(const CBLPARSE_SYNTAX_TREE& tree, uint32_t call) {
    const CBLPARSE_SYNTAX_NODE& n = tree.Node(call);
    // Starts inside out, so that min and max shrink it to the values. A call with no children but
    // blocks leaves it so and gets an empty detail.
    uint32_t begin = n.end, end = n.begin;
    for (uint32_t c = n.first_child; c != kNoSyntaxIndex; c = tree.Node(c).next_sibling) {
        if (tree.Node(c).kind == CBLPARSE_NODE::BLOCK) continue;
        begin = std::min(begin, tree.Node(c).begin);
        end = std::max(end, tree.Node(c).end);
    }
    if (begin >= end) return "";
    std::string detail = tree.Utf8(begin, std::min(end, begin + uint32_t(kMaxDetail)));
    if (detail.size() > kMaxDetail) {
        // Leaves room for the dots and steps back over UTF-8 continuation bytes, so no character
        // is split. If byte 77 is the middle of a character that starts at 76, the cut is at 76
        // and the result has 79 bytes.
        std::size_t cut = kMaxDetail - 3;
        while (cut > 0 && (static_cast<unsigned char>(detail[cut]) & 0xC0) == 0x80) --cut;
        detail = detail.substr(0, cut) + "...";
    }
    for (char& ch : detail) {
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    }
    return detail;
}

}  // namespace

std::vector<FeatureSymbol> OutlineOf(const CBLPARSE_SYNTAX_TREE& tree) {
    // Open symbols, innermost last: each a call whose node is still open.
    struct Open {
        uint32_t end;
        FeatureSymbol symbol;
    };
    std::vector<FeatureSymbol> roots;
    std::vector<Open> open;
    auto close_until = [&](uint32_t offset) {
        // Ends are exclusive, so a node that begins right at a call's end is its sibling. With
        // calls over [0, 50) and [20, 40) open, offset 60 moves the inner one into the outer one,
        // then the outer one to the roots.
        while (!open.empty() && open.back().end <= offset) {
            // Moved out before the pop, which destroys the entry; after it, back() is the call
            // around this one.
            FeatureSymbol done = std::move(open.back().symbol);
            open.pop_back();
            (open.empty() ? roots : open.back().symbol.children).push_back(std::move(done));
        }
    };
    const auto& nodes = tree.Nodes();
    for (uint32_t i = 1; i < nodes.size(); ++i) {
        const CBLPARSE_SYNTAX_NODE& n = nodes[i];
        if (n.kind != CBLPARSE_NODE::CALL && n.kind != CBLPARSE_NODE::DECLARATION &&
            n.kind != CBLPARSE_NODE::CONSTANT) {
            continue;
        }
        close_until(n.begin);
        const uint32_t name = NameToken(tree, i);
        if (name == kNoSyntaxIndex) continue;
        FeatureSymbol s;
        const std::string written = tree.Utf8(tree.Tokens()[name].begin, tree.Tokens()[name].end);
        s.range = tree.RangeOf(n.begin, n.end);
        s.selection = TokenRange(tree, name);
        if (n.kind == CBLPARSE_NODE::CALL) {
            s.name = written;
            s.detail = Detail(tree, i);
            s.kind = SymbolKind::kFunction;
            // Held open rather than stored, as its children are still to come.
            open.push_back({n.end, std::move(s)});
            continue;
        }
        const bool declaration = n.kind == CBLPARSE_NODE::DECLARATION;
        s.name = (declaration ? "!" : "$") + written;
        s.detail = Folded(tree, i);
        s.kind = declaration ? SymbolKind::kInterface : SymbolKind::kConstant;
        (open.empty() ? roots : open.back().symbol.children).push_back(std::move(s));
    }
    // No end lies beyond this offset, so the calls still open reach their parents or the roots.
    close_until(UINT32_MAX);
    return roots;
}
