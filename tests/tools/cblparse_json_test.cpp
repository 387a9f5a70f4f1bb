// End-to-end tests of `cblparse --json`: every known script's document, read
// by a real JSON reader, holds the same tree as the text form and the binary
// form of the same parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/parser_limits.h"

#include "tests/common/temp_dir.h"
#include "tests/tools/json_tree.h"
#include "tests/tools/script_cases.h"
#include "tests/tools/tool_runner.h"

namespace tool_test {
namespace {

// Value for value against the printed form (names, members, every value's
// script text); bit for bit against the binary form that the same run wrote.
TEST(CblparseJson, EveryScriptMatchesItsTextAndBinaryForms) {
    const ScriptCases scripts;
    test_files::TempDir out("cblparse_json_out");
    ASSERT_FALSE(out.path().empty());
    const std::string dump = out.path() + "/tree.bin";
    for (const ScriptCase& c : scripts.all()) {
        SCOPED_TRACE(c.what);
        const ToolRun text = RunTool(ArgsWith(c, {"--print"}), c.folder);
        const ToolRun json = RunTool(ArgsWith(c, {"--json", "-o", dump}), c.folder);
        // The same statuses and messages as the text form.
        EXPECT_EQ(json.status, text.status);
        EXPECT_EQ(json.err, text.err);
        if (text.status != 0) {
            EXPECT_EQ(json.out, "");
            continue;
        }
        if (text.out.empty()) {
            EXPECT_EQ(json.out, "[]\n");
        }
        const JsonTree read = ReadJsonTree(json.out);
        ASSERT_EQ(read.problem, "") << json.out;
        EXPECT_EQ(PrintedForm(read.tree.get()), text.out);
        EXPECT_EQ(BinaryForm(read.tree.get()), ReadFile(dump));
    }
}

// A dump may hold any bytes but NUL in its texts; the document still parses,
// with U+FFFD for each byte that does not decode.
TEST(CblparseJson, UndecodableBytesGiveValidJson) {
    test_files::TempDir folder("cblparse_json_bytes");
    ASSERT_FALSE(folder.path().empty());
    const std::string replacement = "\xEF\xBF\xBD";
    struct Text {
        const char* what;
        std::string bytes;
        std::string expected;  // as UTF-8
    } texts[] = {
        {"a lone byte", "\xFF", replacement},
        {"a cut sequence", "k\xC3", "k" + replacement},
        {"an encoded surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"an overlong form", "\xC0\xAF", replacement + replacement},
        {"good text around a bad byte", "\xC3\xA9\x80\xE2\x9C\x93",
         "\xC3\xA9" + replacement + "\xE2\x9C\x93"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.what);
        // One keyword named by the bytes, with one string value of the same
        // bytes that came from a variable named by them too.
        CBLPARSE_KEYWORD node;
        ASSERT_LT(t.bytes.size(), sizeof node.name);
        t.bytes.copy(node.name, t.bytes.size());
        node.params = new CBLPARSE_STRING(t.bytes.c_str(), t.bytes.c_str());
        folder.write("bytes.bin", BinaryForm(&node));

        const ToolRun run = RunTool({"--read-binary", "--json", "bytes.bin"}, folder.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const JsonTree read = ReadJsonTree(run.out);
        ASSERT_EQ(read.problem, "") << run.out;
        ASSERT_NE(read.tree, nullptr);
        EXPECT_EQ(read.tree->name, t.expected);
        const auto* value = static_cast<const CBLPARSE_STRING*>(read.tree->params);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->value, t.expected);
        EXPECT_EQ(value->name, t.expected);
    }
}

// How deep a document's arrays and objects nest (every one a level; the
// printer writes no bracket inside a string of these scripts).
int NestingOf(const std::string& json) {
    int depth = 0, deepest = 0;
    for (char c : json) {
        if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

// The depth docs/cblparse-json.md states: 2b + 3 levels for keywords inside b
// blocks, one more for a value, two for a vector's; 517 at the block bound.
TEST(CblparseJson, NestingIsTwoLevelsABlockAsDocumented) {
    test_files::TempDir dir("cblparse_json_depth");
    ASSERT_FALSE(dir.path().empty());
    struct Case {
        int blocks;        // around the deepest keyword
        const char* call;  // each keyword
        int levels;        // of the document
    } cases[] = {
        {0, "a()", 3},
        {0, "b(1)", 4},
        {0, "c([1, 2, 3, 4])", 5},
        {2, "a()", 7},
        {kMaxBlockDepth, "c([1, 2, 3, 4])", 2 * kMaxBlockDepth + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        std::string script = "!a()\n!b(i)\n!c(v4)\n";
        for (int i = 0; i < c.blocks; ++i) script += std::string(c.call) + "{";
        script += std::string(c.call) + "\n";
        dir.write("deep.ini", script);
        const ToolRun run = RunTool({"--json", "deep.ini"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(NestingOf(run.out), c.levels);
    }
    EXPECT_EQ(2 * kMaxBlockDepth + 5, 517);
}

TEST(CblparseJson, CommandLine) {
    const std::string fixtures = FIXTURES_DIR;
    struct Usage {
        std::vector<std::string> args;
        std::string complaint;
    } usages[] = {
        {{"--print", "--json", "a.ini"}, "--print and --json exclude each other"},
        {{"--json", "--print", "a.ini"}, "--print and --json exclude each other"},
        {{"--json", "-o", "-", "a.ini"}, "--json and -o - would both write to standard output"},
    };
    for (const Usage& u : usages) {
        SCOPED_TRACE(u.complaint);
        const ToolRun run = RunTool(u.args, fixtures + "/binary");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "cblparse: " + u.complaint + "\nTry 'cblparse --help' for more information.\n");
    }

    const ToolRun help = RunTool({"--help"}, fixtures);
    for (const char* word : {"--json", "--read-binary", "docs/cblparse-json.md", "\"nan\""}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace tool_test
