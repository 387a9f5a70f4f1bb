// code_actions.h - quick fixes for the names a document uses that nothing
// declares or defines where they stand.
//
// Contract:
// - For each call and constant reference that the range touches and that
//   names nothing known at its place: the nearest names known there (edit
//   distance without regard to case, at most three, at most a third of the
//   name's length away and never more than three edits), nearest first, each
//   as a fix that writes that name instead.
// - For such a call, also a declaration of it: `!name(letters)`, one type
//   letter for each of the call's values as written (a quoted string s, a
//   number with a point f, other numbers i, a vector of three or four
//   numbers v3 or v4, a constant by its definition's type, a variable i
//   unless it names a member (f)). It goes on a line of its own after the
//   last declaration of the document known at the call, or before the
//   call's line when there is none; a call whose values cannot all be
//   typed gets no declaration.
#pragma once

#include <string>
#include <vector>

#include "lsp/features/feature_records.h"
#include "lsp/features/script_model.h"

struct FeatureCodeAction {
    std::string title;
    std::vector<FeatureEdit> edits;  // in the document
    bool preferred = false;
};

std::vector<FeatureCodeAction> QuickFixesAt(const ScriptModel& model, uint32_t file,
                                            CBLPARSE_TEXT_RANGE range);

// Edits between two names without regard to case (insert, delete, replace,
// swap two neighbours).
std::size_t NameDistance(const std::string& a, const std::string& b);
