// doc_examples.h - the examples of docs/script-language.md, as the tests of
// cblparse read them.
//
// In the reference, an example is a fenced block marked `cbl`: the script,
// written as "game.ini" into an empty folder and parsed there with
// `cblparse [ARGS] game.ini`. Its info string may add `args=...` (the rest of
// the line, split at blanks). A block marked `cbl file=NAME` is an extra file
// for the next example. The blocks marked `output` and `errors` that follow an
// example are its expected standard output and standard error (each empty when
// absent; at least one must be there).
//
// No test framework here: the fuzz seeds (fuzz/doc_seeds_main.cpp) are read
// with the same reader.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/temp_dir.h"

namespace tool_test {

struct Example {
    int line = 0;  // of the script block in the document
    std::vector<std::pair<std::string, std::string>> files;
    std::string script;
    std::vector<std::string> args;
    std::optional<std::string> out;
    std::optional<std::string> err;
};

inline std::vector<std::string> SplitBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Reads the examples; every fault of the document is added to `problems`.
inline std::vector<Example> ReadExamples(const std::string& path,
                                         std::vector<std::string>* problems) {
    const auto check = [problems](bool ok, const std::string& what) {
        if (!ok) problems->push_back(what);
    };
    std::ifstream in(path);
    check(bool(in), "cannot read " + path);
    std::vector<Example> examples;
    std::vector<std::pair<std::string, std::string>> pending_files;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) != 0 || line.size() == 3) continue;
        const std::string info = line.substr(3);
        const int start = number;
        std::string body;
        bool closed = false;
        while (std::getline(in, line)) {
            ++number;
            if (line == "```") {
                closed = true;
                break;
            }
            body += line + "\n";
        }
        check(closed, "block at line " + std::to_string(start) + " is not closed");
        const std::vector<std::string> words = SplitBlanks(info);
        if (words.empty()) continue;
        if (words[0] == "cbl") {
            if (words.size() > 1 && words[1].rfind("file=", 0) == 0) {
                pending_files.emplace_back(words[1].substr(5), body);
                continue;
            }
            Example example;
            example.line = start;
            example.script = body;
            example.files = std::move(pending_files);
            pending_files.clear();
            const std::size_t args_at = info.find("args=");
            if (args_at != std::string::npos) example.args = SplitBlanks(info.substr(args_at + 5));
            examples.push_back(std::move(example));
        } else if (words[0] == "output" || words[0] == "errors") {
            check(!examples.empty(),
                  "result block at line " + std::to_string(start) + " has no script");
            if (examples.empty()) continue;
            std::optional<std::string>& slot =
                words[0] == "output" ? examples.back().out : examples.back().err;
            check(!slot.has_value(),
                  "second " + words[0] + " block at line " + std::to_string(start));
            slot = body;
        }
    }
    check(pending_files.empty(), "file blocks without an example at the end");
    return examples;
}

// Writes the example's files and its script ("game.ini") into `folder`.
inline void WriteExample(const Example& example, const test_files::TempDir& folder) {
    for (const auto& [name, text] : example.files) folder.write(name, text);
    folder.write("game.ini", example.script);
}

}  // namespace tool_test
