// cblparse --lint end to end: a table of script folders, each checked as
// lines and as JSON (read back by Python and held against the lines), the
// CI problem matcher applied to the very same output, and the command lines
// refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/tools/tool_runner.h"

namespace tool_test {
namespace {

// Runs `cblparse --lint` on small script folders and holds its output, as lines and as JSON,
// against exact expected text. A table drives the main test: each entry's files go into a new
// temporary folder, the tool runs once per output form, and a Python script then reads the JSON
// back and applies the problem matcher to the lines. This type carries that script's result; its
// status stays -1 when the script could not be started, so a check for 0 fails. Separate tests fix
// the JSON layout with its token ranges, and the refused command lines.
struct PythonRun {
    int status = -1;
    std::string out;
};

// tests/tools/lint_records.py with `args`; its standard output and status.
PythonRun LintRecords(const std::vector<std::string>& args) {
    // The command goes through a shell, so each argument is wrapped in single quotes to stay one
    // word even with spaces in it. The arguments themselves must not contain a single quote.
    std::string command = "python3 '" + std::string(LINT_RECORDS_SCRIPT) + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    PythonRun run;
    // Flushes every output stream of this process first, so that test output still in a buffer
    // appears before anything the child prints to the terminal.
    std::fflush(nullptr);
    // Mode "r" captures standard output only; the script's error messages go to this process's own
    // standard error.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        run.out = std::string("cannot run python3: ") + std::strerror(errno);
        return run;
    }
    char buffer[4096];
    // fread gives a short count at the end of the stream and then 0, which ends the loop.
    // Appending by count keeps whatever bytes were read, with no need for a terminator.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, n);
    }
    // pclose returns a wait status, not the plain exit code: on Linux an exit code of 1 arrives as
    // 256. Comparing with 0 is still right for success.
    run.status = pclose(pipe);
    return run;
}

struct Case {
    const char* what;
    // Pairs of path, relative to the temporary folder, and text.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;  // after --lint
    // An empty text means a run without problems, for which the JSON form must be an empty array.
    const char* lines;              // the text form, whole
    // Expected of both output forms: 1 when at least one line is an error, 0 when there are only
    // warnings or nothing.
    int status;
};

// Must stand before the table, which copies it while being initialized; globals of one source file
// are initialized in order of definition. The emoji takes columns 10 and 11 and the accented
// letter 12, so the `1` is at column 15, where counting bytes would give 21.
const std::string kMarkedEmoji = "\xEF\xBB\xBF!s(s) s(\"\xF0\x9F\x98\x80\xC3\xA9\" 1)\n";

