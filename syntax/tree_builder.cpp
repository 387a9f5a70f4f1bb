// tree_builder.cpp - syntax trees from construct events, reports as records.
#include "syntax/tree_builder.h"

#include <algorithm>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parser/script_parser.h"
#include "syntax/token_lexer.h"

// ---- one text's tree ----

namespace {

// The offset after every LF of the text, appended in order. Every unit is
// looked at, eight at a time where the machine can: lines are a few dozen
// units long.
void AppendLineStarts(const wchar16* text, uint32_t length, std::vector<uint32_t>& starts) {
    starts.reserve(starts.size() + length / 32 + 1);
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(short('\n'));
    for (; i + 8 <= length; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Two bits for each unit that is an LF.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, lf)));
        while (mask) {
            starts.push_back(i + uint32_t(std::countr_zero(mask)) / 2 + 1);
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < length; ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
    }
}

}  // namespace

CBLPARSE_TREE_BUILDER::CBLPARSE_TREE_BUILDER(const char* file_name, const wchar16* text,
                                             uint32_t length) {
    tree_.file_name_ = file_name ? file_name : "";
    tree_.text_.assign(text, length);
    // Real scripts have about one token for every three units and one node
    // for every nine. The reserve is generous: pages of it never written are
    // never touched, and a vector that grows copies everything once more.
    tree_.tokens_.reserve(length / 2 + 16);
    LexTokens(tree_.text_.data(), length, tree_.tokens_);
    AppendLineStarts(tree_.text_.data(), length, tree_.line_starts_);
    tree_.nodes_.reserve(length / 4 + 16);
    closed_.reserve(length / 4 + 16);
    tree_.nodes_[0].end = length;  // the FILE node
    open_.push_back({0, kNoSyntaxIndex});
}

void CBLPARSE_TREE_BUILDER::Open(CBLPARSE_NODE kind, CBLPARSE_TYPE type, uint32_t pos) {
    if (open_.empty()) return;  // finished already
    OpenNode& top = open_.back();
    if (kind == CBLPARSE_NODE::FILE && open_.size() == 1) {
        ++file_opens_;
        return;
    }
    std::vector<CBLPARSE_SYNTAX_NODE>& nodes = tree_.nodes_;
    uint32_t begin = std::max(std::min(pos, tree_.Length()), nodes[top.node].begin);
    if (top.last_child != kNoSyntaxIndex) begin = std::max(begin, nodes[top.last_child].end);
    const uint32_t index = uint32_t(nodes.size());
    CBLPARSE_SYNTAX_NODE node;
    node.kind = kind;
    node.type = type;
    node.begin = begin;
    node.end = begin;
    node.parent = top.node;
    if (top.last_child == kNoSyntaxIndex) {
        nodes[top.node].first_child = index;
    } else {
        nodes[top.last_child].next_sibling = index;
    }
    top.last_child = index;
    nodes.push_back(node);
    if (kind == CBLPARSE_NODE::INCLUDE || kind == CBLPARSE_NODE::INCLUDE_IF) last_include_ = index;
    open_.push_back({index, kNoSyntaxIndex});
}

void CBLPARSE_TREE_BUILDER::Close(uint32_t pos) {
    if (open_.size() <= 1) {
        if (file_opens_) --file_opens_;
        return;
    }
    const OpenNode top = open_.back();
    open_.pop_back();
    CBLPARSE_SYNTAX_NODE& node = tree_.nodes_[top.node];
    uint32_t end = std::max(std::min(pos, tree_.Length()), node.begin);
    if (top.last_child != kNoSyntaxIndex) end = std::max(end, tree_.nodes_[top.last_child].end);
    node.end = end;
    closed_.push_back(top.node);
}

