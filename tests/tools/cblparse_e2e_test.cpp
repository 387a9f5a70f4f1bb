// End-to-end tests of the cblparse tool: the built executable on the fixture
// trees under fixtures/ and on the sample scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cblparse/cblparse.h"
#include "tests/common/report_lines.h"
#include "tests/common/temp_dir.h"
#include "tests/tools/tool_runner.h"
#include "tools/tree_printer.h"

namespace tool_test {
namespace {

// FIXTURES_DIR comes from the build. Folders are appended after a "/", so it needs no trailing
// separator. This string and kBasicTree are built during static initialisation, before main starts
// the tests that read them.
const std::string kFixtures = FIXTURES_DIR;

using report_lines::CantParse;
using report_lines::Report;

// One run of the tool with its full expected result. Both output streams are compared as whole
// strings, so an extra warning or a changed order of reports fails the case.
struct Case {
    const char* what;
    std::string folder;  // under fixtures/
    std::vector<std::string> args;
    // The tests here expect 0 for a printed or written tree (warnings included), 1 for a failed
    // parse, 2 for a usage error or unreadable input, and 3 when the output cannot be opened or
    // written.
    int status;
    std::string out;
    std::string err;
};

// Runs the tool with the case's folder as the place where relative names resolve: "main.ini" with
// folder "basic" means fixtures/basic/main.ini. The checks are EXPECT, not ASSERT, so a wrong
// status still shows the two outputs that explain it.
void Check(const Case& c) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool(c.args, kFixtures + "/" + c.folder);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
}

// Children are indented two spaces per level, so node 3 sits under node 2, under node 1. Floats
// print with a decimal point even when whole, and -0.0 keeps its sign. The last line shows escapes
// as the tool prints them: the C++ literal doubles its backslashes, so \\t here is a printed
// backslash and t, not a tab.
const std::string kBasicTree =
    "value(10, 10, 0.5, \"from sub\")\n"
    "vectors([1.0, 2.0, 3.0], [0.25, -0.5, 0.0, 1.0])\n"
    "node(1, 0.0, \"outer\")\n"
    "  node(2, 1.5, \"inner\")\n"
    "    node(3, -0.0, \"deepest\")\n"
    "  node(4, 2.0, \"leaf\")\n"
    "  node(5, 0.125, \"from sub\")\n"
    "text(\"quote \\\" backslash \\\\ tab\\tnewline\\n end\")\n";

// The first five cases reach one tree by different option spellings, so they share kBasicTree.
// With --debug the include trace goes to standard error and standard output stays the same, so the
// printed tree can still be piped. The semicolon case shows that a warning changes neither the
// status nor the tree.
TEST(CblparseTool, ParsesAndPrints) {
    const Case cases[] = {
        {"default print", "basic", {"main.ini"}, 0, kBasicTree, ""},
        {"--print given", "basic", {"--print", "main.ini"}, 0, kBasicTree, ""},
        {"--root", ".", {"--root", "basic", "main.ini"}, 0, kBasicTree, ""},
        {"--root with a trailing separator",
         ".",
         {"--root", "basic/", "main.ini"},
         0,
         kBasicTree,
         ""},
        {"-- ends the options", "basic", {"--", "main.ini"}, 0, kBasicTree, ""},
        {"--debug traces includes as written",
         "basic",
         {"--debug", "main.ini"},
         0,
         kBasicTree,
         "[parser debug] including file: decl/keywords.ini\n"
         "[parser debug] including file: sub/consts.ini\n"
         "[parser debug] including file: sub/leaf.ini\n"
         "[parser debug] including file: deeper/more.ini\n"},
        {"an empty tree prints nothing", "empty", {"decl_only.ini"}, 0, "", ""},
        {"a warning leaves the tree",
         "errors",
         {"semicolon.ini"},
         0,
         "k(1)\nk(2)\n",
         Report("unexpected semicolon", "semicolon.ini", 2, "k(1);")},
    };
    for (const Case& c : cases) Check(c);
}

// A fatal error leaves standard output empty, so no partial tree is printed. For an error in an
// included file the including file's report comes first, at its !include line, then the included
// file's own, then one closing line for the top file. The variable cases differ by what was given:
// with no variable option the callback itself is missing, while an unrelated --int other=1 moves
// the failure on to the lookup of 'level'.
TEST(CblparseTool, FatalErrorsExitOneWithTheReports) {
    const Case cases[] = {
        {"error in an included file",
         "errors",
         {"nested_error.ini"},
         1,
         "",
         Report("unknown keyword nope", "nested_error.ini", 3, "!include(\"inc/broken.ini\")") +
             Report("unknown keyword nope", "./inc/broken.ini", 2, "nope(3)") +
             CantParse("nested_error.ini")},
        {"a variable without variable options",
         "errors",
         {"variable.ini"},
         1,
         "",
         Report("variable callback not specified: unable to read 'level' variable!\n",
                "variable.ini", 2, "k(%level)") +
             CantParse("variable.ini")},
        {"an int variable that is not given",
         "errors",
         {"--int other=1", "variable.ini"},
         2,  // "--int other=1" is one argument: a usage error, see below
         "",
         "cblparse: unknown option '--int other=1'\n"
         "Try 'cblparse --help' for more information.\n"},
        {"an int variable that is not given",
         "errors",
         {"--int", "other=1", "variable.ini"},
         1,
         "",
         Report("int variable 'level' not found!\n", "variable.ini", 2, "k(%level)") +
             CantParse("variable.ini")},
    };
    for (const Case& c : cases) Check(c);
}

TEST(CblparseTool, IncludeCycleEndsAtTheDepthLimit) {
    const ToolRun run = RunTool({"self.ini"}, kFixtures + "/errors");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // One report per parser level (the top file and 64 includes), then the line.
    std::string expected;
    for (int i = 0; i <= 64; ++i) {
        expected +=
            Report("include depth limit (64) exceeded", "self.ini", 1, "!include(\"self.ini\")");
    }
    // The closing line appears once, for the file named on the command line, however deep the
    // failure was.
    EXPECT_EQ(run.err, expected + CantParse("self.ini"));
}

// A float that has no answer is a warning: it reads 0.0 and the run still exits 0, whereas the
// unanswered int in the fatal cases stops the parse. Giving a.x=1 does not answer a plain %a, and
// a vec3 named b does not answer %b.x. The report names the variable without its member, so a
// failed %b.x is reported as 'b'. The value 1e39 is beyond the float range and becomes inf.
TEST(CblparseTool, VariablesAnswerOnlyForTheirTypeAndMember) {
    // pos is given both whole and by member to test precedence: %pos.y takes the exact pos.y=2.5,
    // while %pos.x and %pos fall back to pos=1.5.
    const std::vector<std::string> all = {"--int",    "n=-7",
                                          "--float",  "pos=1.5",
                                          "--float",  "pos.y=2.5",
                                          "--vec3",   "dir=1,0,0",
                                          "--vec4",   "colour=1,0.5,0.25,1",
                                          "--string", "who=Ada \"the\" Countess",
                                          "vars.ini"};
    // A value that came from a variable is followed by its reference in a comment. The comment is
    // script syntax too, so the line can still be parsed.
    const std::string values =
        "v(-7 /* %n */, 1.5 /* %pos.x */, 2.5 /* %pos.y */, 1.5 /* %pos */, "
        "[1.0, 0.0, 0.0] /* %dir */, [1.0, 0.5, 0.25, 1.0] /* %colour */, "
        "\"Ada \\\"the\\\" Countess\" /* %who */)\n";
    Check({"all given", "variables", all, 0, values, ""});

    // Floats: NAME answers for every member, NAME.M only for M; what is not
    // given reads 0 after the parser's warning, with the output untouched.
    Check({"float members",
           "variables",
           {"--float", "a.x=1", "--float", "b.x=2", "--float", "c=3", "--float", "c.q=4",
            "floats.ini"},
           0,
           "f(0.0 /* %a */, 2.0 /* %b.x */, 3.0 /* %c */)\n",
           Report("float variable 'a' not found!\n", "floats.ini", 2, "f(%a, %b.x, %c)")});

    // Floats without a literal form print as words.
    Check({"nan and infinities",
           "variables",
           {"--float", "a=nan", "--float", "b=-inf", "--float", "c=1e39", "floats.ini"},
           0,
           "f(nan /* %a */, -inf /* %b.x */, inf /* %c */)\n",
           ""});

    // Names are compared exactly: a given name of another case or another type
    // does not answer.
    Check({"names by type and case",
           "variables",
           {"--int", "A=1", "--vec3", "b=1,2,3", "--float", "C=5", "floats.ini"},
           0,
           "f(0.0 /* %a */, 0.0 /* %b.x */, 0.0 /* %c */)\n",
           Report("float variable 'a' not found!\n", "floats.ini", 2, "f(%a, %b.x, %c)") +
               Report("float variable 'b' not found!\n", "floats.ini", 2, "f(%a, %b.x, %c)") +
               Report("float variable 'c' not found!\n", "floats.ini", 2, "f(%a, %b.x, %c)")});
}

// Several values sit just past a limit: 2147483648 is one more than the largest 32-bit int, and
// 256 characters is one more than a string value may hold. '9-lives' fails for its hyphen, not its
// leading digit, since digits are in the accepted set. Vectors need exactly their number of
// components, none of them empty.
TEST(CblparseTool, UsageErrorsExitTwo) {
    struct Usage {
        std::vector<std::string> args;
        // The message without its "cblparse: " prefix and line end, which the loop adds.
        std::string complaint;
    } cases[] = {
        {{}, "no FILE given"},
        {{"a.ini", "b.ini"}, "more than one FILE given"},
        {{"--frobnicate", "a.ini"}, "unknown option '--frobnicate'"},
        {{"a.ini", "--root"}, "--root needs an argument"},
        {{"-o"}, "-o needs an argument"},
        {{"-o", "", "a.ini"}, "-o needs a file name or '-'"},
        {{"--int", "n", "a.ini"}, "--int expects NAME=VALUE, not 'n'"},
        {{"--int", "n=abc", "a.ini"}, "--int: 'abc' is not a valid value"},
        {{"--int", "n=2147483648", "a.ini"}, "--int: '2147483648' is not a valid value"},
        {{"--int", "n=", "a.ini"}, "--int: '' is not a valid value"},
        {{"--int", "9-lives=1", "a.ini"},
         "--int: '9-lives' is not a variable name (1 to 39 of A-Z, a-z, 0-9, _)"},
        {{"--int", "=1", "a.ini"},
         "--int: '' is not a variable name (1 to 39 of A-Z, a-z, 0-9, _)"},
        {{"--float", "p.xy=1", "a.ini"}, "--float member must be one letter, digit or '_': 'p.xy'"},
        {{"--float", "p=1e", "a.ini"}, "--float: '1e' is not a valid value"},
        {{"--vec3", "v=1,2", "a.ini"}, "--vec3: '1,2' is not a valid value"},
        {{"--vec3", "v=1,2,3,4", "a.ini"}, "--vec3: '1,2,3,4' is not a valid value"},
        {{"--vec4", "v=1,2,,4", "a.ini"}, "--vec4: '1,2,,4' is not a valid value"},
        {{"--string", "s=" + std::string(256, 'x'), "a.ini"},
         "--string value longer than 255 bytes"},
        {{"--print", "-o", "-", "a.ini"}, "--print and -o - would both write to standard output"},
        {{"--root", "no/such/folder", "a.ini"}, "--root 'no/such/folder' is not a folder"},
    };
    for (const Usage& c : cases) {
        SCOPED_TRACE(c.complaint);
        const ToolRun run = RunTool(c.args, kFixtures);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // A bad --root folder also exits 2 but gets no hint to try --help. The case is told apart
        // by its message text, so a new complaint containing "is not a folder" would be expected
        // without the hint as well.
        const bool is_usage = c.complaint.find("is not a folder") == std::string::npos;
        EXPECT_EQ(run.err, "cblparse: " + c.complaint + "\n" +
                               (is_usage ? "Try 'cblparse --help' for more information.\n" : ""));
    }
}

// An unreadable input shares status 2 with usage errors but has no --help hint.
TEST(CblparseTool, UnreadableFileExitsTwo) {
    ToolRun run = RunTool({"no_such.ini"}, kFixtures);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "cblparse: cannot read 'no_such.ini'\n");

