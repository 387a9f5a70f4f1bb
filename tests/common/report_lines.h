// report_lines.h - the log lines the script parser writes when a parse goes
// wrong, built from their parts so that a test states only what it expects.
//
// Contract:
// - Report(message, file, line, excerpt): one error report as the parser
//   writes it on 'ERRR', both lines with their line feeds:
//     [CBLParse] <message>: in file '<file>' in line <line>
//     <excerpt>
//   `file` as the parser names it (as written in the include, or the path it
//   was opened under); `excerpt` the source line, cut as the parser cuts it.
// - CantParse(file): the entry point's closing line of a failed parse.
// Concatenate them in the order the log should hold them and compare the
// whole log. (tests/parser/diagnostics_test.cpp spells one report out in
// full, which keeps this builder honest.)
#pragma once

#include <string>

namespace report_lines {

inline std::string Report(const std::string& message, const std::string& file, int line,
                          const std::string& excerpt) {
    return "[CBLParse] " + message + ": in file '" + file + "' in line " + std::to_string(line) +
           "\n" + excerpt + "\n";
}

inline std::string CantParse(const std::string& file) {
    return "Parser: cant parse file '" + file + "'\n";
}

}  // namespace report_lines
