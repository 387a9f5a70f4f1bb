// document_diagnostics.h - every report of an analysis that concerns one document.
//
// Contract:
// - The reports of the document's own text, in the parse's order, each on
//   the token it is about, with the parser's words (the first as the game's
//   parse gives it, later ones after recovery); reports of an include whose
//   condition does not hold are kept, checked in the context of their
//   include point.
// - A report that arose in a file the document includes is shown on the
//   include's file name, its message naming that file and line, with the
//   places down the chain as related places.
// - An include of a file that does not exist, or that the workspace refused,
//   is a warning on the include's name.
// - The same range and message is given once.
#pragma once

#include <vector>

#include "lsp/features/feature_records.h"
#include "lsp/workspace/script_workspace.h"

std::vector<FeatureDiagnostic> DiagnosticsOf(const ScriptAnalysis& analysis,
                                             const std::string& key);