    // 300 characters is over the 255 limit on file names. Two messages are expected here, the
    // limit and the tool's own line, so each is searched for instead of comparing the whole
    // stream.
    const std::string long_name(300, 'n');
    run = RunTool({long_name}, kFixtures);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("file name limit (255) exceeded"), std::string::npos);
    EXPECT_NE(run.err.find("cblparse: cannot read '" + long_name + "'\n"), std::string::npos);
}

// Help was asked for, so it goes to standard output with status 0. Only key phrases are searched
// for, which leaves the wording and layout free to change; a new option needs its phrase added
// here.
TEST(CblparseTool, HelpDescribesEveryOption) {
    const ToolRun run = RunTool({"--help"}, kFixtures);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* word :
         {"Usage: cblparse", "--root DIR", "--int NAME=V", "--float NAME=V", "--float NAME.M=V",
          "--vec3 NAME=X,Y,Z", "--vec4 NAME=X,Y,Z,W", "--string NAME=TEXT", "--debug", "-o OUT",
          "--print", "Exit status", "empty tree", "Parser: cant parse file"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

// ---- binary output ----

class CblparseBinary : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body. Without it, an empty folder
    // name would turn out_dir_ + "/tree.bin" into a path at the file system's root.
    void SetUp() override { ASSERT_FALSE(out_dir_.empty()); }
    test_files::TempDir temp_{"cblparse_out"};
    // Must stay declared after temp_: members are initialised in declaration order, and this one
    // is bound through temp_.
    const std::string& out_dir_ = temp_.path();
};

TEST_F(CblparseBinary, StandardOutputHoldsTheExactBytes) {
    const ToolRun run = RunTool({"-o", "-", "a.ini"}, kFixtures + "/binary");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The length is passed because the bytes contain zeros: built from the pointer alone, the
    // string would end after \x10. The count is 4 + 4 + 1 + 4 = 13.
    EXPECT_EQ(run.out, std::string("\x10\0\0\0\x01\0\0\0a\xFF\xFF\xFF\xFF", 13));
}

// A single run both writes and prints, so the file and the text come from the same parse. Both
// fixtures write to the same path, so the second pass also replaces an existing file.
TEST_F(CblparseBinary, FileOutputReadsBackToThePrintedTree) {
    const std::string out = out_dir_ + "/tree.bin";
    for (const char* fixture : {"binary/tree.ini", "basic/main.ini"}) {
        SCOPED_TRACE(fixture);
        const std::filesystem::path path = kFixtures + "/" + fixture;
        const ToolRun run =
            RunTool({"-o", out, "--print", path.filename().string()}, path.parent_path().string());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string bytes = ReadFile(out);
        BinaryReadResult read =
            ReadBinary(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        // Fatal, because the steps below print and delete read.list.
        ASSERT_TRUE(read.ok) << read.error;
        // What was written is what was printed, node for node.
        FILE* printed = std::tmpfile();
        ASSERT_NE(printed, nullptr);
        // The tree read back goes through the printer declared in tools/tree_printer.h, so any
        // value or nesting lost in the binary form shows up as a text difference.
        PrintTree(read.list, printed);
        EXPECT_EQ(ReadAll(printed), run.out);
        std::fclose(printed);
        // The list belongs to the caller once it has been read, so it is freed on each pass.
        delete read.list;
    }
}

TEST_F(CblparseBinary, EmptyTreeWritesAnEmptyFile) {
    // The file starts with "stale" so that a run that never touched it would be noticed: an empty
    // tree has to truncate the old content.
    const std::string out = temp_.write("empty.bin", "stale");
    ASSERT_FALSE(out.empty());
    const ToolRun run = RunTool({"-o", out, "decl_only.ini"}, kFixtures + "/empty");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // Checked separately, so the test does not depend on what ReadFile gives for a missing file.
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(ReadFile(out), "");
}

// Covers both starting states: an existing output keeps its old bytes, and an output that did not
// exist is not created.
TEST_F(CblparseBinary, FailedParseLeavesOutAlone) {
    const std::string out = temp_.write("kept.bin", "old");
    ASSERT_FALSE(out.empty());
    const ToolRun run = RunTool({"-o", out, "nested_error.ini"}, kFixtures + "/errors");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(out), "old");
    const std::string none = out_dir_ + "/never.bin";
    EXPECT_EQ(RunTool({"-o", none, "nested_error.ini"}, kFixtures + "/errors").status, 1);
    EXPECT_FALSE(std::filesystem::exists(none));
}

// A write that fails half-way (here: the file-size limit, as a full disk
// would) leaves the file that was there before whole, and no temporary file.
TEST_F(CblparseBinary, AFailedWriteLeavesTheOldFileWhole) {
    std::string script = "!k(i)\n";
    for (int i = 0; i < 2000; ++i) script += "k(" + std::to_string(i) + ")\n";
    ASSERT_FALSE(temp_.write("big.ini", script).empty());
    const std::string out = temp_.write("kept.bin", "old");
    ASSERT_FALSE(out.empty());

    // The last argument limits the size of files the run may write, in bytes. Passing that limit
    // raises SIGXFSZ, which by default ends a process; the status and message expected below need
    // the signal ignored, so that the write itself fails with EFBIG.
    const ToolRun run = RunTool({"-o", out, "big.ini"}, out_dir_, 4096);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "cblparse: cannot write '" + out + "': File too large\n");
    EXPECT_EQ(ReadFile(out), "old");
    for (const auto& entry : std::filesystem::directory_iterator(out_dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos)
            << entry.path();
    }

    // Without the limit the same run replaces it.
    EXPECT_EQ(RunTool({"-o", out, "big.ini"}, out_dir_).status, 0);
    // Also proves the first run really met its limit: the complete output is larger than 4096
    // bytes. Shrinking the script's 2000 calls too far would fail here.
    EXPECT_GT(ReadFile(out).size(), 4096u);
}

