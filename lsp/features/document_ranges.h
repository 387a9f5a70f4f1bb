// document_ranges.h - a document's folds, its include links and the names of
// a call's values, read from its syntax tree and the analysis.
//
// Contract:
// - A fold spans the lines of a block that reaches over three lines or more
//   (its closing line stays shown), a block comment over two lines or more,
//   a run of two or more lines that hold a line comment and nothing else.
// - A link covers an include's file name and names the file read there; an
//   include whose file is not read has none.
// - An inlay hint names a call's value by the declared parameter's name, for
//   each slot of the declaration known at the call that names one.
#pragma once

#include <string>
#include <vector>

#include "lsp/features/feature_records.h"
#include "lsp/features/script_model.h"

struct FeatureFold {
    uint32_t start_line = 0;
    uint32_t end_line = 0;
    bool comment = false;
};
std::vector<FeatureFold> FoldsOf(const CBLPARSE_SYNTAX_TREE& tree);

std::vector<FeaturePlace> IncludeLinksOf(const ScriptModel& model, uint32_t file);

struct FeatureInlayHint {
    CBLPARSE_TEXT_POSITION position;  // where the value begins
    std::string label;                // "name:"
};
std::vector<FeatureInlayHint> InlayHintsOf(const ScriptModel& model, uint32_t file,
                                           CBLPARSE_TEXT_RANGE range);
