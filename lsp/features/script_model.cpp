// script_model.cpp - the walk that follows the parse, and the lookups.
#include "lsp/features/script_model.h"

#include <algorithm>

namespace {

// Replays the parse as numbered steps, so that asking what is known at a place becomes a
// comparison of numbers. The constructor maps include nodes to the files they read, then Walk
// advances one counter through the nodes, going into each included file at its include, and
// records names, scope ends and marks that tie offsets to times. Closing times are copied into the
// names after the walk. A lookup then takes two steps: TimeAt turns an offset into a time, and
// Declaration, Constant or their plural forms test names against it.
constexpr int kMaxWalkDepth = 256;  // far past the parser's include depth

bool IsValueNode(CBLPARSE_NODE kind) {
    return kind == CBLPARSE_NODE::LITERAL || kind == CBLPARSE_NODE::CONSTANT_REF ||
           kind == CBLPARSE_NODE::VARIABLE_REF || kind == CBLPARSE_NODE::VECTOR;
}

}  // namespace

// Folds ASCII letters alone. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so
// they pass through unchanged and two names differing in the case of such a letter stay different.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// Punctuation and trivia before the name are stepped over, as the '!' of a directive is. Any other
// token, such as a string or number, ends the search, so a later word is not mistaken for the
// name.
uint32_t NameToken(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node) {
    const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
    for (uint32_t t = n.first_token; t < n.end_token && t < tree.Tokens().size(); ++t) {
        const CBLPARSE_TOKEN kind = tree.Tokens()[t].kind;
        if (kind == CBLPARSE_TOKEN::WORD) return t;
        if (kind != CBLPARSE_TOKEN::PUNCT && !IsTriviaToken(kind)) return kNoSyntaxIndex;
    }
    return kNoSyntaxIndex;
}

std::string NameOf(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node) {
    const uint32_t t = NameToken(tree, node);
    if (t == kNoSyntaxIndex) return "";
    return tree.Utf8(tree.Tokens()[t].begin, tree.Tokens()[t].end);
}

// `lower` must already be in lower case, since the token's side alone is folded. A node without a
// name equals the empty string, as NameOf would give.
bool NameIs(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node, std::string_view lower) {
    const uint32_t t = NameToken(tree, node);
    if (t == kNoSyntaxIndex) return lower.empty();
    const CBLPARSE_SYNTAX_TOKEN& token = tree.Tokens()[t];
    if (token.end - token.begin != lower.size()) {
        // Only a name of other than ASCII letters can differ in length as UTF-8.
        for (uint32_t i = token.begin; i < token.end; ++i) {
            if (tree.Text()[i] >= 0x80) return Lower(NameOf(tree, node)) == lower;
        }
        return false;
    }
    for (uint32_t i = 0; i < lower.size(); ++i) {
        wchar16 c = tree.Text()[token.begin + i];
        // Units and bytes no longer line up one to one from here, even when the lengths happen to
        // agree, so the comparison starts over on the UTF-8 string.
        if (c >= 0x80) return Lower(NameOf(tree, node)) == lower;
        if (c >= 'A' && c <= 'Z') c = wchar16(c - 'A' + 'a');
        if (c != wchar16(static_cast<unsigned char>(lower[i]))) return false;
    }
    return true;
}

// `token` must be a real index: NameToken's kNoSyntaxIndex has to be ruled out by the caller.
CBLPARSE_TEXT_RANGE TokenRange(const CBLPARSE_SYNTAX_TREE& tree, uint32_t token) {
    return tree.RangeOf(tree.Tokens()[token].begin, tree.Tokens()[token].end);
}

std::pair<uint32_t, uint32_t> OrderedOffsets(const CBLPARSE_SYNTAX_TREE& tree,
                                             CBLPARSE_TEXT_RANGE range) {
    const uint32_t from = tree.OffsetOf(range.begin), to = tree.OffsetOf(range.end);
    return to < from ? std::pair{to, from} : std::pair{from, to};
}