// Opening and writing fail with different messages but the same status. /dev/full opens normally
// and then refuses writes with ENOSPC, which reaches the second message; systems without that
// device skip this half.
TEST_F(CblparseBinary, WriteErrorsExitThree) {
    ToolRun run = RunTool({"-o", out_dir_ + "/no/such/dir/x.bin", "a.ini"}, kFixtures + "/binary");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "cblparse: cannot open '" + out_dir_ +
                           "/no/such/dir/x.bin': No such file or directory\n");

    if (std::filesystem::exists("/dev/full")) {
        run = RunTool({"-o", "/dev/full", "a.ini"}, kFixtures + "/binary");
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "cblparse: cannot write '/dev/full': No space left on device\n");
    }
}

// ---- printed values read back ----

// Prints `script`'s single-keyword tree, parses the printed line again under
// the same declaration, and expects the same print: the printed values are
// valid script syntax for the same values.
TEST_F(CblparseBinary, PrintedValuesReadBackUnchanged) {
    // A string with every escape, a lone LF and a lone CR (each written as a
    // backslash before the break), comment and format look-alikes; floats at
    // the edges of the float range and with no short decimal form.
    const std::string declaration = "!k(s, f, f, f, f, v4)\n";
    // The arguments follow the declaration: one string, four floats, one vector of four. The
    // extreme floats are spelled out in plain decimal digits, and -0 checks that the sign of zero
    // survives.
    ASSERT_FALSE(
        temp_
            .write("first.ini",
                   declaration +
                       "k(\"q\\\" b\\\\ t\\t crlf\\n lf\\\n cr\\\r x /* no comment */ %d %s\", "
                       "0.1, 340282346638528859811704183484516925440, "
                       "0.0000000000000000000000000000000000000117549435, -0, "
                       "[1.5, -2.25, 3, 0.3])\n")
            .empty());
    const ToolRun first = RunTool({"first.ini"}, out_dir_);
    // Fatal, since second.ini is built from this run's output.
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(first.err, "");
    // The \n escape prints as an escape again, while the lone LF and CR print as the raw
    // characters without the backslash they were written with. The two kinds of break therefore
    // stay distinct when the line is parsed again.
    const std::string printed_start = "k(\"q\\\" b\\\\ t\\t crlf\\n lf\n cr\r x /* ";
    EXPECT_EQ(first.out.substr(0, printed_start.size()), printed_start);

    // The printed tree holds calls but no declarations, so the declaration is put in front again;
    // without it k would be an unknown keyword.
    ASSERT_FALSE(temp_.write("second.ini", declaration + first.out).empty());
    const ToolRun second = RunTool({"second.ini"}, out_dir_);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.out, first.out);
}

