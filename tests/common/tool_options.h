// tool_options.h - a cblparse command line read in process, as the tool reads
// it, for tests that parse a case themselves rather than run the tool.
//
// Contract:
// - ToolOptions::Read(args) reads `args` (what follows the program's name)
//   with the tool's own option reader (tools/cblparse_options.cpp, which the
//   test links with tools/variables.cpp) and answers as it does; on a usage
//   error `problem` says why.
// - varlist() and callbacks() hand the variables given to a parse: none at
//   all without variable options, as the tool does. The varlist points into
//   the object, so it is taken afresh from wherever the object is.
#pragma once

#include <string>
#include <vector>

#include "cblparse/cblparse.h"
#include "tools/cblparse_options.h"
#include "tools/variables.h"

namespace tool_options {

struct ToolOptions {
    Options options;
    std::string problem;

    CommandLine Read(const std::vector<std::string>& args) {
        std::vector<const char*> argv = {"cblparse"};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        return ParseCommandLine(int(argv.size()), argv.data(), &options, &problem);
    }
    void* varlist() { return options.variables.empty() ? nullptr : &options.variables; }
    CBLPARSE_CALLBACKS callbacks() const {
        return options.variables.empty() ? CBLPARSE_CALLBACKS{} : VariableCallbacks();
    }
};

}  // namespace tool_options