// Both the begins (in node order) and the ends (in closing order) come
// sorted, so one merge walk over the tokens finds every boundary inside one,
// and where none is (most trees) the token each node begins and ends at.
void CBLPARSE_TREE_BUILDER::SplitAndLinkTokens() {
    std::vector<CBLPARSE_SYNTAX_NODE>& nodes = tree_.nodes_;
    std::vector<CBLPARSE_SYNTAX_TOKEN>& tokens = tree_.tokens_;
    // Each boundary, in order, calls `at` with its offset, its node and
    // whether the node ends there.
    auto each_boundary = [&](auto&& at) {
        std::size_t b = 1, e = 0;  // node 0 spans the text: no boundary inside
        while (b < nodes.size() || e < closed_.size()) {
            const uint32_t next_begin = b < nodes.size() ? nodes[b].begin : 0xFFFFFFFFu;
            const uint32_t next_end = e < closed_.size() ? nodes[closed_[e]].end : 0xFFFFFFFFu;
            if (next_begin <= next_end) {
                at(next_begin, uint32_t(b), false);
                ++b;
            } else {
                at(next_end, closed_[e], true);
                ++e;
            }
        }
    };
    // A first pass counts the cuts, linking the nodes as it goes: the token
    // that ends past a boundary begins at it unless it is cut there.
    std::size_t cuts = 0;
    {
        const uint32_t count = uint32_t(tokens.size());
        uint32_t t = 0;
        each_boundary([&](uint32_t offset, uint32_t node, bool is_end) {
            while (t < count && tokens[t].end <= offset) ++t;
            if (t < count && tokens[t].begin < offset) {
                ++cuts;
                tokens[t].begin = offset;  // undone below; marks the cut as made
            }
            (is_end ? nodes[node].end_token : nodes[node].first_token) = t;
        });
        nodes[0].first_token = 0;
        nodes[0].end_token = count;
    }
    if (cuts == 0) return;
    // The marks moved each cut token's begin to its last cut; rebuild from
    // the untouched ends, which still tile the text.
    std::vector<CBLPARSE_SYNTAX_TOKEN> split;
    split.reserve(tokens.size() + cuts);
    std::size_t t = 0;
    uint32_t begin = 0;  // where the current token's next piece starts
    auto emit_until = [&](uint32_t offset) {
        while (t < tokens.size() && tokens[t].end <= offset) {
            split.push_back({tokens[t].kind, begin, tokens[t].end});
            begin = tokens[t].end;
            ++t;
        }
        if (t < tokens.size() && begin < offset) {
            split.push_back({tokens[t].kind, begin, offset});
            begin = offset;
        }
    };
    each_boundary([&](uint32_t offset, uint32_t, bool) { emit_until(offset); });
    emit_until(tree_.Length());
    tokens.swap(split);
    LinkTokens();
}

// Every node begins and ends on a token boundary now; both orders are
// sorted, so each side takes one walk.
void CBLPARSE_TREE_BUILDER::LinkTokens() {
    std::vector<CBLPARSE_SYNTAX_NODE>& nodes = tree_.nodes_;
    const std::vector<CBLPARSE_SYNTAX_TOKEN>& tokens = tree_.tokens_;
    const uint32_t count = uint32_t(tokens.size());
    uint32_t t = 0;
    for (CBLPARSE_SYNTAX_NODE& node : nodes) {
        while (t < count && tokens[t].begin < node.begin) ++t;
        node.first_token = t;
    }
    t = 0;
    for (const uint32_t index : closed_) {
        CBLPARSE_SYNTAX_NODE& node = nodes[index];
        while (t < count && tokens[t].begin < node.end) ++t;
        node.end_token = t;
    }
    nodes[0].first_token = 0;
    nodes[0].end_token = count;
}

CBLPARSE_SYNTAX_TREE CBLPARSE_TREE_BUILDER::Finish() {
    while (open_.size() > 1) Close(tree_.Length());
    open_.clear();
    SplitAndLinkTokens();
    closed_.clear();
    return std::move(tree_);
}

// ---- the observer ----

CBLPARSE_SYNTAX_OBSERVER::Entered* CBLPARSE_SYNTAX_OBSERVER::Find(const CBLParse& parser) {
    for (auto it = entered_.rbegin(); it != entered_.rend(); ++it) {
        if (it->parser == &parser) return &*it;
    }
    return nullptr;
}

