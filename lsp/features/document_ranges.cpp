// document_ranges.cpp - folds, links and inlay hints.
#include "lsp/features/document_ranges.h"

#include <algorithm>

namespace {

// Derives three kinds of ranges for display: folds from blocks and comments, links from includes
// that were read, and parameter names shown before a call's values. Folds need only one syntax
// tree, while links and hints go through the script model, since the target or the declaration may
// lie in another file. The functions keep nothing between calls, and an unknown file index gives
// an empty result.
bool IsValue(CBLPARSE_NODE kind) {
    return kind == CBLPARSE_NODE::LITERAL || kind == CBLPARSE_NODE::CONSTANT_REF ||
           kind == CBLPARSE_NODE::VARIABLE_REF || kind == CBLPARSE_NODE::VECTOR;
}

// A slot's parameter name: the word after its type letters, or "".
std::string SlotName(const CBLPARSE_SYNTAX_TREE& tree, uint32_t slot) {
    const CBLPARSE_SYNTAX_NODE& n = tree.Node(slot);
    int words = 0;
    for (uint32_t t = n.first_token; t < n.end_token; ++t) {
        const CBLPARSE_SYNTAX_TOKEN& token = tree.Tokens()[t];
        // Only words are counted: in a slot `i x` the letter `i` is the first and `x` the second,
        // which is returned. A slot with type letters alone gives "".
        if (token.kind == CBLPARSE_TOKEN::WORD && ++words == 2) {
            return tree.Utf8(token.begin, token.end);
        }
    }
    return "";
}

}  // namespace

std::vector<FeatureFold> FoldsOf(const CBLPARSE_SYNTAX_TREE& tree) {
    std::vector<FeatureFold> out;
    for (const CBLPARSE_SYNTAX_NODE& n : tree.Nodes()) {
        // An empty block is skipped because the end is exclusive, and `end - 1` below has to be a
        // character of the block.
        if (n.kind != CBLPARSE_NODE::BLOCK || n.end == n.begin) continue;
        const uint32_t start = tree.PositionOf(n.begin).line;
        const uint32_t close = tree.PositionOf(n.end - 1).line;
        if (close >= start + 2) out.push_back({start, close - 1, false});
    }
    const auto& tokens = tree.Tokens();
    // A run of lines that hold a line comment alone.
    uint32_t run_start = 0, run_end = 0;
    bool in_run = false;
    auto end_run = [&] {
        // A run of a single line is dropped, as there would be nothing to hide.
        if (in_run && run_end > run_start) out.push_back({run_start, run_end, true});
        in_run = false;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CBLPARSE_SYNTAX_TOKEN& t = tokens[i];
        if (t.kind == CBLPARSE_TOKEN::BLOCK_COMMENT) {
            const uint32_t a = tree.PositionOf(t.begin).line, b = tree.PositionOf(t.end).line;
            if (b > a) out.push_back({a, b, true});
        }
        // Blanks and line breaks do not end a run by themselves, or each line's break would. An
        // empty line still does, through the line number test below.
        if (t.kind == CBLPARSE_TOKEN::BLANK || t.kind == CBLPARSE_TOKEN::LINE_BREAK) continue;
        // The comment has to be the first thing on its line, at most one blank token aside. The
        // tests for 0 and 1 cover the start of the text, where no earlier token exists.
        const bool alone = t.kind == CBLPARSE_TOKEN::LINE_COMMENT &&
                           (i == 0 || tokens[i - 1].kind == CBLPARSE_TOKEN::LINE_BREAK ||
                            (tokens[i - 1].kind == CBLPARSE_TOKEN::BLANK &&
                             (i == 1 || tokens[i - 2].kind == CBLPARSE_TOKEN::LINE_BREAK)));
        const uint32_t line = tree.PositionOf(t.begin).line;
        if (alone && in_run && line == run_end + 1) {
            run_end = line;
        } else {
            // Reached by code, by a block comment, and by a comment after a gap. The old run is
            // closed before the comment opens a new one.
            end_run();
            if (alone) {
                in_run = true;
                run_start = run_end = line;
            }
        }
    }
    // Closes a run that reaches the end of the text, where no later token would do it.
    end_run();
    // On one start line the longer fold comes first, so an enclosing range precedes the one inside
    // it.
    std::sort(out.begin(), out.end(), [](const FeatureFold& a, const FeatureFold& b) {
        return a.start_line != b.start_line ? a.start_line < b.start_line : a.end_line > b.end_line;
    });
    return out;
}

