// analysis.cpp - AnalyzeScript: one observed parse, gathered into trees and
// records.
#include "cblparse/syntax.h"
#include "parser/observed_parse.h"
#include "syntax/tree_builder.h"

CBLPARSE_ANALYSIS AnalyzeScript(const char* file_name, const CBLPARSE_ANALYSIS_OPTIONS& options) {
    CBLPARSE_SYNTAX_OBSERVER observer;
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    // The game's tree is not what a tool asks for here: its meaning is in the
    // trees (MeaningOf).
    delete ParseObserved(file_name ? file_name : "", options.debug, options.varlist,
                         options.callbacks, &observer, &outcome);
    CBLPARSE_ANALYSIS analysis = observer.Finish();
    analysis.outcome = outcome;
    return analysis;
}
