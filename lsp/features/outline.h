// outline.h - a document's symbols: its keyword calls as a tree that follows
// the blocks, its declarations ("!name") and constants ("$name"), built from
// the syntax tree's nodes in one pass.
#pragma once

#include <vector>

#include "lsp/features/feature_records.h"

std::vector<FeatureSymbol> OutlineOf(const CBLPARSE_SYNTAX_TREE& tree);
