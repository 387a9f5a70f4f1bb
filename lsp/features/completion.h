// completion.h - completion and signature help at a place of a document.
//
// Contract: the context is read from the tokens before the cursor (so it
// holds inside a broken statement too): after '!' the directives; inside a
// declaration's brackets or a constant's type the type letters; after '%' in
// a condition the variables of its type; inside an include's string the
// files the workspace knows, named as the include would name them; inside a
// call's brackets the constants and variables of the type its declaration
// expects there; elsewhere the keywords declared and known there. Labels are
// as declared; the word typed so far is matched without regard to case.
#pragma once

#include <optional>
#include <vector>

#include "lsp/features/feature_records.h"
#include "lsp/features/script_model.h"

std::vector<FeatureCompletion> CompletionAt(const ScriptModel& model, uint32_t file,
                                            CBLPARSE_TEXT_POSITION at, const Settings& settings,
                                            const std::vector<std::string>& known_keys);
std::optional<FeatureSignature> SignatureAt(const ScriptModel& model, uint32_t file,
                                            CBLPARSE_TEXT_POSITION at);
