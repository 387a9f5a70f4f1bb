// Directives: keyword declarations, include, include_if_int, include_if_float,
// the comparison operators, and the bounds on include depth and path length.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <typeinfo>

#include "tests/parser/script_fixture.h"
#include "support/heap.h"

namespace script_test {
namespace {

// ---- ReadCompareOp ----

class CompareOpTest : public ScriptTest {};

TEST_F(CompareOpTest, ReadsOperatorAndLeavesTheRest) {
    struct Case {
        const char* text;
        CBLPARSE_COMPARE op;
        uint32_t pos_after;
    } cases[] = {
        {"==1", EQUAL, 2},         {"!=1", NOT_EQUAL, 2},  {">1", GREATER, 1},  {"<1", LESS, 1},
        {">=1", GREATER_EQUAL, 2}, {"<=1", LESS_EQUAL, 2}, {"> =", GREATER, 1}, {"=1", NONE, 2},
        {"!1", NONE, 2},           {"= =", NONE, 2},       {"x", NONE, 2},      {"=>", NONE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("op.ini", c.text);
        ParserPtr parser = Open("op.ini");
        ASSERT_TRUE(parser);
        EXPECT_EQ(parser->ReadCompareOp(), c.op);
        EXPECT_EQ(parser->pos, c.pos_after);
    }
}

TEST_F(CompareOpTest, LoneOperatorAtEndOfTextPutsNothingBack) {
    // '<' followed by U+FFFF, which reads as the end value: the second read
    // consumed a real character, so it goes back; at the true end nothing does.
    Write("op.ini", "<\xEF\xBF\xBF");
    ParserPtr parser = Open("op.ini");
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->ReadCompareOp(), LESS);
    EXPECT_EQ(parser->pos, 1u);

    // The text held whole, so that its last unit can be made a '>'.
    parser.reset(new CBLParse("op.ini", false, nullptr));
    ASSERT_NE(parser->text, nullptr);
    while (parser->pos < parser->size - 1) parser->GetChar();  // stand on the final LF
    parser->text[parser->pos] = '>';
    EXPECT_EQ(parser->ReadCompareOp(), GREATER);
    EXPECT_EQ(parser->pos, parser->size);  // '>' stays consumed, nothing re-read
}

// ---- keyword declarations ----

class TypedefTest : public ScriptTest {
protected:
    // Runs one '!' directive at the start of `text` and returns the declaration
    // list it leaves (as "name(types)" lines), the log and the flag.
    struct Declared {
        std::string declarations;
        std::string log;
        int error = 0;
    };
    Declared Declare(const std::string& text) {
        Write("decl.ini", text);
        Declared out;
        fs_log::Capture capture;
        ParserPtr parser = Open("decl.ini");
        if (!parser) return out;
        CBLPARSE_KEYWORD* declarations = nullptr;
        CBLPARSE_KEYWORD* included = nullptr;
        EXPECT_EQ(parser->GetChar(), '!');
        parser->ParseDirective(&out.error, &included, &declarations);
        EXPECT_EQ(included, nullptr);
        for (const CBLPARSE_KEYWORD* d = declarations; d; d = d->next) {
            out.declarations += std::string(d->name) + "(";
            for (const CBLPARSE_PARAM* p = d->params; p; p = p->next) {
                EXPECT_EQ(p->name, nullptr);
                EXPECT_EQ(p->member, 0);
                EXPECT_EQ(typeid(*p), typeid(CBLPARSE_PARAM)) << "slots are bare params";
                out.declarations += "ifsvw"[p->type];
            }
            out.declarations += ")\n";
        }
        delete declarations;
        out.log = capture.text();
        return out;
    }
};

TEST_F(TypedefTest, SignaturesFromTypeLettersAndWords) {
    struct Case {
        const char* text;
        const char* declared;  // i f s v(ec3) w(vec4)
    } cases[] = {
        {"!foo()", "foo()\n"},
        {"!FOO(i)", "foo(i)\n"},
        {"!foo(V3, N)", "foo(vi)\n"},
        {"!light(v3 pos, float radius, string name)", "light(vfs)\n"},
        {"!all( I , n,F,f ,S,s,V3,v4,V4 )", "all(iiffssvww)\n"},
        {"!c(/* c */ i // x\r\n , v4)", "c(iw)\n"},
        {"!w(f v3, v4ec, ivory)", "w(fwi)\n"},  // After-type skips whole words
        {"!Mixed_Case_9 ( i )", "mixed_case_9(i)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Declared d = Declare(c.text);
        EXPECT_EQ(d.error, 0);
        EXPECT_EQ(d.log, "");
        EXPECT_EQ(d.declarations, c.declared);
    }
}

TEST_F(TypedefTest, ErrorsReportAndDeclareNothing) {
    const std::string word40(40, 'w');
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        bool at_end = false;  // found at the end of the text: line 2, empty excerpt
    } cases[] = {
        {"!foo(i,)", {"unexpected character in typedef"}},
        {"!foo(,)", {"unexpected character in typedef"}},
        {"!foo(,i)", {"unexpected character in typedef"}},
        {"!foo(i,,i)", {"unexpected character in typedef"}},
        {"!foo(v 3)", {"unexpected character in typedef"}},
        {"!foo(v5)", {"unexpected character in typedef"}},
        {"!light(vec3 pos)", {"unexpected character in typedef"}},
        {"!foo(x)", {"unexpected character in typedef"}},
        {"!foo(int", {"unexpected character in typedef"}, true},
        {"!foo(i,", {"unexpected character in typedef"}, true},
        {"!foo(", {"unexpected character in typedef"}, true},
        {"!foo", {"left bracket expected in typedef"}, true},
        {"!foo i", {"left bracket expected in typedef"}},
        {"! include(\"a.ini\")", {"left bracket expected in typedef"}},
        {"!" + word40 + "(i)", {"word limit (40) exceeded", "error in typedef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Declared d = Declare(c.text);
        EXPECT_EQ(d.error, 1);
        EXPECT_EQ(d.declarations, "");
        std::string expected;
        for (const std::string& m : c.messages) {
            expected += c.at_end ? Report(m, "decl.ini", 2, "") : Report(m, "decl.ini", 1, c.text);
        }
        EXPECT_EQ(d.log, expected);
    }
}

TEST_F(TypedefTest, NewestDeclarationWinsAndBothStayListed) {
    const Parsed p = ParseText("!foo(i)\nfoo(1)\n!FOO(s, f)\nfoo(\"a\", 2)\n!foo()\nfoo()\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
    EXPECT_EQ(p.tree, "foo(1)\nfoo(\"a\", 2.0)\nfoo()\n");
}

TEST_F(TypedefTest, LongDeclarationIsLinear) {
    // 200 000 slots: appending by walking the chain would take 2e10 steps.
    std::string text = "!many(i";
    for (int i = 1; i < 200000; ++i) text += ",i";
    text += ")";
    const Declared d = Declare(text);
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(d.declarations.size(), std::string("many()\n").size() + 200000);
}

// ---- include ----

class IncludeTest : public ScriptTest {};

TEST_F(IncludeTest, PlainIncludeFormsAndNonErrors) {
    Write("a.ini", "!hit(s)\nhit(\"a\")\n");
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"!include(\"a.ini\")", "hit(\"a\")\n"},
        {"!INCLUDE ( \"a.ini\" )", "hit(\"a\")\n"},
        {"!include(/* c */\"a.ini\"// c\r\n)", "hit(\"a\")\n"},
        {"$f(s, \"a.ini\")\n!include(F)", "hit(\"a\")\n"},
        {"!include(\"\")", ""},
        {"!include(\"missing.ini\")", ""},
        {"!include(\"sub/missing.ini\")", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = ParseText(c.text);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(p.log, "");
        EXPECT_EQ(p.tree, c.tree);
    }
}

TEST_F(IncludeTest, PlainIncludeErrors) {
    Write("a.ini", "!hit()\nhit()\n");
    struct Case {
        const char* text;
        std::vector<std::string> messages;
        int error;
        bool at_end = false;  // found at the end of the text: line 2, empty excerpt
    } cases[] = {
        {"!include \"a.ini\"", {"left bracket expected in include"}, 1},
        {"!include", {"left bracket expected in include"}, 1, true},
        {"!include(\"a.ini\" x", {"right bracket expected in include"}, 1},
        {"!include(\"a.ini\"", {"right bracket expected in include"}, 1, true},
        {"!include(\"a.ini\", \"b.ini\")", {"right bracket expected in include"}, 1},
        // A name that cannot be read ends the directive with the reader's report
        // alone and the flag clear; the statement loop then meets ')'.
        {"!include(%name)",
         {"variable callback not specified: unable to read 'name' variable!\n", "unknown keyword "},
         1},
        {"!include(\"a.ini)", {"expected ending \""}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = ParseText(c.text);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.tree, "");
        std::string expected;
        for (const std::string& m : c.messages) {
            expected += c.at_end ? Report(m, "main.ini", 2, "") : Report(m, "main.ini", 1, c.text);
        }
        EXPECT_EQ(p.log, expected);
    }
}

TEST_F(IncludeTest, NamesWithSeparatorsFollowTheIncludingFile) {
    Write("b.ini", "which(\"root\")\n");
    Write("data/scripts/b.ini", "which(\"scripts\")\n");
    Write("data/scripts/sub/b.ini", "which(\"sub\")\n!include(\"deeper/c.ini\")\n");
    Write("data/scripts/sub/deeper/c.ini", "which(\"deeper\")\n");
    Write("data/scripts/sub/win.ini", "which(\"backslash\")\n");
    Write("data/scripts/main.ini",
          "!which(s)\n"
          "!include(\"sub/b.ini\")\n"  // relative to data/scripts/
          "!include(\"b.ini\")\n"      // a bare name: looked up like a top-level file
          "!include(\"sub\\\\win.ini\")\n");
    const Parsed p = Parse("data/scripts/main.ini");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
    EXPECT_EQ(p.tree, "which(\"sub\")\nwhich(\"deeper\")\nwhich(\"root\")\nwhich(\"backslash\")\n");
}

TEST_F(IncludeTest, IncludedResultIsSplicedInPlaceAndInsideBlocks) {
    Write("two.ini", "k(2)\nk(3) { k(4) }\n");
    const Parsed p = ParseText("!k(i)\nk(1) {\n!include(\"two.ini\")\nk(5)\n}\nk(6)\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.tree, "k(1) {\n  k(2)\n  k(3) {\n    k(4)\n  }\n  k(5)\n}\nk(6)\n");
}

TEST_F(IncludeTest, DeclarationsOfIncludedFileFollowTheIncludingBlock) {
    Write("decl.ini", "!inner(i)\n");
    // At top level the declaration stays; inside a block it ends with the block.
    Parsed p = ParseText("!include(\"decl.ini\")\ninner(1)\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.tree, "inner(1)\n");

    p = ParseText("!b()\nb() { !include(\"decl.ini\") inner(1) }\ninner(2)\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.tree, "b() {\n  inner(1)\n}\n");
    EXPECT_EQ(p.log, Report("unknown keyword inner", "main.ini", 3, "inner(2)"));
}

TEST_F(IncludeTest, IncludedFileSeesDeclarationsMadeBeforeTheInclude) {
    Write("use.ini", "k(2)\n");
    const Parsed p = ParseText("!k(i)\n!include(\"use.ini\")\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.tree, "k(2)\n");
}

TEST_F(IncludeTest, ErrorInIncludedFileIsReportedOutsideInAndStopsBoth) {
    Write("sub/bad.ini", "k(2)\nnope(1)\nk(3)\n");
    const Parsed p = ParseText("!k(i)\nk(1)\n!include(\"sub/bad.ini\")\nk(4)\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.tree, "k(1)\nk(2)\n");
    EXPECT_EQ(p.log,
              Report("unknown keyword nope", "main.ini", 3, "!include(\"sub/bad.ini\")") +
                  Report("unknown keyword nope", folder_.path() + "/sub/bad.ini", 2, "nope(1)"));
}

TEST_F(IncludeTest, VariablesReachIncludedFiles) {
    Write("var.ini", "!v(i, f)\nv(%n, %x.y)\n");
    TestVariables vars;
    vars.ints["n"] = 7;
    vars.floats["x"] = 1.5f;
    ParseOptions options;
    options.varlist = &vars;
    options.callbacks = TestVariables::All();
    const Parsed p = ParseText("!include(\"var.ini\")\n", options);
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.tree, "v(%n=7, %x.y=1.5)\n");
    EXPECT_EQ(vars.calls, (std::vector<std::string>{"int n", "float x y"}));
}

TEST_F(IncludeTest, DebugTraceNamesTheFileAsWritten) {
    Write("sub/a.ini", "!include(\"b.ini\")\n");
    fs_log::set_channel(kChannelCLOG, true);
    ParseOptions debug;
    debug.debug = true;
    Parsed p = ParseText("!include(\"sub/a.ini\")\n!include(\"nothere.ini\")\n", debug);
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log,
              "[parser debug] including file: sub/a.ini\n"
              "[parser debug] including file: b.ini\n"
              "[parser debug] including file: nothere.ini\n");

    p = ParseText("!include(\"sub/a.ini\")\n");  // debug off: no trace
    EXPECT_EQ(p.log, "");

    fs_log::set_channel(kChannelCLOG, false);  // channel off: no trace either
    p = ParseText("!include(\"sub/a.ini\")\n", debug);
    EXPECT_EQ(p.log, "");
}

// ---- constants across includes ----

TEST_F(IncludeTest, ConstantsFlowIntoIncludedFilesAndBack) {
    Write("c.ini", "$c(i, a)\n$a(i, 10)\n!k(i, i)\nk(a, c)\n");
    const Parsed p = ParseText("$a(i, 1)\n$b(i, 2)\n!include(\"c.ini\")\n$e(i, 5)\nk(a, b)\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
    EXPECT_EQ(p.tree, "k(10, 1)\nk(10, 2)\n");
    // Included constants newest first, then the earlier ones of the includer.
    EXPECT_EQ(p.constants, "e(5)\na(10)\nc(1)\nb(2)\na(1)\n");
}

TEST_F(IncludeTest, ConstantsDefinedBeforeAnErrorAreHandedBack) {
    Write("c.ini", "$c(i, 3)\nbroken(\n$d(i, 4)\n");
    const Parsed p = ParseText("$a(i, 1)\n!include(\"c.ini\")\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.constants, "c(3)\na(1)\n");
}

TEST_F(IncludeTest, ConstantsSurviveAnIncludeThatDefinesNone) {
    Write("empty.ini", "");
    const Parsed p = ParseText("$a(i, 1)\n!include(\"empty.ini\")\n!include(\"gone.ini\")\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.constants, "a(1)\n");
}

#if defined(HM_HEAP_FAULTS)
// The hand-back moves the list: the allocations of a script with n includes,
// each defining a constant, grow linearly in n. Copying the whole list on every
// include would make them grow with n^2.
TEST_F(IncludeTest, HandBackCostIsLinearInIncludes) {
    Write("one.ini", "$c(i, 1)\n");
    auto allocations = [&](int includes) {
        std::string text;
        for (int i = 0; i < includes; ++i) text += "!include(\"one.ini\")\n";
        Write("many.ini", text);
        const unsigned long before = heap_alloc_count();
        ParseOptions once;
        once.replay_observed = false;
        const Parsed p = Parse("many.ini", once);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(std::count(p.constants.begin(), p.constants.end(), '\n'), includes);
        return heap_alloc_count() - before;
    };
    const unsigned long small = allocations(200);
    const unsigned long large = allocations(800);
    // Exactly linear: four times the includes, four times the allocations
    // (give or take the fixed cost of one parse).
    EXPECT_LE(large, 4 * small + 16);
    EXPECT_GE(large, 4 * small - 16 * 4);
}
#endif

// ---- conditional includes ----

class ConditionalIncludeTest : public ScriptTest {
protected:
    void SetUp() override { Write("x.ini", "!hit()\nhit()\n"); }
};

// The truth of each operator is CompareTest's matrix. The two tables below are
// about reading a condition: signs and blanks in literals, a wrapped literal,
// constants, variables (a NaN among them) and comments around the operator, and
// the operands' order.
TEST_F(ConditionalIncludeTest, IntConditionsAreReadWhole) {
    struct Case {
        const char* condition;
        bool included;
    } cases[] = {
        {"-1 < 0", true},
        {"0 < -1", false},
        {"-5 <= - 5", true},
        {"2147483648 < 0", true},
        {"d>=2", true},
        {"d>2", false},
        {"D == 2", true},
        {"nosuch == 0", true},
        {"/* a */ 1 /* b */ == /* c */ 1 /* d */", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const std::string text =
            std::string("$d(i, 2)\n!include_if_int(") + c.condition + ", \"x.ini\")\n";
        const Parsed p = ParseText(text);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(p.tree, c.included ? "hit()\n" : "");
        if (std::string(c.condition).find("nosuch") == std::string::npos) {
            EXPECT_EQ(p.log, "");
        }
    }
}

TEST_F(ConditionalIncludeTest, FloatConditionsAreReadWhole) {
    struct Case {
        const char* condition;
        bool included;
    } cases[] = {
        {"q == 0.25", true},    {"0.5 > q", true},       {"q > q", false},    {"-0 == 0", true},
        {"-1.5 < -1.25", true}, {"%pos.x < 2", true},    {"%nan != 0", true}, {"%nan == 0", false},
        {"%nan != %nan", true}, {"%nan == %nan", false},
    };
    TestVariables vars;
    vars.floats["nan"] = std::numeric_limits<float>::quiet_NaN();
    vars.floats["pos"] = 1.5f;
    ParseOptions options;
    options.varlist = &vars;
    options.callbacks = TestVariables::All();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const std::string text =
            std::string("$q(f, 0.25)\n!include_if_float(") + c.condition + ", \"x.ini\")\n";
        const Parsed p = ParseText(text, options);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(p.log, "");
        EXPECT_EQ(p.tree, c.included ? "hit()\n" : "");
    }
}

TEST_F(ConditionalIncludeTest, EmptyNameDoesNothing) {
    for (const char* text : {"!include_if_int(1 == 1, \"\")", "!include_if_float(1 == 1, \"\")"}) {
        SCOPED_TRACE(text);
        const Parsed p = ParseText(text);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(p.log, "");
        EXPECT_EQ(p.tree, "");
    }
}

TEST_F(ConditionalIncludeTest, ErrorsReportBothMessagesAndSetTheFlag) {
    struct Case {
        const char* text;
        std::vector<std::string> messages;
        bool at_end = false;  // found at the end of the text: empty excerpt
    } cases[] = {
        {"!include_if_int 1 == 1, \"x.ini\")", {"left bracket expected in 'include_if_int'"}},
        {"!include_if_int(1==1, \"x.ini\")",
         {"invalid termination of integer", "int expected in 'include_if_int'"}},
        {"!include_if_int(1 == 1a, \"x.ini\")",
         {"invalid termination of integer", "int expected in 'include_if_int'"}},
        {"!include_if_int(- == 1, \"x.ini\")",
         {"expected number", "int expected in 'include_if_int'"}},
        {"!include_if_int(%v == 1, \"x.ini\")",
         {"variable callback not specified: unable to read 'v' variable!\n",
          "int expected in 'include_if_int'"}},
        {"!include_if_int(1 = 1, \"x.ini\")", {"operator expected in 'include_if_int'"}},
        {"!include_if_int(1 =< 1, \"x.ini\")", {"operator expected in 'include_if_int'"}},
        {"!include_if_int(1, \"x.ini\")", {"operator expected in 'include_if_int'"}},
        {"!include_if_int(1 == 1 \"x.ini\")", {"comma expected in 'include_if_int'"}},
        {"!include_if_int(1 == 1, \"x.ini)",
         {"expected ending \"", "string expected in 'include_if_int'"},
         true},
        {"!include_if_int(1 == 1, \"x.ini\"", {"right bracket expected in 'include_if_int'"}, true},
        {"!include_if_int(1 == 1, \"x.ini\", 2)", {"right bracket expected in 'include_if_int'"}},
        {"!include_if_float[1 == 1, \"x.ini\")", {"left bracket expected in 'include_if_float'"}},
        {"!include_if_float(1e3 == 1, \"x.ini\")",
         {"invalid termination of float", "float expected in 'include_if_float'"}},
        {"!include_if_float(1 == 1.5x, \"x.ini\")",
         {"invalid termination of float", "float expected in 'include_if_float'"}},
        {"$k(i, 1)\n!include_if_float(k == 1, \"x.ini\")",
         {"'k' const type != 'float'", "float expected in 'include_if_float'"}},
        {"!include_if_float(1.0 =! 1, \"x.ini\")", {"operator expected in 'include_if_float'"}},
        {"!include_if_float(1.0 == 1 \"x.ini\")", {"comma expected in 'include_if_float'"}},
        {"$n(i, 3)\n!include_if_float(1 == 1, n)",
         {"'n' const type != 'string'", "string expected in 'include_if_float'"}},
        {"!include_if_float(1 == 1, \"x.ini\"}", {"right bracket expected in 'include_if_float'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = ParseText(c.text);
        EXPECT_EQ(p.error, 1);
        EXPECT_EQ(p.tree, "");
        // The failing line is the last one of the text.
        const std::string text = c.text;
        const std::size_t break_at = text.rfind('\n');
        const int line = (break_at == std::string::npos ? 1 : 2) + (c.at_end ? 1 : 0);
        const std::string excerpt = c.at_end                        ? ""
                                    : break_at == std::string::npos ? text
                                                                    : text.substr(break_at + 1);
        std::string expected;
        for (const std::string& m : c.messages) expected += Report(m, "main.ini", line, excerpt);
        EXPECT_EQ(p.log, expected);
    }
}

// ---- bounds ----

class IncludeBoundsTest : public ScriptTest {};

TEST_F(IncludeBoundsTest, FileIncludingItselfEndsAtTheDepthLimit) {
    Write("self.ini", "!k(i)\nk(1)\n!include(\"self.ini\")\n");
    const Parsed p = Parse("self.ini");
    EXPECT_EQ(p.error, 1);
    // One node per level that ran: the top file and kMaxIncludeDepth includes.
    std::string nodes;
    for (int i = 0; i <= kMaxIncludeDepth; ++i) nodes += "k(1)\n";
    EXPECT_EQ(p.tree, nodes);
    // The report is forwarded through every including parser: one per level.
    const std::string report =
        Report("include depth limit (64) exceeded", "self.ini", 3, "!include(\"self.ini\")");
    std::string expected;
    for (int i = 0; i <= kMaxIncludeDepth; ++i) expected += report;
    EXPECT_EQ(p.log, expected);
}

TEST_F(IncludeBoundsTest, CycleThroughThreeFilesEndsInTheSameError) {
    Write("a.ini", "!include(\"b.ini\")\n");
    Write("b.ini", "!include(\"c.ini\")\n");
    Write("c.ini", "!include(\"a.ini\")\n");
    const Parsed p = Parse("a.ini");
    EXPECT_EQ(p.error, 1);
    EXPECT_NE(p.log.find("include depth limit (64) exceeded"), std::string::npos);
}

TEST_F(IncludeBoundsTest, ChainOfExactlyTheLimitIsParsed) {
    // level0 includes level1 ... level64 (depth 64) calls hit(); a level65 is
    // one too deep.
    for (int i = 0; i < kMaxIncludeDepth; ++i) {
        Write("level" + std::to_string(i) + ".ini",
              "!include(\"level" + std::to_string(i + 1) + ".ini\")\n");
    }
    Write("level64.ini", "!hit()\nhit()\n");
    Parsed p = Parse("level0.ini");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
    EXPECT_EQ(p.tree, "hit()\n");

    Write("level64.ini", "!include(\"level65.ini\")\n");
    Write("level65.ini", "!hit()\nhit()\n");
    p = Parse("level0.ini");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.tree, "");
    EXPECT_NE(p.log.find(Report("include depth limit (64) exceeded", "level64.ini", 1,
                                "!include(\"level65.ini\")")),
              std::string::npos);
}

TEST_F(IncludeBoundsTest, BlocksCountAcrossIncludes) {
    // 200 blocks here and 100 in the included file: the limit holds for the
    // total depth, not for each file's own.
    auto blocks = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "b() {";
        return s;
    };
    Write("deep.ini", "!b()\n" + blocks(200) + "!include(\"deeper.ini\")");
    Write("deeper.ini", blocks(100));
    Parsed p = Parse("deep.ini");
    EXPECT_EQ(p.error, 1);
    EXPECT_NE(p.log.find("block nesting limit (" + std::to_string(kMaxBlockDepth) + ") exceeded"),
              std::string::npos);

    Write("deeper.ini", blocks(kMaxBlockDepth - 200));  // exactly at the limit
    p = Parse("deep.ini");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
}

TEST_F(IncludeBoundsTest, TotalTextCountsTheTopFileAndEveryLoadOfOneParse) {
    // A parse that has loaded nearly the whole budget through earlier
    // includes: the fixture starts the top-level parser's count there rather
    // than load a gigabyte (about 40 s of CPU under the sanitizers). The top
    // file's own text counts, and so does every load of the same file.
    const std::string piece = "k()\n";  // 4 units
    const std::string main =
        "!k()\n!include(\"piece.ini\")\n!include(\"piece.ini\")\n"
        "!include(\"piece.ini\")\n";
    Write("piece.ini", piece);
    Write("main.ini", main);
    const uint64_t at_bound = kMaxTotalTextLength - main.size() - 3 * piece.size();
    struct Case {
        uint64_t spent;  // units loaded by earlier includes
        int error;
        const char* tree;
        std::string log;
    };
    const Case cases[] = {
        {at_bound, 0, "k()\nk()\nk()\n", ""},
        {at_bound + 1, 1, "k()\nk()\n",
         Report("total text limit (1073741824) exceeded", "main.ini", 4,
                "!include(\"piece.ini\")")},
        {at_bound + 3 * piece.size(), 1, "",
         Report("total text limit (1073741824) exceeded", "main.ini", 2,
                "!include(\"piece.ini\")")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spent);
        fs_log::Capture capture;
        ParserPtr parser = Open("main.ini");
        ASSERT_TRUE(parser);
        parser->included_text = c.spent;
        int error = 0;
        KeywordPtr tree(parser->ParseTopLevel(&error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(RenderTree(tree.get()), c.tree);
        EXPECT_EQ(capture.text(), c.log);
    }
}

TEST_F(IncludeBoundsTest, PathLongerThanTheBufferIsRefusedNotCut) {
    // The directory of main.ini is "<folder>/"; a name with a separator is
    // appended to it. 255 characters fit, 256 do not.
    const std::string dir = folder_.path() + "/";
    const std::size_t room = kPathFieldSize - 1 - dir.size();
    ASSERT_GT(room, 10u);
    const std::string fits = "d/" + std::string(room - 6, 'y') + ".ini";
    ASSERT_EQ(dir.size() + fits.size(), 255u);
    Write(fits, "!hit()\nhit()\n");
    Parsed p = ParseText("!include(\"" + fits + "\")\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
    EXPECT_EQ(p.tree, "hit()\n");

    // One more character: refused with an error, not cut to the name above.
    const std::string too_long = "d/" + std::string(room - 5, 'y') + ".ini";
    const std::string line = "!include(\"" + too_long + "\")";
    p = ParseText(line + "\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.tree, "");
    EXPECT_EQ(p.log, Report("include path limit (255) exceeded", "main.ini", 1, line));

    // A bare name is used as it is: 255 characters fit, 256 do not.
    const std::string bare_line = "!include(\"" + std::string(256, 'z') + "\")";
    p = ParseText(bare_line + "\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.log, Report("include path limit (255) exceeded", "main.ini", 1, bare_line));
    p = ParseText("!include(\"" + std::string(255, 'z') + "\")\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
}

TEST_F(IncludeBoundsTest, FileRefusedForItsDirectoryFailsTheParse) {
    // A bare name found in a source whose root is longer than a parser's
    // directory field: the included parser refuses the file under its own
    // name, and the include is an error, not an empty file.
    std::string far = folder_.path();
    while (far.size() < kPathFieldSize + 10) far += "/ffffffffffffffffffff";
    std::filesystem::create_directories(far);
    std::ofstream(far + "/far.ini") << "!hit()\nhit()\n";
    fs::add_source(far.c_str(), 1);
    const std::string line = "!include(\"far.ini\")";
    const Parsed p = ParseText("!a()\na()\n" + line + "\na()\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.tree, "a()\n");
    EXPECT_NE(p.log.find("directory limit (255) exceeded"), std::string::npos) << p.log;
    EXPECT_NE(p.log.find(Report("cannot include file 'far.ini'", "main.ini", 3, line)),
              std::string::npos)
        << p.log;
}

// ---- out of memory ----

#if defined(HM_HEAP_FAULTS)
TEST_F(IncludeTest, OutOfMemoryNeverLeavesAConstantWithoutItsValue) {
    Write("sub/inc.ini", "!v(v3, v4)\n$c(v3, [1, 2, 3])\n$d(v4, [1, 2, 3, 4])\nv(c, d)\n");
    Write("main.ini",
          "!k(i, f, s)\n$a(i, 1)\n$b(s, \"text\")\n!include(\"sub/inc.ini\")\n"
          "!include_if_int(a == 1, \"sub/inc.ini\")\n"
          "!include_if_float(1.5 > 1, \"sub/inc.ini\")\nk(a, 2.5, b) { k(2, 0.5, \"x\") }\n");
    // Parses with the n-th allocation failing (0: none); returns how many
    // allocations the parse made.
    auto run = [&](unsigned long fail_at, Parsed* out) -> unsigned long {
        fs_log::Capture capture;
        ParserPtr parser = Open("main.ini");
        if (!parser) return 0;
        const unsigned long before = heap_alloc_count();
        heap_fail_nth(fail_at);
        KeywordPtr tree(parser->ParseTopLevel(&out->error));
        heap_fail_nth(0);
        const unsigned long used = heap_alloc_count() - before;
        for (const CBLPARSE_KEYWORD* c = parser->constants; c; c = c->next) {
            EXPECT_NE(c->params, nullptr) << c->name;
            if (c->params) {
                EXPECT_EQ(c->params->next, nullptr);
            }
        }
        out->tree = RenderTree(tree.get());
        out->log = capture.text();
        return used;
    };
    Parsed full;
    const unsigned long total = run(0, &full);
    ASSERT_EQ(full.error, 0);
    ASSERT_GT(total, 20u);
    // Fail each allocation in turn: none may crash, leak or leave a constant
    // without its value, and a stopped parse always says why.
    for (unsigned long n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        Parsed p;
        run(n, &p);
        if (p.error) {
            EXPECT_NE(p.log, "");
        }
    }
}
#endif

}  // namespace
}  // namespace script_test
