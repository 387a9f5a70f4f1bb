// Statement parser: whole scripts to whole trees and whole logs, the block
// nesting bound with the stack one level uses, and out of memory anywhere.
#include <gtest/gtest.h>

#include "support/heap.h"
#include "tests/common/expected_text.h"
#include "tests/parser/script_fixture.h"

namespace script_test {
namespace {

// Feeds whole scripts to the parser and compares what comes out: the tree rendered as text, the
// error flag and the log. A table of rows drives one parameterized test, which writes two files to
// include, parses the row's text and checks the three results. The tests after it use the same
// fixture with longer or generated text: blocks nested up to and past the bound, the stack one
// block level costs, a text freed in pieces while it is read, and a parse in which one allocation
// after another is made to fail.
struct ScriptCase {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters and
    // digits.
    std::string name;
    std::string text;  // main.ini
    // One node a line, two spaces deeper for each block; curly brackets appear only around
    // children, so an empty block leaves no trace. An empty string means no node was made.
    std::string tree;
    // 1 does not imply an empty tree: nodes finished before the failing statement stay and are
    // expected in the tree.
    int error;
    // Compared as a whole, so a row lists its reports in the order they are made. Warnings and a
    // stray semicolon are logged with error still 0.
    std::string log;
};

// gtest prints a failing row through this operator; without it the row would show up as raw bytes.
std::ostream& operator<<(std::ostream& os, const ScriptCase& c) {
    return os << c.name;
}

// A report on main.ini.
std::string R(const std::string& message, int line, const std::string& excerpt) {
    return Report(message, "main.ini", line, excerpt);
}

class StatementTest : public ScriptTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(StatementTest, ParsesWholeScript) {
    const ScriptCase& c = GetParam();
    // Neither file declares k: they rely on the including script having done so before the
    // include. The second one also declares a keyword of its own, which shows how long an included
    // declaration lives.
    Write("b.ini", "k(2) k(3)");
    Write("blocks.ini", "!inner(i) k(5)");
    TestVariables vars;
    vars.ints = {{"n", 7}};
    vars.floats = {{"pos", 1.5f}};
    ParseOptions options;
    // The callbacks find the variables through this pointer, so vars has to outlive the parse.
    options.varlist = &vars;
    options.callbacks = TestVariables::All();
    const Parsed r = ParseText(c.text, options);
    EXPECT_EQ(r.tree, c.tree);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.log, c.log);
}

// One character over the longest name accepted. The rows use substr(1), 39 characters, for the
// longest good name and the full 40 for the "word limit (40)" report.
const std::string k40(40, 'k');

// A failing statement ends the parse at every depth. In "k(1) { k(2) { k(3a) } } k(4)" the bad
// integer stops the innermost block, k(2) stays without a child, k(1) keeps k(2), and k(4) is not
// read. A vector without a value behaves differently: k(nothing) logs a report, yields a node with
// no parameter and the parse goes on. Declarations made in a block end with it, while constants
// made there remain usable, as k(c) giving k(5) shows.
INSTANTIATE_TEST_SUITE_P(
    All, StatementTest,
    ::testing::Values(
        ScriptCase{"BlockBecomesChild", "!foo(i)\r\nfoo(1) { foo(2) foo(3) }",
                   "foo(1) {\n  foo(2)\n  foo(3)\n}\n", 0, ""},
        ScriptCase{"NameIsLowerCased", "!foo(i) FOO(1) Foo(2)", "foo(1)\nfoo(2)\n", 0, ""},
        ScriptCase{"UnknownKeywordKeepsEarlierNodes", "!foo(i) foo(1)\r\nbar(2) foo(3)", "foo(1)\n",
                   1, R("unknown keyword bar", 2, "bar(2) foo(3)")},
        ScriptCase{"UndeclaredKeyword", "foo(1)", "", 1, R("unknown keyword foo", 1, "foo(1)")},
        ScriptCase{"SemicolonIsReportedOnly", "!foo(i) foo(1); foo(2)", "foo(1)\nfoo(2)\n", 0,
                   R("unexpected semicolon", 1, "!foo(i) foo(1); foo(2)")},
        ScriptCase{"SemicolonAfterBlockIsAStatement", "!foo(i) foo(1) {} ;", "foo(1)\n", 1,
                   R("unknown keyword ", 1, "!foo(i) foo(1) {} ;")},
        ScriptCase{"ClosingBracketAtTopLevel", "!foo(i) foo(1)\r\n} foo(2)", "foo(1)\n", 1,
                   R("unexpected closing curly bracket", 2, "} foo(2)")},
        ScriptCase{"LoneClosingBracket", "}", "", 1, R("unexpected closing curly bracket", 1, "}")},
        ScriptCase{"MissingClosingBracketIsFine", "!foo(i) foo(1) { foo(2)",
                   "foo(1) {\n  foo(2)\n}\n", 0, ""},
        ScriptCase{"OpenBlockAtTheEnd", "!foo(i) foo(1) {", "foo(1)\n", 0, ""},
        ScriptCase{"EmptyBlockLeavesNoChild", "!foo(i) foo(1) {} foo(2) { /* c */ }",
                   "foo(1)\nfoo(2)\n", 0, ""},
        ScriptCase{"TooFewValues", "!foo(i, i) foo(1)", "", 1,
                   R("comma expected", 1, "!foo(i, i) foo(1)")},
        ScriptCase{"TooManyValues", "!foo(i) foo(1, 2)", "", 1,
                   R("closing bracket expected", 1, "!foo(i) foo(1, 2)")},
        ScriptCase{"NoValues", "!foo() foo() foo( )", "foo()\nfoo()\n", 0, ""},
        ScriptCase{"NoOpeningBracket", "!foo() foo 1", "", 1,
                   R("opening bracket expected", 1, "!foo() foo 1")},
        ScriptCase{"NoOpeningBracketAtTheEnd", "!foo() foo", "", 1,
                   R("opening bracket expected", 2, "")},
        ScriptCase{"NoSeparatorNeeded", "!a() !b() a()b()a()", "a()\nb()\na()\n", 0, ""},
        ScriptCase{"BlockDeclarationsEndWithTheBlock",
                   "!foo(i) foo(1) {\r\n!bar(i) bar(2) {bar(3)}\r\n}\r\nbar(4)",
                   "foo(1) {\n  bar(2) {\n    bar(3)\n  }\n}\n", 1,
                   R("unknown keyword bar", 4, "bar(4)")},
        ScriptCase{"RedeclarationChangesLaterCalls", "!foo(i) foo(1) !foo(s) foo(\"x\")",
                   "foo(1)\nfoo(\"x\")\n", 0, ""},
        ScriptCase{"LongestKeywordNameCalled",
                   "!" + k40.substr(1) + "() " + std::string(39, 'K') + "()",
                   k40.substr(1) + "()\n", 0, ""},
        ScriptCase{"LongKeywordName", "!foo() " + k40 + "()", "", 1,
                   R("word limit (40) exceeded", 1, "!foo() " + k40 + "()") +
                       R("error in call", 1, "!foo() " + k40 + "()")},
        ScriptCase{"NameEndsAtNonCharacter", "!k() k\xEF\xBF\xBF()", "", 1,
                   R("error in call", 1, "!k() k\xEF\xBF\xBF()")},
        ScriptCase{"EveryType", "!k(i, f, s, v3, v4)\r\nk(1, -2.5, \"s\", [1, 2, 3], [1, 2, 3, 4])",
                   "k(1, -2.5, \"s\", [1.0, 2.0, 3.0], [1.0, 2.0, 3.0, 4.0])\n", 0, ""},
        ScriptCase{"CommentsEverywhere",
                   "!k(i) /*c*/ k /*c*/ ( /*c*/ 1 /*c*/ ) /*c*/ { /*c*/ k(2) // c\r\n } // end",
                   "k(1) {\n  k(2)\n}\n", 0, ""},
        ScriptCase{"ErrorInsideNestedBlocks", "!k(i) k(1) { k(2) { k(3a) } } k(4)",
                   "k(1) {\n  k(2)\n}\n", 1,
                   R("invalid termination of integer", 1, "!k(i) k(1) { k(2) { k(3a) } } k(4)")},
        ScriptCase{"VectorWithoutValueGoesOn", "!k(v3) k(nothing) k([1,2,3])",
                   "k()\nk([1.0, 2.0, 3.0])\n", 0,
                   R("vec3 wrong syntax or const name", 1, "!k(v3) k(nothing) k([1,2,3])")},
        ScriptCase{"VectorWithoutValueThenComma", "!k(v3, i) k((1,2,3), 1)", "", 1,
                   R("vec3 wrong syntax or const name", 1, "!k(v3, i) k((1,2,3), 1)") +
                       R("comma expected", 1, "!k(v3, i) k((1,2,3), 1)")},
        ScriptCase{"WarningsDoNotStop", "!k(i, s) k(nothing, other)",
                   "k(0, \"???parser error???\")\n", 0,
                   R("WARNING unknown const name 'nothing'", 1, "!k(i, s) k(nothing, other)") +
                       R("WARNING unknown const name 'other'", 1, "!k(i, s) k(nothing, other)")},
        ScriptCase{"StatementOfNoName", "!k() k() @", "k()\n", 1,
                   R("unknown keyword ", 1, "!k() k() @")},
        ScriptCase{"EmptyNameNeverMatches", "!(i) (1)", "", 1,
                   R("unknown keyword ", 1, "!(i) (1)")},
        ScriptCase{
            "ValueAtTheEndOfTheText", "!k(i) k(", "", 1,
            R("WARNING unknown const name ''", 1, "") + R("closing bracket expected", 2, "")},
        ScriptCase{"Variables", "!k(i, f) k(%n, %pos.x)", "k(%n=7, %pos.x=1.5)\n", 0, ""},
        ScriptCase{"IncludedChainIsSpliced", "!k(i) k(1) !include(\"b.ini\") k(4)",
                   "k(1)\nk(2)\nk(3)\nk(4)\n", 0, ""},
        ScriptCase{"IncludeInsideBlock", "!k(i) k(1) { !include(\"b.ini\") } k(4)",
                   "k(1) {\n  k(2)\n  k(3)\n}\nk(4)\n", 0, ""},
        ScriptCase{"IncludedDeclarationsEndWithTheBlock",
                   "!k(i) k(1) { !include(\"blocks.ini\") inner(6) } inner(7)",
                   "k(1) {\n  k(5)\n  inner(6)\n}\n", 1,
                   R("unknown keyword inner", 1,
                     "!k(i) k(1) { !include(\"blocks.ini\") inner(6) } inner(7)")},
        ScriptCase{"ConstantsOutliveBlocks", "!k(i) k(1) { $c(i, 5) } k(c)", "k(1)\nk(5)\n", 0,
                   ""}),
    [](const auto& test) { return test.param.name; });

// ---- nesting ----

using expected_text::Repeat;

// The tree of `levels` nested "k()" nodes.
std::string NestedTree(int levels) {
    // For three levels the first loop writes "k() {", "k() {" and "k()", indented by 0, 2 and 4
    // spaces; the second adds the closing brackets at 2 and 0.
    std::string s;
    for (int i = 0; i < levels; ++i) {
        s.append(std::size_t(i) * 2, ' ');
        s += i + 1 < levels ? "k() {\n" : "k()\n";
    }
    // Starts at levels - 2 because the innermost node opens no bracket; for a single level the
    // loop does not run.
    for (int i = levels - 2; i >= 0; --i) s.append(std::size_t(i) * 2, ' ') += "}\n";
    return s;
}

// The bound counts open blocks, not nodes: kMaxBlockDepth blocks with one more call in the
// innermost make kMaxBlockDepth + 1 nested nodes.
TEST_F(ScriptTest, NestingUpToTheLimitIsAccepted) {
    const Parsed r = ParseText("!k()\r\n" + Repeat("k(){", kMaxBlockDepth) + "k()" +
                               Repeat("}", kMaxBlockDepth));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(r.tree, NestedTree(kMaxBlockDepth + 1));
}

// The call in front of the refused bracket is already a node when the bound strikes, so the tree
// is as deep as in the accepted case. It is kept although error is 1.
TEST_F(ScriptTest, NestingBeyondTheLimitStops) {
    // A million levels: without the bound this would overflow the stack.
    const std::string line = Repeat("k(){", 1000000);
    const Parsed r = ParseText("!k()\r\n" + line);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.tree, NestedTree(kMaxBlockDepth + 1));
    // The line is 4,000,000 characters long, so the excerpt is cut to what the report buffer holds
    // beside its terminator.
    EXPECT_EQ(r.log, R("block nesting limit (" + std::to_string(kMaxBlockDepth) + ") exceeded", 2,
                       line.substr(0, kReportBufferSize - 1)));
}

