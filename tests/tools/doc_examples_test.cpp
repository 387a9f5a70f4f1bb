// Runs every example of docs/script-language.md through cblparse (see
// tests/tools/doc_examples.h for how the examples are marked). The expected
// exit status is 1 when the errors end the parse ("Parser: cant parse file"),
// else 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/tools/doc_examples.h"
#include "tests/tools/tool_runner.h"

namespace tool_test {
namespace {

TEST(LanguageReference, EveryExampleGivesItsDocumentedResult) {
    std::vector<std::string> problems;
    const std::vector<Example> examples = ReadExamples(LANGUAGE_DOC_PATH, &problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
    // The reference walks through the whole language; far fewer examples
    // would mean that the extraction is broken.
    EXPECT_GE(examples.size(), 20u);
    for (const Example& example : examples) {
        SCOPED_TRACE("example at docs/script-language.md:" + std::to_string(example.line));
        ASSERT_TRUE(example.out || example.err) << "an example needs an output or errors block";
        test_files::TempDir folder("cblparse_doc");
        ASSERT_FALSE(folder.path().empty());
        WriteExample(example, folder);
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
