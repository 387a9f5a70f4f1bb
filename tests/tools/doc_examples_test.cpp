// Runs every example of docs/script-language.md through cblparse.
//
// In the reference, an example is a fenced block marked `cbl`: the script,
// written as "game.ini" into an empty folder and parsed there with
// `cblparse [ARGS] game.ini`. Its info string may add `args=...` (the rest of
// the line, split at blanks). A block marked `cbl file=NAME` is an extra file
// for the next example. The blocks marked `output` and `errors` that follow an
// example are its expected standard output and standard error (each empty when
// absent; at least one must be there). The expected exit status is 1 when the
// errors end the parse ("Parser: cant parse file"), else 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/tools/tool_runner.h"

namespace tool_test {
namespace {

struct Example {
    int line = 0;  // of the script block in the document
    std::vector<std::pair<std::string, std::string>> files;
    std::string script;
    std::vector<std::string> args;
    std::optional<std::string> out;
    std::optional<std::string> err;
};

std::vector<std::string> SplitBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Reads the examples; a malformed document is a test failure.
std::vector<Example> ReadExamples(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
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
        EXPECT_TRUE(closed) << "block at line " << start << " is not closed";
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
            EXPECT_FALSE(examples.empty()) << "result block at line " << start << " has no script";
            if (examples.empty()) continue;
            std::optional<std::string>& slot =
                words[0] == "output" ? examples.back().out : examples.back().err;
            EXPECT_FALSE(slot.has_value()) << "second " << words[0] << " block at line " << start;
            slot = body;
        }
    }
    EXPECT_TRUE(pending_files.empty()) << "file blocks without an example at the end";
    return examples;
}

TEST(LanguageReference, EveryExampleGivesItsDocumentedResult) {
    const std::vector<Example> examples = ReadExamples(LANGUAGE_DOC_PATH);
    // The reference walks through the whole language; far fewer examples
    // would mean that the extraction is broken.
    EXPECT_GE(examples.size(), 20u);
    for (const Example& example : examples) {
        SCOPED_TRACE("example at docs/script-language.md:" + std::to_string(example.line));
        ASSERT_TRUE(example.out || example.err) << "an example needs an output or errors block";
        test_files::TempDir folder("cblparse_doc");
        ASSERT_FALSE(folder.path().empty());
        for (const auto& [name, text] : example.files) folder.write(name, text);
        folder.write("game.ini", example.script);
        std::vector<std::string> args = example.args;
        args.push_back("game.ini");
        const ToolRun run = RunTool(args, folder.path());
        const std::string err = example.err.value_or("");
        const int status = err.find("Parser: cant parse file") != std::string::npos ? 1 : 0;
        EXPECT_EQ(run.status, status);
        EXPECT_EQ(run.out, example.out.value_or(""));
        EXPECT_EQ(run.err, err);
    }
}

}  // namespace
}  // namespace tool_test
