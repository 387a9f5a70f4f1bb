// workspace_symbols.cpp - every definition node of every file, once.
#include "lsp/features/workspace_symbols.h"

#include <map>

namespace {

// Gathers the named declarations and constants of the given analyses into one sorted map, then
// returns the first `limit` of them. Matches filters them by walking the name once and moving on
// in the query at each hit, so "fb" fits "foobar" but "bf" does not. It compares exact bytes, so
// WorkspaceSymbols lowers both sides first.
bool Matches(const std::string& name, const std::string& query) {
    std::size_t q = 0;
    for (std::size_t i = 0; i < name.size() && q < query.size(); ++i) {
        if (name[i] == query[q]) ++q;
    }
    return q == query.size();
}

}  // namespace

std::vector<FeatureWorkspaceSymbol> WorkspaceSymbols(
    const std::vector<const ScriptAnalysis*>& analyses, const std::string& query,
    std::size_t limit) {
    const std::string lower = Lower(query);
    // The key of file and node index both removes duplicates and sets the order, so the order of
    // the analyses does not affect the sorting.
    std::map<std::pair<std::string, uint32_t>, FeatureWorkspaceSymbol> found;
    for (const ScriptAnalysis* a : analyses) {
        for (uint32_t f = 0; f < a->result.files.size(); ++f) {
            const CBLPARSE_SYNTAX_TREE& tree = a->result.files[f].tree;
            for (uint32_t i = 1; i < tree.Nodes().size(); ++i) {
                const CBLPARSE_NODE kind = tree.Node(i).kind;
                if (kind != CBLPARSE_NODE::DECLARATION && kind != CBLPARSE_NODE::CONSTANT) continue;
                const uint32_t token = NameToken(tree, i);
                if (token == kNoSyntaxIndex) continue;
                const std::string name = NameOf(tree, i);
                if (!Matches(Lower(name), lower)) continue;
                // emplace keeps the first entry when another analysis brings the same file and
                // node again.
                found.emplace(
                    std::make_pair(a->file_keys[f], i),
                    FeatureWorkspaceSymbol{name,
                                           kind == CBLPARSE_NODE::CONSTANT ? SymbolKind::kConstant
                                                                           : SymbolKind::kFunction,
                                           {a->file_keys[f], TokenRange(tree, token)}});
            }
        }
    }
    std::vector<FeatureWorkspaceSymbol> out;
    for (auto& [where, symbol] : found) {
        // The limit applies after everything is collected; stopping earlier would make the choice
        // depend on which analysis came first.
        if (out.size() >= limit) break;
        out.push_back(std::move(symbol));
    }
    return out;
}
