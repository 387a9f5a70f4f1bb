// script_check.h - runs the parser over a script as the game would, on the
// open documents' unsaved text, and gathers every report with its place in
// each file down the include chain.
//
// Contract:
// - SyncMemorySet puts every file the workspace holds into the file system's
//   in-memory set under its key (with a UTF-8 mark, so that every platform
//   decodes it alike), replacing only what changed. The parser then reads
//   open documents and disk files alike from there, through its own include
//   path and bounds.
// - CheckScript parses `key` with the settings' variables (none given: no
//   callbacks, as cblparse without variable options). Each report is the
//   chain of places from the parsed file down to the file where it arose,
//   each place a range on the token the report is about (zero width where the
//   text ended) in 0-based lines and UTF-16 columns.
// - A report is a warning when the parse went on after it: the parse
//   succeeded, or its message is one the parser only warns with.
#pragma once

#include <string>
#include <vector>

#include "tools/lsp/position_index.h"
#include "tools/lsp/workspace.h"

struct ReportPlace {
    std::string key;
    TextPosition begin;
    TextPosition end;
};

struct Report {
    std::string message;
    bool warning = false;
    std::vector<ReportPlace> chain;
};

struct CheckResult {
    bool failed = false;
    std::vector<Report> reports;
};

void SyncMemorySet(Workspace& workspace);
CheckResult CheckScript(const std::string& key, const Settings& settings);

// Sends the parser's log pieces nowhere: the reports reach the editor instead.
void SilenceParserLog();
