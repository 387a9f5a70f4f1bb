// navigation.h - hover and go to definition at a place of a document.
//
// Contract: `file` is the document's entry in the analysis the workspace
// checks it through; `at` a position in it (clamped to the text). Nothing to
// show is an empty optional. What is known at a place follows the parse
// (script_model.h): a fragment knows what its includer declared before the
// include.
#pragma once

#include <optional>

#include "lsp/features/feature_records.h"
#include "lsp/features/script_model.h"

std::optional<FeatureHover> HoverAt(const ScriptModel& model, uint32_t file,
                                    CBLPARSE_TEXT_POSITION at, const Settings& settings);
std::optional<FeaturePlace> DefinitionAt(const ScriptModel& model, uint32_t file,
                                         CBLPARSE_TEXT_POSITION at);