std::string Folded(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node) {
    const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
    std::string out;
    bool blank = false;
    for (uint32_t t = n.first_token; t < n.end_token && t < tree.Tokens().size(); ++t) {
        const CBLPARSE_SYNTAX_TOKEN& token = tree.Tokens()[t];
        if (IsTriviaToken(token.kind)) {
            blank = true;
            continue;
        }
        // The blank is held back until another token follows, so the result neither starts nor
        // ends with one. "a", a comment and "b" give "a b", while tokens that touch in the source
        // stay joined.
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += tree.Utf8(token.begin, token.end);
    }
    return out;
}

uint32_t IncludeNameNode(const CBLPARSE_SYNTAX_TREE& tree, uint32_t include) {
    uint32_t last = kNoSyntaxIndex;
    for (uint32_t c = tree.Node(include).first_child; c != kNoSyntaxIndex;
         c = tree.Node(c).next_sibling) {
        // Later values overwrite earlier ones because an INCLUDE_IF has its condition's values
        // before the file name.
        if (IsValueNode(tree.Node(c).kind)) last = c;
    }
    return last;
}

ScriptModel::ScriptModel(const ScriptAnalysis& analysis) : analysis_(analysis) {
    const std::size_t files = analysis.result.files.size();
    marks_.resize(files);
    file_start_.assign(files, 0);
    included_.resize(files);
    for (uint32_t f = 0; f < files; ++f) {
        const CBLPARSE_ANALYZED_FILE& file = analysis.result.files[f];
        if (file.parent < files) included_[file.parent].push_back({file.include_node, f});
    }
    // Included searches these lists by bisection, which needs them sorted by node.
    for (auto& list : included_) std::sort(list.begin(), list.end());
    scopes_.push_back({});  // the whole parse
    if (files > 0) Walk(0, 0, 0);
    // A scope's closing time is unknown when a name in it is recorded, so it is filled in here.
    // Scope 0 is never closed and leaves UINT64_MAX, which keeps its names known to the end.
    for (std::size_t i = 0; i < declarations_.size(); ++i) {
        declarations_[i].until = scopes_[declaration_scope_[i]].close;
    }
    for (std::size_t i = 0; i < constants_.size(); ++i) {
        constants_[i].until = scopes_[constant_scope_[i]].close;
    }
}

uint32_t ScriptModel::Included(uint32_t file, uint32_t node) const {
    if (file >= included_.size()) return kNoSyntaxIndex;
    const auto& list = included_[file];
    // File 0 is the smallest partner a node can have, so the search lands on the node's first
    // entry, or on a later node when it has none.
    const auto it = std::lower_bound(list.begin(), list.end(), std::make_pair(node, uint32_t(0)));
    return it != list.end() && it->first == node ? it->second : kNoSyntaxIndex;
}

