// doc_seeds_main.cpp - writes the examples of the language reference as
// inputs of the parse target, read with the reader the doc-example tests use:
// each example's script, then every extra file it names after a line
// "@@@ NAME" (the form parse_fuzz.cpp splits).
//
// Usage: fuzz_doc_seeds DOC OUT_PREFIX   writes OUT_PREFIX1, OUT_PREFIX2, ...
// Exit status 1 when the document is malformed or a seed cannot be written.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/doc_examples.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_doc_seeds DOC OUT_PREFIX\n");
        return 2;
    }
    std::vector<std::string> problems;
    const std::vector<tool_test::Example> examples = tool_test::ReadExamples(argv[1], &problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s: %s\n", argv[1], problem.c_str());
    int count = 0;
    for (const tool_test::Example& example : examples) {
        const std::string name = argv[2] + std::to_string(++count);
        std::ofstream out(name, std::ios::binary);
        out << example.script;
        for (const auto& [file, text] : example.files) out << "\n@@@ " << file << "\n" << text;
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return problems.empty() ? 0 : 1;
}