// Each place pairs the included file's key with the range of the name in this document, so the key
// is the link's target and not where the range lies.
std::vector<FeaturePlace> IncludeLinksOf(const ScriptModel& model, uint32_t file) {
    std::vector<FeaturePlace> out;
    const auto& a = model.analysis();
    if (file >= a.result.files.size()) return out;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    for (uint32_t i = 1; i < tree.Nodes().size(); ++i) {
        const CBLPARSE_NODE kind = tree.Node(i).kind;
        if (kind != CBLPARSE_NODE::INCLUDE && kind != CBLPARSE_NODE::INCLUDE_IF) continue;
        const uint32_t child = model.Included(file, i);
        const uint32_t name = IncludeNameNode(tree, i);
        // The child is tested first because it indexes file_keys. Files listed as unread get no
        // link, even though they have an index.
        if (child == kNoSyntaxIndex || name == kNoSyntaxIndex ||
            a.unread.count(a.file_keys[child])) {
            continue;
        }
        out.push_back(
            {a.file_keys[child], tree.RangeOf(tree.Node(name).begin, tree.Node(name).end)});
    }
    return out;
}

// Pairs a call's values with the slots of its declaration by walking two sibling lists side by
// side. The indexes belong to different trees: v to the document's, slot to that of the declaring
// file.
std::vector<FeatureInlayHint> InlayHintsOf(const ScriptModel& model, uint32_t file,
                                           CBLPARSE_TEXT_RANGE range) {
    std::vector<FeatureInlayHint> out;
    const auto& a = model.analysis();
    if (file >= a.result.files.size()) return out;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const auto [from, to] = OrderedOffsets(tree, range);
    for (uint32_t i = 1; i < tree.Nodes().size(); ++i) {
        const CBLPARSE_SYNTAX_NODE& call = tree.Node(i);
        if (call.kind != CBLPARSE_NODE::CALL || call.end < from || call.begin > to) continue;
        const ModelName* d = model.Declaration(NameOf(tree, i), model.TimeAt(file, call.begin));
        if (!d) continue;
        const CBLPARSE_SYNTAX_TREE& home = a.result.files[d->file].tree;
        uint32_t slot = home.Node(d->node).first_child;
        for (uint32_t v = call.first_child; v != kNoSyntaxIndex && slot != kNoSyntaxIndex;
             v = tree.Node(v).next_sibling) {
            // Children that are not values are passed over without using up a slot, and the loop
            // below does the same for children of the declaration that are not slots.
            if (!IsValue(tree.Node(v).kind)) continue;
            while (slot != kNoSyntaxIndex && home.Node(slot).kind != CBLPARSE_NODE::TYPE_SLOT) {
                slot = home.Node(slot).next_sibling;
            }
            // Values beyond the last slot have no name to show.
            if (slot == kNoSyntaxIndex) break;
            const std::string name = SlotName(home, slot);
            const uint32_t at = tree.Node(v).begin;
            // A call may overlap the range only in part, so each value's start is tested as well.
            if (!name.empty() && at >= from && at <= to) {
                out.push_back({tree.PositionOf(at), name + ":"});
            }
            // Advances even when no hint was written. With `!foo(i, f y)` and `foo(1, 2.5)`, the
            // first value has no name to show and the second still gets `y:`.
            slot = home.Node(slot).next_sibling;
        }
    }
    return out;
}
