// cblparse_options.h - cblparse's options.
//
// Contract:
// - ParseCommandLine reads argv[1..] into Options, or says that help was asked
//   for, or gives a one-line reason for a usage error. It never exits.
// - Options come in the form "--name VALUE" (two arguments); "--" ends the
//   options; exactly one FILE is required.
// - Variable names are script identifiers (1 to 39 of A-Z, a-z, 0-9, '_'); a
//   float member is one such character. Numbers must be read whole: ints in
//   the signed 32-bit range, floats as strtof reads them (nan and inf too).
// - --print and --json exclude each other, and neither goes with -o -.
// - With --read-binary, FILE is a binary dump read from disk as named; the
//   options that only mean something for a script (--root, --debug and the
//   variables) are usage errors.
// - With --format, the FILEs are scripts read from disk as named and laid out
//   (tools/format_command.h): one FILE, or any number with --write or
//   --check (which exclude each other); --indent N only goes with it, and the
//   options of a parse or a dump do not.
// - With --lint, the FILEs (one or more) are scripts checked with what --root
//   and the variable options give (tools/lint_command.h); --json goes with
//   it, and --format, --read-binary, --debug, --print and -o do not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/variables.h"

struct Options {
    std::string root = ".";
    std::string file;
    bool debug = false;
    bool print = false;  // --print given
    bool json = false;   // --json given
    // --read-binary given: FILE is a binary dump.
    bool read_binary = false;
    // The first option given that only means something for a script.
    std::string script_option;
    bool has_output = false;
    std::string output;  // -o OUT; "-" is standard output
    VariableTable variables;
    // --format given, with its FILEs (`file` is then the first).
    bool format = false;
    bool format_write = false;  // --write
    bool format_check = false;  // --check
    uint32_t indent = 4;        // --indent N
    std::vector<std::string> files;
    // --lint given, with its FILEs in `files` (`file` is then the first).
    bool lint = false;
};

enum class CommandLine { kRun, kHelp, kUsageError };

CommandLine ParseCommandLine(int argc, const char* const* argv, Options* options,
                             std::string* problem);

// The text that --help prints.
const char* HelpText();