const Case kCases[] = {
    {"several errors in one file: the parse recovers after each",
     {{"game.ini", "!Music(f)\nMusik(0.5)\nMusic(0.8);\nMusic(1, 2)\n!n(i)\nn(1.5)\n"}},
     {"game.ini"},
     "game.ini:2:1: error: unknown keyword musik\n"
     "game.ini:3:11: warning: unexpected semicolon\n"
     "game.ini:4:8: error: closing bracket expected\n"
     "game.ini:6:3: error: invalid termination of integer\n",
     1},
    {"down an include chain, each report in its own file: a path from the includer's folder, "
     "a bare name from the root",
     {{"game.ini", "!K(i)\n!include(\"sub/mid.ini\")\nK(1)\n"},
      {"sub/mid.ini", "!include(\"deep/low.ini\")\n!include(\"shared.ini\")\nK(2)\n"},
      {"sub/deep/low.ini", "K(x)\nK(3\n"},
      {"shared.ini", "K(y)\n"}},
     {"game.ini"},
     "sub/deep/low.ini:1:3: warning: WARNING unknown const name 'x'\n"
     "sub/deep/low.ini:3:1: error: closing bracket expected\n"
     "shared.ini:1:3: warning: WARNING unknown const name 'y'\n",
     1},
    {"an untaken include: its reports are marked warnings, the exit status is the game's",
     {{"game.ini",
       "!Shadows(i)\n$quality(i, 2)\n!include_if_int(quality < 2, \"low.ini\")\nShadows(1)\n"},
      {"low.ini", "Shadows(x y)\n!include(\"gone.ini\")\n"}},
     {"game.ini"},
     "low.ini:1:9: warning: WARNING unknown const name 'x' [untaken]\n"
     "low.ini:1:11: warning: closing bracket expected [untaken error]\n"
     "low.ini:2:10: warning: included file 'gone.ini' cannot be read [untaken]\n",
     0},
    {"a variable option takes the include: its errors count",
     {{"game.ini", "!include_if_int(%q > 0, \"hi.ini\")\n"}, {"hi.ini", "!hi(i)\nhi(1 2)\n"}},
     {"--int", "q=1", "game.ini"},
     "hi.ini:2:6: error: closing bracket expected\n",
     1},
    {"a variable option leaves the include untaken",
     {{"game.ini", "!include_if_int(%q > 0, \"hi.ini\")\n"}, {"hi.ini", "!hi(i)\nhi(1 2)\n"}},
     {"--int", "q=0", "game.ini"},
     "hi.ini:2:6: warning: closing bracket expected [untaken error]\n",
     0},
    {"no variable options: a variable is an error (its message's line break dropped)",
     {{"game.ini", "!lvl(i)\nlvl(%q)\n"}},
     {"game.ini"},
     "game.ini:2:6: error: variable callback not specified: unable to read 'q' variable!\n",
     1},
    {"includes that read nothing: warnings on their names, the path as looked up",
     {{"game.ini", "!include(\"gone.ini\")\n!include(\"sub/gone.ini\")\n"}},
     {"game.ini"},
     "game.ini:1:10: warning: included file 'gone.ini' cannot be read\n"
     "game.ini:2:10: warning: included file 'sub/gone.ini' cannot be read\n",
     0},
    {"warnings only: exit status 0",
     {{"game.ini", "!vol(f)\nvol(loudnes);\n"}},
     {"game.ini"},
     "game.ini:2:5: warning: WARNING unknown const name 'loudnes'\n"
     "game.ini:2:13: warning: unexpected semicolon\n",
     0},
    {"no problem: nothing printed", {{"game.ini", "!a(i)\na(1)\n"}}, {"game.ini"}, "", 0},
    {"several FILEs: in the order given, a shared include's report once, two spellings of a "
     "file one name",
     {{"a.ini", "!K(i)\n!include(\"common.ini\")\nK(a)\n"},
      {"b.ini", "!K(i)\nK(b)\n!include(\"common.ini\")\n"},
      {"common.ini", "K(c)\n"}},
     {"b.ini", "a.ini", "./common.ini"},
     "b.ini:2:3: warning: WARNING unknown const name 'b'\n"
     "common.ini:1:1: error: unknown keyword k\n"
     "common.ini:1:3: warning: WARNING unknown const name 'c'\n"
     "a.ini:3:3: warning: WARNING unknown const name 'a'\n",
     1},
    {"FILEs that cannot be read (none, a folder): error lines, the others still checked",
     {{"ok.ini", "!vol(f)\nvol(loudnes)\n"}, {"sub/x.ini", ""}},
     {"nope.ini", "ok.ini", "sub", "nope.ini"},
     "nope.ini:1:1: error: cannot read 'nope.ini'\n"
     "ok.ini:2:5: warning: WARNING unknown const name 'loudnes'\n"
     "sub:1:1: error: cannot read 'sub'\n",
     1},
    {"--root DIR: names shown as found from where the tool ran",
     {{"data/game.ini", "!K(i)\nK(z)\n!include(\"parts/p.ini\")\n!include(\"gone.ini\")\n"},
      {"data/parts/p.ini", "K(1\n"}},
     {"--root", "data", "game.ini"},
     "data/game.ini:2:3: warning: WARNING unknown const name 'z'\n"
     "data/game.ini:4:10: warning: included file 'gone.ini' cannot be read\n"
     "data/parts/p.ini:2:1: error: closing bracket expected\n",
     1},
    {"columns in UTF-16 units: an emoji counts two, the byte-order mark none",
     {{"e.ini", kMarkedEmoji}},
     {"e.ini"},
     "e.ini:1:15: error: closing bracket expected\n",
     1},
    {"a line break in an include's name is written as an escape",
     {{"game.ini", "!include(\"a\\nb.ini\")\n"}},
     {"game.ini"},
     "game.ini:1:10: warning: included file 'a\\r\\nb.ini' cannot be read\n",
     0},
};