// A bracket is no name character, so the statement's name is empty and the very first bracket ends
// the parse. No block is opened, and the nesting bound plays no part.
TEST_F(ScriptTest, MillionOpeningBracketsAreNoKeyword) {
    const std::string line(1000000, '{');
    const Parsed r = ParseText(line);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.tree, "");
    EXPECT_EQ(r.log, R("unknown keyword ", 1, line.substr(0, kReportBufferSize - 1)));
}

// An included file continues the block depth of its include.
TEST_F(ScriptTest, NestingLimitCountsAcrossIncludes) {
    // With the block main.ini has open around the include, this file reaches exactly
    // kMaxBlockDepth; the next one goes a single level further.
    Write("deep_ok.ini", Repeat("k(){", kMaxBlockDepth - 1) + Repeat("}", kMaxBlockDepth - 1));
    Write("deep_bad.ini", Repeat("k(){", kMaxBlockDepth) + Repeat("}", kMaxBlockDepth));
    const Parsed ok = ParseText("!k() k(){ !include(\"deep_ok.ini\") }");
    EXPECT_EQ(ok.error, 0);
    EXPECT_EQ(ok.log, "");
    const Parsed bad = ParseText("!k() k(){ !include(\"deep_bad.ini\") }");
    EXPECT_EQ(bad.error, 1);
    const std::string message =
        "block nesting limit (" + std::to_string(kMaxBlockDepth) + ") exceeded";
    // One error gives two reports, the including line first and the place in the included file
    // second. The second excerpt is the whole file, 5 characters a level, so this expectation
    // needs 5 * kMaxBlockDepth characters to fit the report buffer.
    EXPECT_EQ(bad.log, R(message, 1, "!k() k(){ !include(\"deep_bad.ini\") }") +
                           Report(message, "deep_bad.ini", 1,
                                  Repeat("k(){", kMaxBlockDepth) + Repeat("}", kMaxBlockDepth)));
}

