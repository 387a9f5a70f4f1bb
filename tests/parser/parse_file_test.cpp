// ParseScriptFile and ParseScriptFileWith: the entry point's results, its log
// line, and how a parse ended.
#include "tests/parser/script_fixture.h"
#include "support/heap.h"

namespace script_test {
namespace {

// Runs whole script files through the parser's entry points and compares the rendered tree, the
// captured log and the outcome with what is expected. A test first writes its files into the
// fixture's mounted folder, then calls Run for the plain entry point or RunWith for the one that
// takes a debug flag, variables and an outcome. Both go through InPieces when TestTextPieceUnits()
// is not 0, so the same expectations must hold for whole texts and for texts in pieces. They call
// the entry points directly and not the fixture's Parse or ParseEntry, so no parse here is played
// again observed.
class ParseFileTest : public ScriptTest {
protected:
    // A null tree renders as the empty string, so null records it separately. Run leaves outcome
    // at PARSED however the parse ended; only RunWith fills it in.
    struct Result {
        std::string tree;
        bool null = true;
        std::string log;
        CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    };
    // In the run with texts in pieces, the entry point with the same
    // arguments and the tests' piece size.
    static CBLPARSE_KEYWORD* InPieces(const std::string& name, bool debug, void* varlist,
                                      const CBLPARSE_CALLBACKS& callbacks,
                                      CBLPARSE_OUTCOME* outcome) {
        CBLPARSE_PARSE_OPTIONS options;
        options.debug = debug;
        options.varlist = varlist;
        options.callbacks = callbacks;
        options.text_piece_units = TestTextPieceUnits();
        return ParseScriptFileWithOptions(name.c_str(), options, outcome);
    }
    Result Run(const std::string& name) {
        Result r;
        // The capture has to exist before the parse starts, because the log is read back from it
        // afterwards.
        fs_log::Capture capture;
        KeywordPtr tree(TestTextPieceUnits()
                            ? InPieces(name, false, nullptr, CBLPARSE_CALLBACKS{}, nullptr)
                            : ParseScriptFile(name.c_str()));
        r.null = !tree;
        r.tree = RenderTree(tree.get());
        r.log = capture.text();
        return r;
    }
    Result RunWith(const std::string& name, bool debug, void* varlist,
                   const CBLPARSE_CALLBACKS& callbacks) {
        Result r;
        fs_log::Capture capture;
        // Starts as a value no test expects, so an entry point that forgot to store its outcome
        // would show up as a mismatch instead of passing for PARSED.
        r.outcome = CBLPARSE_OUTCOME(99);
        KeywordPtr tree(TestTextPieceUnits() ? InPieces(name, debug, varlist, callbacks, &r.outcome)
                                             : ParseScriptFileWith(name.c_str(), debug, varlist,
                                                                   callbacks, &r.outcome));
        r.null = !tree;
        r.tree = RenderTree(tree.get());
        r.log = capture.text();
        return r;
    }
};

// Null does not mean failure here: a text with no keyword calls, such as one holding only a
// declaration and a constant, parses without complaint and gives no tree. A stray semicolon or an
// unknown constant is reported but the call stays in the tree, the constant reading as 0, so
// foo(x) becomes foo(0). The first case also shows that keyword names match without regard to case
// and render in lower case.
TEST_F(ParseFileTest, ResultsWithoutAFatalError) {
    struct Case {
        const char* text;
        const char* tree;  // null: no result
        std::string log;
    } cases[] = {
        {"!Foo(i)\n!bar(s)\nFOO(1)\nbar(\"b\") { foo(2) }\nfoo(3)\n",
         "foo(1)\nbar(\"b\") {\n  foo(2)\n}\nfoo(3)\n", ""},
        {"", nullptr, ""},
        {"// nothing but comments\n/* and more */\n", nullptr, ""},
        {"!foo(i)\n$c(i, 1)\n", nullptr, ""},
        {"!foo(i)\nfoo(1);\n", "foo(1)\n",
         Report("unexpected semicolon", "main.ini", 2, "foo(1);")},
        {"!foo(i)\nfoo(x)\n", "foo(0)\n",
         Report("WARNING unknown const name 'x'", "main.ini", 2, "foo(x)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("main.ini", c.text);
        const Result r = Run("main.ini");
        EXPECT_EQ(r.null, c.tree == nullptr);
        // The null case is turned into an empty string first, since a std::string cannot be
        // compared with a null pointer.
        EXPECT_EQ(r.tree, c.tree ? c.tree : "");
        EXPECT_EQ(r.log, c.log);
    }
}

TEST_F(ParseFileTest, MissingFileGivesNullSilently) {
    const Result r = Run("missing.ini");
    EXPECT_TRUE(r.null);
    EXPECT_EQ(r.log, "");
}

TEST_F(ParseFileTest, FatalErrorDeletesThePartialTreeAndSaysSo) {
    struct Case {
        const char* text;
        std::string reports;
    } cases[] = {
        {"!foo(i)\nfoo(1)\nfoo(2)\nnope(3)\n",
         Report("unknown keyword nope", "main.ini", 4, "nope(3)")},
        {"!foo(i)\nfoo(1)\nfoo(%v)\n",
         Report("variable callback not specified: unable to read 'v' variable!\n", "main.ini", 3,
                "foo(%v)")},
        {"!foo(i)\nfoo(1) {\nfoo(2)\n}\n}\n",
         Report("unexpected closing curly bracket", "main.ini", 5, "}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("main.ini", c.text);
        const Result r = Run("main.ini");
        EXPECT_TRUE(r.null);
        // Comparing the whole log also proves the order: the report comes first, then the entry
        // point's closing line, each of them once.
        EXPECT_EQ(r.log, c.reports + "Parser: cant parse file 'main.ini'\n");
    }
}

TEST_F(ParseFileTest, ErrorInIncludedFileFailsTheWholeParse) {
    Write("sub/inc.ini", "foo(2)\nfoo(\n");
    Write("main.ini", "!foo(i)\nfoo(1)\n!include(\"sub/inc.ini\")\n");
    const Result r = Run("main.ini");
    EXPECT_TRUE(r.null);
    const std::string tail = "Parser: cant parse file 'main.ini'\n";
    // Without this check a shorter log would make the unsigned subtraction below wrap around.
    ASSERT_GE(r.log.size(), tail.size());
    EXPECT_EQ(r.log.substr(r.log.size() - tail.size()), tail);
    // find gives the first occurrence, so finding it at the start of the tail rules out an earlier
    // line written for the included file.
    EXPECT_EQ(r.log.find("Parser: cant parse file"), r.log.size() - tail.size())
        << "only the entry point writes the line, once";
}

TEST_F(ParseFileTest, WithCallbacksVariablesResolve) {
    Write("main.ini", "!foo(i, f)\nfoo(%n, %pos.x)\n");
    TestVariables vars;
    vars.ints["n"] = 4;
    // The map is keyed by the name alone; for %pos.x the callback receives pos and the member x
    // separately, and its value is used as it is.
    vars.floats["pos"] = 0.5f;
    const Result r = RunWith("main.ini", false, &vars, TestVariables::All());
    EXPECT_EQ(r.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(r.tree, "foo(%n=4, %pos.x=0.5)\n");
    EXPECT_EQ(r.log, "");

    // ParseScriptFile itself passes no variables.
    const Result plain = Run("main.ini");
    // The parse stops at the first variable it cannot read, so only n is reported and pos is never
    // reached.
    EXPECT_TRUE(plain.null);
    EXPECT_EQ(plain.log, Report("variable callback not specified: unable to read 'n' variable!\n",
                                "main.ini", 2, "foo(%n, %pos.x)") +
                             "Parser: cant parse file 'main.ini'\n");
}

// The outcome is what separates the null results: empty.ini is null yet PARSED, while bad.ini is
// null because it calls a keyword it never declared. The last name has 304 characters and must end
// as unreadable, like a missing file.
TEST_F(ParseFileTest, OutcomeTellsUnreadableFailedAndParsedApart) {
    Write("ok.ini", "!a()\na()\n");
    Write("empty.ini", "");
    Write("bad.ini", "a()\n");
    struct Case {
        std::string name;
        CBLPARSE_OUTCOME outcome;
        bool null;
    } cases[] = {
        {"ok.ini", CBLPARSE_OUTCOME::PARSED, false},
        {"empty.ini", CBLPARSE_OUTCOME::PARSED, true},
        {"bad.ini", CBLPARSE_OUTCOME::PARSE_ERROR, true},
        {"missing.ini", CBLPARSE_OUTCOME::UNREADABLE, true},
        {std::string(300, 'l') + ".ini", CBLPARSE_OUTCOME::UNREADABLE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunWith(c.name, false, nullptr, CBLPARSE_CALLBACKS{});
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.null, c.null);
    }
}

TEST_F(ParseFileTest, DebugFlagReachesIncludes) {
    Write("inc.ini", "");
    Write("main.ini", "!include(\"inc.ini\")\n");
    fs_log::set_channel(kChannelCLOG, true);
    const Result traced = RunWith("main.ini", true, nullptr, CBLPARSE_CALLBACKS{});
    // Runs while the channel is still on, so the empty log below is due to the debug flag and not
    // to a closed channel.
    const Result plain = Run("main.ini");
    fs_log::set_channel(kChannelCLOG, false);
    EXPECT_EQ(traced.log, "[parser debug] including file: inc.ini\n");
    EXPECT_EQ(plain.log, "");
}

#if defined(HM_HEAP_FAULTS)
TEST_F(ParseFileTest, OutOfMemoryAnywhereNeverHandsBackAPartialTree) {
    Write("sub/inc.ini", "!v(v3, v4)\n$c(v3, [1, 2, 3])\nv(c, [1, 2, 3, 4])\n");
    Write("main.ini",
          "!k(i, f, s)\n$a(i, 1)\n!include(\"sub/inc.ini\")\n"
          "!include_if_float(1.5 > 1, \"sub/inc.ini\")\nk(a, 2.5, \"s\") { k(2, 0.5, \"x\") }\n");
    // The undisturbed run measures how many allocations there are to fail; the loop then repeats
    // the same parse, failing the first, the second and so on up to the last.
    const unsigned long before = heap_alloc_count();
    Result full = Run("main.ini");
    const unsigned long total = heap_alloc_count() - before;
    ASSERT_FALSE(full.null);
    // Guards against a count so low that the loop would prove next to nothing.
    ASSERT_GT(total, 20u);
    for (unsigned long n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        heap_fail_nth(n);
        const Result r = Run("main.ini");
        // Disarms the fault before the result is examined, so that it cannot carry over past the
        // run it was set for.
        heap_fail_nth(0);
        // Either the parse stopped (null, and the log says so) or it went on;
        // a stopped parse never leaves a tree behind.
        const bool failed = r.log.find("Parser: cant parse file 'main.ini'\n") != std::string::npos;
        if (failed) {
            EXPECT_TRUE(r.null);
        }
    }
}
#endif

}  // namespace
}  // namespace script_test
