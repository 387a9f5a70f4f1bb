// references.h - a keyword's declaration or a constant's definition and the
// places that name it, across every analysis of the workspace: references,
// highlights and rename.
//
// Contract:
// - A place names the declaration (constant) that the parse knows there by
//   its name (script_model.h): a call names the newest declaration known at
//   its start, a constant reference the newest constant. A file read twice,
//   or by two analyses, is one file: its places count once.
// - A rename changes the name at the definition and at every place that
//   names it, and nothing else. It is refused, with a reason, when the new
//   name is no word, is a directive's word, is declared (defined) already in
//   the same scope, or would make a place name something other than it did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lsp/features/feature_records.h"
#include "lsp/features/script_model.h"

struct NameTarget {
    bool constant = false;
    std::string name;                // as declared
    std::string key;                 // the file that declares it
    uint32_t node = kNoSyntaxIndex;  // its DECLARATION or CONSTANT node there
    CBLPARSE_TEXT_RANGE range;       // the name where the cursor stands
};

// The declaration or constant the name at `at` stands for: at a call, a
// constant reference, a declaration's or a constant's own name. None, with
// the reason, elsewhere or when no such name is known there.
std::optional<NameTarget> NameTargetAt(const ScriptModel& model, uint32_t file,
                                       CBLPARSE_TEXT_POSITION at, std::string* why);

struct FeatureReference {
    FeaturePlace place;  // the name's token
    bool definition = false;
};

// The definition and every place that names it, the definition first, then
// by key and position.
std::vector<FeatureReference> ReferencesOf(const std::vector<const ScriptModel*>& models,
                                           const NameTarget& target);

// The edits of renaming it to `name`, or false with the reason.
bool RenameEdits(const std::vector<const ScriptModel*>& models, const NameTarget& target,
                 const std::string& name, std::vector<FeatureEdit>* edits, std::string* why);

// A name a keyword or constant may take: word characters, not all digits,
// not too long.
bool IsScriptWord(const std::string& name);
