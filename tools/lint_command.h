// lint_command.h - `cblparse --lint`: every problem of the scripts given, one
// record a problem, for people, editors and CI (docs/linting.md).
//
// Contract:
// - Each FILE is analysed as the game would parse it (AnalyzeScript,
//   cblparse/syntax.h) with the file system mounted and the variables of the
//   command line, so the parse recovers after each error and also reads the
//   includes whose condition does not hold. The parser's log goes nowhere:
//   the records say it all.
// - A record is FILE, a range (printed 1-based, the column in UTF-16 units,
//   as --format counts), a severity and a message. Messages are the parser's
//   own, trailing line break removed. A report from text the game does not
//   read with these settings (under an include whose condition does not
//   hold) is a warning whose message ends in " [untaken]", or in
//   " [untaken error]" when it would stop the parse where it is read. An
//   include whose file cannot be read is the warning "included file 'PATH'
//   cannot be read" on its name; a FILE that cannot be read is the error
//   "cannot read 'FILE'" at 1:1.
// - FILE is named as the parser names it (as given, an include's path from
//   its includer's folder); with --root DIR, a name found under DIR is shown
//   as DIR/NAME, so that it can be opened from where the tool ran.
// - Records come in the order their files were first met (each FILE given,
//   then the files it includes, in parse order), within a file by position;
//   a record identical to one printed already (a file reached from two FILEs)
//   is left out.
// - Text: "FILE:LINE:COL: error|warning: MESSAGE", one a line (a line break
//   inside a name or a message is written \r or \n). With --json: an array of
//   {"file", "line", "column", "end": {"line", "column"}, "severity",
//   "message"}, one a line, "[]" for none, through the tool's JSON strings.
// - Exit status: 2 when a FILE cannot be read, else 1 when a record is an
//   error, else 0; 3 when standard output cannot be written. Every FILE is
//   checked whatever happened to the ones before.
// - The file system is mounted by the caller (cblparse_main.cpp).
#pragma once

#include "tools/cblparse_options.h"

// `options` is not changed: the variables' callbacks only read its table.
int RunLint(Options& options);