// ---- the sample scripts ----

TEST(CblparseSamples, GameConfiguration) {
    const ToolRun run = RunTool({"--root", SAMPLE_SCRIPTS_DIR, "game.ini"}, SAMPLE_SCRIPTS_DIR);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "gameclassname(\"HarrowmereGame\")\n"
              "gamedll(\"harrowmere.dll\")\n"
              "crashcanshowmessagebox(1)\n"
              "locale(\"EN\")\n"
              "fastinitializepdb()\n"
              "window(\"Harrowmere \\\"Director's Cut\\\"\", 1920, 1080, 1.25)\n"
              "shadows(4096, 120.0)\n"
              "level(\"Harbour\", \"levels\\\\harbour.lvl\")\n"
              "  light([0.0, 40.0, -10.0], [0.35, 0.5, 0.8, 1.0], 120.0)\n"
              "  light([12.5, 3.0, 4.0], [1.0, 0.6, 0.2, 1.0], 8.0)\n"
              "  spawn(\"player\", [0.0, 0.0, 0.0])\n"
              "level(\"Old Mill\", \"levels\\\\mill.lvl\")\n"
              "  spawn(\"player\", [-3.5, 0.0, 12.0])\n"
              "  spawn(\"miller\", [-1.0, 0.0, 14.0])\n");
}

