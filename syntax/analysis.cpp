// analysis.cpp - AnalyzeScript: one observed parse, gathered into trees and
// records.
#include "cblparse/syntax.h"
#include "parser/observed_parse.h"
#include "syntax/tree_builder.h"

CBLPARSE_ANALYSIS AnalyzeScript(const char* file_name, const CBLPARSE_ANALYSIS_OPTIONS& options) {
    CBLPARSE_SYNTAX_OBSERVER observer(false);
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    // The game's tree is not what a tool asks for here (its meaning is in the
    // trees: MeaningOf), so the parse does not keep it.
    CBLPARSE_PARSE_OPTIONS parse;
    parse.debug = options.debug;
    parse.varlist = options.varlist;
    parse.callbacks = options.callbacks;
    parse.overlay = options.overlay;
    delete ParseObserved(file_name ? file_name : "", parse, &observer, &outcome);
    CBLPARSE_ANALYSIS analysis = observer.Finish();
    analysis.outcome = outcome;
    return analysis;
}