std::vector<CBLPARSE_INCLUDE_SITE> CBLPARSE_SYNTAX_OBSERVER::ChainOf(const CBLParse& parser) {
    std::vector<CBLPARSE_INCLUDE_SITE> chain;
    for (const CBLParse* p = parser.parent; p; p = p->parent) {
        CBLPARSE_INCLUDE_SITE site;
        site.file_name = p->file_name;
        if (Entered* entered = Find(*p)) {
            site.file = entered->file;
            site.node = entered->builder.LastInclude();
        }
        chain.push_back(std::move(site));
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void CBLPARSE_SYNTAX_OBSERVER::EnterFile(const CBLParse& file, const wchar16* text, uint32_t length,
                                         bool taken) {
    CBLPARSE_ANALYZED_FILE entry;
    entry.taken = taken;
    entry.chain = ChainOf(file);
    if (!entry.chain.empty()) {
        entry.parent = entry.chain.back().file;
        entry.include_node = entry.chain.back().node;
    }
    const uint32_t index = uint32_t(analysis_.files.size());
    analysis_.files.push_back(std::move(entry));
    entered_.push_back({&file, index, CBLPARSE_TREE_BUILDER(file.file_name, text, length)});
}

void CBLPARSE_SYNTAX_OBSERVER::Leave(Entered& entered) {
    analysis_.files[entered.file].tree = entered.builder.Finish();
}

void CBLPARSE_SYNTAX_OBSERVER::LeaveFile(const CBLParse& file) {
    if (!Find(file)) return;
    for (;;) {
        Entered& top = entered_.back();
        const bool last = top.parser == &file;
        Leave(top);
        entered_.pop_back();
        if (last) return;
    }
}

void CBLPARSE_SYNTAX_OBSERVER::Open(const CBLParse& file, CBLPARSE_NODE kind, CBLPARSE_TYPE type,
                                    uint32_t pos) {
    if (Entered* entered = Find(file)) entered->builder.Open(kind, type, pos);
}

void CBLPARSE_SYNTAX_OBSERVER::Close(const CBLParse& file, uint32_t pos) {
    if (Entered* entered = Find(file)) entered->builder.Close(pos);
}

void CBLPARSE_SYNTAX_OBSERVER::Report(const CBLParse& origin, CBLPARSE_SEVERITY severity,
                                      const char* message) {
    CBLPARSE_DIAGNOSTIC d;
    d.file_name = origin.file_name;
    d.severity = severity;
    d.message = message ? message : "";
    d.chain = ChainOf(origin);
    if (const Entered* entered = Find(origin)) d.file = entered->file;
    // The parser marks every parser busy with an untaken include, its
    // includer too while the file is loaded.
    d.taken = origin.taken;
    analysis_.diagnostics.push_back(std::move(d));
    report_pos_.push_back(origin.pos);
}

void CBLPARSE_SYNTAX_OBSERVER::MissingFile(const CBLParse& includer, const char* path,
                                           uint32_t name_begin, uint32_t name_end) {
    const Entered* entered = Find(includer);
    if (!entered) return;
    CBLPARSE_MISSING_INCLUDE m;
    m.file = entered->file;
    m.path = path ? path : "";
    m.begin = name_begin;
    m.end = name_end;
    m.taken = includer.taken;
    analysis_.missing.push_back(std::move(m));
}

namespace {

// The unit range a report at `pos` is about (see tree_builder.h).
std::pair<uint32_t, uint32_t> ReportSpan(const CBLPARSE_SYNTAX_TREE& tree, uint32_t pos) {
    const uint32_t length = tree.Length();
    if (pos > length) return {length, length};
    if (pos == 0) return {0, 0};
    const uint32_t t = tree.TokenAt(pos - 1);
    const CBLPARSE_SYNTAX_TOKEN& token = tree.Tokens()[t];
    if (IsTriviaToken(token.kind)) return {pos, pos};
    // A token over several lines (a quote the parser read as no string, and
    // the text after it) counts from the line the parser stands on: the line
    // its report names.
    return {std::max(token.begin, tree.LineStart(tree.PositionOf(pos).line)), token.end};
}

}  // namespace

void CBLPARSE_SYNTAX_OBSERVER::ResolvePlaces() {
    std::vector<CBLPARSE_ANALYZED_FILE>& files = analysis_.files;
    auto resolve_chain = [&files](std::vector<CBLPARSE_INCLUDE_SITE>& chain) {
        for (CBLPARSE_INCLUDE_SITE& site : chain) {
            if (site.file == kNoSyntaxIndex || site.node == kNoSyntaxIndex) continue;
            const CBLPARSE_SYNTAX_TREE& tree = files[site.file].tree;
            const CBLPARSE_SYNTAX_NODE& node = tree.Node(site.node);
            site.range = tree.RangeOf(node.begin, node.end);
        }
    };
    for (CBLPARSE_ANALYZED_FILE& file : files) resolve_chain(file.chain);
    for (CBLPARSE_MISSING_INCLUDE& m : analysis_.missing) {
        const CBLPARSE_SYNTAX_TREE& tree = files[m.file].tree;
        m.end = std::min(m.end, tree.Length());
        m.begin = std::min(m.begin, m.end);
        m.range = tree.RangeOf(m.begin, m.end);
    }
    for (std::size_t i = 0; i < analysis_.diagnostics.size(); ++i) {
        CBLPARSE_DIAGNOSTIC& d = analysis_.diagnostics[i];
        resolve_chain(d.chain);
        if (d.file == kNoSyntaxIndex) continue;
        const CBLPARSE_SYNTAX_TREE& tree = files[d.file].tree;
        const auto [begin, end] = ReportSpan(tree, report_pos_[i]);
        d.begin = begin;
        d.end = end;
        d.range = tree.RangeOf(begin, end);
    }
}

CBLPARSE_ANALYSIS CBLPARSE_SYNTAX_OBSERVER::Finish() {
    while (!entered_.empty()) {
        Leave(entered_.back());
        entered_.pop_back();
    }
    ResolvePlaces();
    report_pos_.clear();
    CBLPARSE_ANALYSIS done = std::move(analysis_);
    analysis_ = CBLPARSE_ANALYSIS();
    return done;
}