// %spawn.x is given but %spawn.z is not, so the position becomes [4.0, 0.0, 0.0] with one warning
// and status 0. Components inside a vector print without their references, unlike the whole
// arguments %player and %wind. The script's Spawn prints as spawn.
TEST(CblparseSamples, TuningWithVariables) {
    const std::vector<std::string> args = {"--int",     "difficulty=2", "--float",
                                           "spawn.x=4", "--vec3",       "wind=1,0,0.5",
                                           "--string",  "player=Ada",   "tuning.ini"};
    ToolRun run = RunTool(args, SAMPLE_SCRIPTS_DIR);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "difficulty(2 /* %difficulty */)\n"
              "wind([1.0, 0.0, 0.5] /* %wind */)\n"
              "spawn(\"Ada\" /* %player */, [4.0, 0.0, 0.0])\n"
              "spawn(\"ogre\", [10.0, 0.0, 10.0])\n");
    EXPECT_EQ(run.err, Report("float variable 'spawn' not found!\n", "tuning.ini", 12,
                              "Spawn(%player, [%spawn.x, 0, %spawn.z])"));

    // Without the variables the first reference stops the parse.
    run = RunTool({"tuning.ini"}, SAMPLE_SCRIPTS_DIR);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              Report("variable callback not specified: unable to read 'difficulty' variable!\n",
                     "tuning.ini", 10, "Difficulty(%difficulty)") +
                  CantParse("tuning.ini"));
}

}  // namespace
}  // namespace tool_test