TEST(CblparseLint, ListsEveryProblemAsLinesAndAsJson) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, because a file left by an earlier one could be found by an
        // include and change the reports.
        test_files::TempDir dir("cblparse_lint");
        ASSERT_FALSE(dir.path().empty());
        // An empty result from write counts as failure. ASSERT leaves the whole test, so the
        // remaining cases do not run after it.
        for (const auto& [name, text] : c.files) ASSERT_FALSE(dir.write(name, text).empty());
        std::vector<std::string> args = {"--lint"};
        args.insert(args.end(), c.args.begin(), c.args.end());

        const ToolRun lines = RunTool(args, dir.path());
        EXPECT_EQ(lines.status, c.status);
        EXPECT_EQ(lines.out, c.lines);
        EXPECT_EQ(lines.err, "");

        // Goes in right behind --lint, ahead of the case's own arguments, so that pairs such as
        // `--int q=1` are not split.
        args.insert(args.begin() + 1, "--json");
        const ToolRun json = RunTool(args, dir.path());
        EXPECT_EQ(json.status, c.status);
        EXPECT_EQ(json.err, "");
        if (std::string(c.lines).empty()) {
            EXPECT_EQ(json.out, "[]\n");
        }
        // Read back, the records are the lines; and the problem matcher of
        // docs/linting.md reads each line as its record.
        const std::string json_path = dir.write("lint.json", json.out);
        // Both outputs are saved only after the two tool runs, so these extra files cannot
        // influence what was checked.
        const std::string text_path = dir.write("lint.txt", lines.out);
        const PythonRun read_back = LintRecords({json_path, PROBLEM_MATCHER_PATH, text_path});
        EXPECT_EQ(read_back.status, 0) << json.out;
        // The script prints the JSON records in the line form, so one expected text serves both
        // outputs.
        EXPECT_EQ(read_back.out, c.lines) << json.out;
    }
}

// The end column is one past the token: `musik` fills columns 1 to 5 and ends at 6, and
// `"gone.ini"` with its quotes fills 10 to 19 and ends at 20. The whole document is compared,
// which also fixes the order of members and the spacing.
TEST(CblparseLint, TheJsonRangeIsTheReportsToken) {
    test_files::TempDir dir("cblparse_lint");
    ASSERT_FALSE(dir.path().empty());
    dir.write("game.ini", "!Music(f)\nMusik(0.5)\n!include(\"gone.ini\")\n");
    const ToolRun run = RunTool({"--lint", "--json", "game.ini"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "[\n"
              "  {\"file\": \"game.ini\", \"line\": 2, \"column\": 1, \"end\": {\"line\": 2, "
              "\"column\": 6}, \"severity\": \"error\", \"message\": \"unknown keyword musik\"},\n"
              "  {\"file\": \"game.ini\", \"line\": 3, \"column\": 10, \"end\": {\"line\": 3, "
              "\"column\": 20}, \"severity\": \"warning\", \"message\": \"included file "
              "'gone.ini' cannot be read\"}\n"
              "]\n");
}

TEST(CblparseLint, CommandLinesRefused) {
    struct Refusal {
        std::vector<std::string> args;
        const char* complaint;
    } const refusals[] = {
        {{"--lint"}, "no FILE given"},
        {{"--lint", "--print", "a.ini"}, "--print does not apply to --lint"},
        {{"--lint", "-o", "out.bin", "a.ini"}, "-o does not apply to --lint"},
        {{"--debug", "--lint", "a.ini"}, "--debug does not apply to --lint"},
        {{"--lint", "--read-binary", "a.ini"}, "--read-binary does not apply to --lint"},
        {{"--format", "--lint", "a.ini"}, "--lint does not apply to --format"},
        {{"--lint", "--check", "a.ini"}, "--check only goes with --format"},
        {{"--lint", "--int", "q", "a.ini"}, "--int expects NAME=VALUE, not 'q'"},
    };
    test_files::TempDir dir("cblparse_lint");
    ASSERT_FALSE(dir.path().empty());
    // This script has an unclosed call, so linting it would print a report. The empty output
    // expected below shows that the refusal comes first.
    dir.write("a.ini", "a(\n");
    for (const Refusal& r : refusals) {
        const ToolRun run = RunTool(r.args, dir.path());
        EXPECT_EQ(run.status, 2) << r.complaint;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "cblparse: " + std::string(r.complaint) +
                               "\nTry 'cblparse --help' for more information.\n");
    }
    const ToolRun no_root = RunTool({"--lint", "--root", "nowhere", "a.ini"}, dir.path());
    EXPECT_EQ(no_root.status, 2);
    EXPECT_EQ(no_root.out, "");
    // A root that does not exist gives status 2 like the refusals above, but its message has no
    // hint about --help.
    EXPECT_EQ(no_root.err, "cblparse: --root 'nowhere' is not a folder\n");
    // Checked after all the runs: the refused `-o out.bin` must not have created its file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.bin"));
}

}  // namespace
}  // namespace tool_test