// The stack one ParseBlock level takes: the int callback of a keyword call at
// depth d and at depth d + 1 runs through the same frames but one ParseBlock.
struct FrameLog {
    // One address for each "%v" read, outermost call first.
    std::vector<std::uintptr_t> frames;
    static bool Int(int* out, const char*, void* varlist) {
        // The varlist pointer carries the log itself, so the callback needs no global. Frame 0 is
        // the callback's own frame.
        static_cast<FrameLog*>(varlist)->frames.push_back(
            reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        *out = 0;
        return true;
    }
};

// What kMaxBlockDepth levels may take: a quarter of a 1 MB main-thread stack.
constexpr std::uintptr_t kBlockStackBudget = 256 * 1024;

TEST_F(ScriptTest, BlockLevelStackFitsTheBudget) {
    // Has to stay within kMaxBlockDepth, or the parse would end with an error. The blocks are left
    // open, which the parser accepts at the end of the text.
    constexpr int kLevels = 16;
    FrameLog log;
    ParseOptions options;
    options.varlist = &log;
    options.callbacks.int_callback = &FrameLog::Int;
    const Parsed r = ParseText("!k(i) " + Repeat("k(%v){", kLevels), options);
    ASSERT_EQ(r.error, 0);
    // Has to stop the test on failure, since the lines below index the vector.
    ASSERT_EQ(log.frames.size(), std::size_t(kLevels));
    // The stack grows downwards here, so the outer call has the higher address: frames at 5000 and
    // 4600 would give a level of 400 bytes.
    const std::uintptr_t level = log.frames[0] - log.frames[1];
    // Equal steps show that the first one stands for every level. If recursion were inlined into
    // itself, the steps could differ and a single difference would mislead. The last pair compared
    // is 14 and 15.
    for (int i = 1; i + 1 < kLevels; ++i) {
        EXPECT_EQ(log.frames[i] - log.frames[i + 1], level) << "level " << i;
    }
    RecordProperty("ParseBlockLevelBytes", int(level));
    std::printf("one ParseBlock level: %u bytes; %d levels: %u bytes\n", unsigned(level),
                kMaxBlockDepth, unsigned(level * kMaxBlockDepth));
    // The budget is 262144 bytes, so one level may take at most that divided by kMaxBlockDepth.
    // Raising the bound or adding large locals to the block parser both count against it.
    EXPECT_LE(level * kMaxBlockDepth, kBlockStackBudget);
}

// ---- read text freed piece by piece ----

// A script of several pieces: each piece is freed once the reader has left
// it, and neither the tree nor the excerpt of a report on a line longer than
// the report buffer may notice. The long string crosses a piece's end, and
// the report comes right after it, as close as the look-behind allows.
TEST_F(ScriptTest, TextFreedPieceByPieceChangesNothing) {
    // Longer than a whole piece, so it crosses a piece's end wherever it starts.
    const std::string long_text(kTextPieceUnits + kTextReadBehind, 'x');
    std::string text = "!k(i, s)\r\n";
    std::string tree;
    for (int i = 0; i < 1000; ++i) {
        text += "k(" + std::to_string(i) + ", \"some text\")\r\n";
        tree += "k(" + std::to_string(i) + ", \"some text\")\n";
    }
    // Ends at "bad", without the "(2)" that follows in the text, because the expected excerpt ends
    // where the unknown name does.
    const std::string last = "k(1, \"" + long_text + "\") bad";
    text += last + "(2)";
    tree += "k(1, \"" + long_text + "\")\n";
    Write("big.ini", text);

    fs_log::Capture capture;
    // Opened by hand, since the parser's own state is examined after the parse.
    ParserPtr parser = Open("big.ini");
    int error = 0;
    KeywordPtr result(parser->ParseTopLevel(&error));
    // The held size expected below is worked out for a text that ends in its second piece, so a
    // shorter script must stop here.
    ASSERT_GT(parser->size, kTextPieceUnits) << "the script is too short for a second piece";
    EXPECT_EQ(parser->text, nullptr) << "a text in pieces is not one block";
    // All that is held at the end: the last piece's own part and the
    // look-behind before it.
    EXPECT_EQ(parser->HeldTextUnits(), parser->size - kTextPieceUnits + kTextReadBehind);
    EXPECT_EQ(parser->UnitAt(0), 0) << "the first piece is freed: nothing to read there";
    EXPECT_EQ(error, 1);
    // Rendered after the first piece is gone, so the nodes cannot be pointing into the text.
    EXPECT_EQ(RenderTree(result.get()), tree);
    // The line is longer than the buffer: the excerpt is the 8191 characters
    // up to the error.
    EXPECT_EQ(capture.text(),
              Report("unknown keyword bad", "big.ini", 1002, last.substr(last.size() - 8191)));
}

// ---- out of memory ----

// Failing each allocation of a parse in turn: the parse never crashes or leaks,
// and whenever the tree is not the whole tree the log says why.
TEST_F(ScriptTest, OutOfMemoryAnywhereIsReported) {
#if !defined(HM_HEAP_FAULTS)
    GTEST_SKIP() << "needs a build with HM_HEAP_FAULTS";
#else
    Write("b.ini", "k(2, 0, \"b\", cv, [0,0,0,1]) { k(3, %x, \"in\", [1,2,3], %w) }");
    // Uses each value type as a literal and as a variable, a constant, unknown names, a nested
    // block and an include, so that the failing allocation can fall in any of these paths.
    const std::string text =
        "!k(i, f, s, v3, v4)\r\n$cv(v3, [1, 2, 3])\r\n"
        "k(1, %x.y, \"text\", cv, [1, 2, 3, 4]) { k(%n, 2.5, %s, %v, %w) }\r\n"
        "!include(\"b.ini\")\r\nk(nothing, nothing, nothing, [1,2,3], [1,2,3,4])";
    TestVariables vars;
    vars.ints = {{"n", 7}};
    vars.floats = {{"x", 1.5f}};
    vars.vectors = {{"v", {1, 2, 3}}, {"w", {1, 2, 3, 4}}};
    vars.strings = {{"s", "str"}};
    ParseOptions options;
    options.varlist = &vars;
    options.callbacks = TestVariables::All();

    // Counts over all of ParseText, while faults are armed only around the parse itself, so the
    // last values of n may pass without a failure.
    const unsigned long before = heap_alloc_count();
    const Parsed whole = ParseText(text, options);
    const unsigned long allocations = heap_alloc_count() - before;
    ASSERT_EQ(whole.error, 0) << whole.log;
    // Were this text in the log of a good run, the check in the loop would prove nothing.
    ASSERT_EQ(whole.log.find("out of memory"), std::string::npos);

    for (unsigned long n = 1; n <= allocations; ++n) {
        vars.calls.clear();
        Parsed r;
        {
            fs_log::Capture capture;
            // Nothing is written here: main.ini is still there from the ParseText call above.
            ParserPtr parser = Open("main.ini", options);
            if (parser) {
                // Armed only after opening, so n counts from the first allocation of the parse.
                heap_fail_nth(n);
                r.error = 0;
                KeywordPtr tree(parser->ParseTopLevel(&r.error));
                // Disarmed before rendering, which allocates too and would otherwise take a
                // failure meant for the parser.
                heap_fail_nth(0);
                r.tree = RenderTree(tree.get());
            }
            r.log = capture.text();
        }
        // A run that still gives the whole tree needs no report; only a difference has to be
        // explained in the log.
        if (r.tree != whole.tree) {
            // The file-system library speaks for itself when it cannot read.
            EXPECT_TRUE(r.log.find("out of memory") != std::string::npos ||
                        r.log.find("[filesystem] cannot read") != std::string::npos)
                << "allocation " << n << ":\n"
                << r.tree << r.log;
        }
    }
#endif
}

}  // namespace
}  // namespace script_test
