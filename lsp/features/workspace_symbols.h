// workspace_symbols.h - the declarations and constants of every file the
// workspace's analyses read, matched against what the user typed.
//
// Contract: a name matches when the query's characters stand in it in order,
// without regard to case (an empty query matches all). A file read twice, or
// by two analyses, gives its names once. At most `limit` names, by key and
// place.
#pragma once

#include <string>
#include <vector>

#include "lsp/features/feature_records.h"
#include "lsp/features/script_model.h"

struct FeatureWorkspaceSymbol {
    std::string name;
    SymbolKind kind = SymbolKind::kFunction;
    FeaturePlace place;  // the name's token
};

std::vector<FeatureWorkspaceSymbol> WorkspaceSymbols(
    const std::vector<const ScriptAnalysis*>& analyses, const std::string& query,
    std::size_t limit);