// `top_scope` is the scope that the file's top level declares into. For a block holding one
// declaration, with the counter at 0, the declaration gets time 1 and the block closes at 2: the
// name is found at time 1 and no longer at 2.
void ScriptModel::Walk(uint32_t file, uint32_t top_scope, int depth) {
    if (depth > kMaxWalkDepth) return;
    const CBLPARSE_SYNTAX_TREE& tree = analysis_.result.files[file].tree;
    file_start_[file] = time_;
    // This reference survives the recursive calls because marks_ got its full size in the
    // constructor. scopes_ does grow during the walk, so scopes are held by index.
    std::vector<Mark>& marks = marks_[file];
    // Open blocks: their end offset and scope.
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    auto scope = [&] { return blocks.empty() ? top_scope : blocks.back().second; };
    auto close_blocks_before = [&](uint32_t offset) {
        // Inner blocks are popped first, which keeps the marks in offset order for TimeAt's
        // search. An end is exclusive: a block ending at 20 is closed before a node that begins at
        // 20.
        while (!blocks.empty() && blocks.back().first <= offset) {
            scopes_[blocks.back().second].close = ++time_;
            marks.push_back({blocks.back().first, time_});
            blocks.pop_back();
        }
    };
    const auto& nodes = tree.Nodes();
    for (uint32_t i = 1; i < nodes.size(); ++i) {
        const CBLPARSE_SYNTAX_NODE& n = nodes[i];
        close_blocks_before(n.begin);
        switch (n.kind) {
            case CBLPARSE_NODE::BLOCK:
                scopes_.push_back({});
                blocks.push_back({n.end, uint32_t(scopes_.size() - 1)});
                break;
            case CBLPARSE_NODE::DECLARATION:
            case CBLPARSE_NODE::CONSTANT: {
                const bool declaration = n.kind == CBLPARSE_NODE::DECLARATION;
                ModelName name{file, i, NameOf(tree, i), ++time_, 0};
                if (name.name.empty()) break;
                auto& list = declaration ? declarations_ : constants_;
                auto& index = declaration ? declaration_names_ : constant_names_;
                // The index list grows in step with time, and Find relies on that order to meet
                // the newest name first.
                index[Lower(name.name)].push_back(uint32_t(list.size()));
                list.push_back(std::move(name));
                // A constant outlives its block; not an untaken file's.
                (declaration ? declaration_scope_ : constant_scope_)
                    .push_back(declaration ? scope() : top_scope);
                // The mark stands at the node's end, so a place inside the declaration still sees
                // what was known before it. For a node over [0, 30), offset 29 gets the earlier
                // time and offset 30 the new one.
                marks.push_back({n.end, time_});
                break;
            }
            case CBLPARSE_NODE::INCLUDE:
            case CBLPARSE_NODE::INCLUDE_IF: {
                const uint32_t child = Included(file, i);
                if (child == kNoSyntaxIndex) break;
                ++time_;
                // Passing the current scope on makes the included file's top-level declarations
                // end with the block around the include.
                if (analysis_.result.files[child].taken) {
                    Walk(child, scope(), depth + 1);
                } else {
                    // The scope is closed before the mark after the include is set, so that mark's
                    // time is already too late for these names, while places inside the file still
                    // find them.
                    scopes_.push_back({});
                    const uint32_t own = uint32_t(scopes_.size() - 1);
                    Walk(child, own, depth + 1);
                    scopes_[own].close = ++time_;
                }
                marks.push_back({n.end, time_});
                break;
            }
            default:
                break;
        }
    }
    // No node follows to close blocks that reach the end of the file; without this their names
    // would stay known in the files walked later.
    close_blocks_before(UINT32_MAX);
    ++time_;
}

// Takes the time of the last mark at or before the offset. An unknown file gives 0, where nothing
// is known, because the first name recorded gets a time of at least 1.
uint64_t ScriptModel::TimeAt(uint32_t file, uint32_t offset) const {
    if (file >= marks_.size()) return 0;
    const auto& marks = marks_[file];
    const auto it = std::upper_bound(marks.begin(), marks.end(), offset,
                                     [](uint32_t o, const Mark& m) { return o < m.offset; });
    // Just past its start: a file knows what was known at its include.
    return it == marks.begin() ? file_start_[file] + 0 : std::prev(it)->time;
}

const ModelName* ScriptModel::Find(
    const std::vector<ModelName>& names,
    const std::unordered_map<std::string, std::vector<uint32_t>>& by_name, std::string_view name,
    uint64_t time) const {
    const auto it = by_name.find(Lower(name));
    if (it == by_name.end()) return nullptr;
    for (auto i = it->second.rbegin(); i != it->second.rend(); ++i) {
        // `from` is included and `until` is not. A newer name whose scope has closed is passed
        // over, so an older one of the same name becomes visible again.
        const ModelName& n = names[*i];
        if (n.from <= time && time < n.until) return &n;
    }
    return nullptr;
}

const ModelName* ScriptModel::Declaration(std::string_view name, uint64_t time) const {
    return Find(declarations_, declaration_names_, name, time);
}

const ModelName* ScriptModel::Constant(std::string_view name, uint64_t time) const {
    return Find(constants_, constant_names_, name, time);
}

std::vector<const ModelName*> ScriptModel::All(const std::vector<ModelName>& names,
                                               uint64_t time) const {
    std::vector<const ModelName*> out;
    std::unordered_map<std::string, bool> seen;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // This test comes before the name is noted as seen; otherwise a newer entry that is out of
        // scope would hide an older one still known. The result runs from newest to oldest.
        if (it->from > time || time >= it->until) continue;
        if (seen.emplace(Lower(it->name), true).second) out.push_back(&*it);
    }
    return out;
}

std::vector<const ModelName*> ScriptModel::Declarations(uint64_t time) const {
    return All(declarations_, time);
}

std::vector<const ModelName*> ScriptModel::Constants(uint64_t time) const {
    return All(constants_, time);
}
