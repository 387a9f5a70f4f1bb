// Constant definitions: '$name(type, value)'.
#include "tests/parser/script_fixture.h"
#include "support/heap.h"

namespace script_test {
namespace {

// Feeds short scripts to the parser and compares up to four results: the error flag, the log, the
// rendered keyword tree and the rendered constant list. Most cases go through ParseText, which
// reports the text as main.ini. The tests of the stored value and of failed allocations open a
// parser themselves, because they inspect it after the parse or arm a fault between opening and
// parsing. Together they cover accepted forms, lookup, lifetime, shadowing, reads that warn, and
// errors that end the parse.
class ConstDefTest : public ScriptTest {};

TEST_F(ConstDefTest, DefinitionsOfEveryTypeAndForm) {
    struct Case {
        const char* text;
        // A second definition is added in front and does not replace the first, so two definitions
        // of x leave both x(2) and x(1).
        const char* constants;  // the list afterwards, newest first
    } cases[] = {
        {"$Speed(F, 2.5)", "speed(2.5)\n"},
        {"$x(i, 1)\n$x(i, 2)", "x(2)\nx(1)\n"},
        {"$n(N, -4)", "n(-4)\n"},
        {"$n(I,7)", "n(7)\n"},
        {"$v(v3, [1, 2, 3])", "v([1.0, 2.0, 3.0])\n"},
        {"$c(V4, [1, 0, 0, 0.5])", "c([1.0, 0.0, 0.0, 0.5])\n"},
        {"$t(s, \"text\")", "t(\"text\")\n"},
        {"$t(S, \"a\\tb\")", "t(\"a\\tb\")\n"},
        {"$x(i, 1)\n$y(i, x)", "y(1)\nx(1)\n"},
        {"$a(v3, [1,2,3])\n$b(v3, A)", "b([1.0, 2.0, 3.0])\na([1.0, 2.0, 3.0])\n"},
        {"$s(s, \"q\")\n$t(s, S)", "t(\"q\")\ns(\"q\")\n"},
        {"$f( f /* c */ , // c\r\n -0.5 ) ", "f(-0.5)\n"},
        {"$Mixed_9(i, 3)", "mixed_9(3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = ParseText(c.text);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(p.log, "");
        // A definition adds no keyword node, so the tree stays empty although the parse succeeds.
        EXPECT_EQ(p.tree, "");
        EXPECT_EQ(p.constants, c.constants);
    }
}

TEST_F(ConstDefTest, ConstantsAreReadByNameWithoutRegardToCase) {
    const Parsed p = ParseText(
        "$Speed(F, 2.5)\n$N(i, 3)\n$p(v4, [1, 2, 3, 4])\n$t(s, \"x\")\n"
        "!k(f, i, v4, s)\nk(SPEED, n, P, T)\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
    // The tree holds the constants' values in place of the names used in the call.
    EXPECT_EQ(p.tree, "k(2.5, 3, [1.0, 2.0, 3.0, 4.0], \"x\")\n");
}

TEST_F(ConstDefTest, ConstantsOutliveTheirBlock) {
    // k is declared outside the block so that both calls can use it. The second k(inner) stands
    // after the closing brace and must still read 7.
    const Parsed p = ParseText("!b()\n!k(i)\nb() { $inner(i, 7) k(inner) }\nk(inner)\n");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.tree, "b() {\n  k(7)\n}\nk(7)\n");
    EXPECT_EQ(p.constants, "inner(7)\n");
}

TEST_F(ConstDefTest, RedefinitionWithAnotherTypeShadowsTheOld) {
    // Lookup takes the newest x, the float, and does not go on to the older int x that would have
    // fitted k(i).
    const Parsed p = ParseText("$x(i, 1)\n$x(f, 2)\n!k(i)\nk(x)\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.constants, "x(2.0)\nx(1)\n");
    EXPECT_EQ(p.log, Report("'x' const type != 'int'", "main.ini", 4, "k(x)"));
}

// These reads log a message but leave the error flag clear, so the constant is still created with
// a fallback value.
TEST_F(ConstDefTest, ReadsThatWarnStillDefine) {
    TestVariables vars;
    ParseOptions options;
    options.varlist = &vars;
    // With no callbacks a '%' read is an error that defines nothing, as '$n(s, %v)' shows in the
    // error table further down. With them, the empty vars makes 'gone' merely not found.
    options.callbacks = TestVariables::All();
    struct Case {
        const char* text;
        // The fallback depends on the path: for v4 a missing variable gives 0, 0, 0, 0, while an
        // unknown name leaves the default 0, 0, 0, 1.
        const char* constants;
        const char* message;
    } cases[] = {
        {"$u(i, nosuch)", "u(0)\n", "WARNING unknown const name 'nosuch'"},
        {"$u(f, nosuch)", "u(0.0)\n", "WARNING unknown const name 'nosuch'"},
        {"$u(s, nosuch)", "u(\"???parser error???\")\n", "WARNING unknown const name 'nosuch'"},
        {"$u(f, %gone)", "u(0.0)\n", "float variable 'gone' not found!\n"},
        {"$u(v3, %gone)", "u([0.0, 0.0, 0.0])\n", "vec3 variable 'gone' not found!\n"},
        {"$u(v4, %gone)", "u([0.0, 0.0, 0.0, 0.0])\n", "vec4 variable 'gone' not found!\n"},
        // A vector reader that finds no vector returns nothing with the flag
        // clear: the constant keeps its type's default value.
        {"$u(v3, nosuch)", "u([0.0, 0.0, 0.0])\n", "vec3 wrong syntax or const name"},
        {"$u(v4, nosuch)", "u([0.0, 0.0, 0.0, 1.0])\n", "vec4 wrong syntax or const name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = ParseText(c.text, options);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(p.constants, c.constants);
        EXPECT_EQ(p.log, Report(c.message, "main.ini", 1, c.text));
    }
}

// A parameter read straight from a variable is rendered with its source, such as '%n=7'. A
// constant keeps the value alone, so the call below prints plain values.
TEST_F(ConstDefTest, ValuesFromVariablesKeepNeitherNameNorMember) {
    TestVariables vars;
    vars.floats["pos"] = 1.25f;
    vars.ints["n"] = -3;
    vars.strings["who"] = "me";
    vars.vectors["v"] = {1, 2, 3};
    vars.vectors["w"] = {1, 2, 3, 4};
    ParseOptions options;
    options.varlist = &vars;
    options.callbacks = TestVariables::All();
    const Parsed p = ParseText(
        "$a(f, %pos.x)\n$b(i, %n)\n$c(s, %who)\n$d(v3, %v)\n$e(v4, %w)\n"
        "!k(f, i, s, v3, v4)\nk(a, b, c, d, e)\n",
        options);
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.log, "");
    EXPECT_EQ(p.constants,
              "e([1.0, 2.0, 3.0, 4.0])\nd([1.0, 2.0, 3.0])\nc(\"me\")\nb(-3)\na(1.25)\n");
    EXPECT_EQ(p.tree, "k(1.25, -3, \"me\", [1.0, 2.0, 3.0], [1.0, 2.0, 3.0, 4.0])\n");
    // There is one lookup per definition, in script order, and the call to k adds none: variables
    // are read when the constant is defined, not when it is used. The member after the dot reaches
    // the callback as 'x'.
    EXPECT_EQ(vars.calls,
              (std::vector<std::string>{"float pos x", "int n", "string who", "vec3 v", "vec4 w"}));
}

TEST_F(ConstDefTest, StringConstantHoldsBothTexts) {
    // The parser is declared outside the inner block so that it outlives the tree, which is freed
    // at the closing brace. The constants belong to the parser and must still be readable then.
    ParserPtr parser;
    {
        Write("main.ini", "$t(s, \"\xC3\xA9t\xC3\xA9\")\n");
        parser = Open("main.ini");
        ASSERT_TRUE(parser);
        int error = 0;
        KeywordPtr tree(parser->ParseTopLevel(&error));
        EXPECT_EQ(error, 0);
    }
    ASSERT_NE(parser->constants, nullptr);
    // The cast gives null for a value of another type, so the assertion after it checks the type
    // too.
    const auto* value = dynamic_cast<const CBLPARSE_STRING*>(parser->constants->params);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->value, "\xC3\xA9t\xC3\xA9");
    ASSERT_NE(value->wvalue, nullptr);
    // The same text has two lengths: five bytes in UTF-8, where each accented letter takes two,
    // and three 16-bit units here.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value->wvalue)), u"\u00e9t\u00e9");
    EXPECT_EQ(value->name, nullptr);
    EXPECT_EQ(value->member, 0);
}

TEST_F(ConstDefTest, ErrorsDefineNothingAndStopTheParse) {
    // Forty letters already exceed the limit, so a name must be shorter than the number in the
    // message.
    const std::string name40(40, 'n');
    struct Case {
        std::string text;
        // One failure can log twice: first the value reader's own report, then the definition's.
        std::vector<std::string> messages;
        bool at_end = false;   // found at the end of the text: line 2, empty excerpt
        // Needed when the reports of one case name different lines, which the single line number
        // computed in the loop cannot express.
        std::string log = "";  // the whole log, when it is not the messages above
    } cases[] = {
        {"$x(int, 5)", {"unexpected character in const def"}},
        {"$x(i 5)", {"unexpected character in const def"}},
        {"$x(i, 5, 6)", {"unexpected character in const def"}},
        {"$x()", {"unexpected character in const def"}},
        {"$x(i)", {"unexpected character in const def"}},
        {"$x(,i, 5)", {"unexpected character in const def"}},
        {"$x(v 3, [1, 2, 3])", {"unexpected character in const def"}},
        {"$x(v5, [1, 2, 3])", {"unexpected character in const def"}},
        {"$x(vec3, [1, 2, 3])", {"unexpected character in const def"}},
        {"$x(q, 1)", {"unexpected character in const def"}},
        {"$x(i, 5 ]", {"unexpected character in const def"}},
        {"$x(v3, (1, 2, 3))",
         {"vec3 wrong syntax or const name", "unexpected character in const def"}},
        {"$x(i, 5", {"unexpected character in const def"}, true},
        // The int reader puts the end of the text back by stepping onto the
        // final LF, finds no name there, and warns; then ')' is missing.
        {"$x(i,",
         {},
         true,
         Report("WARNING unknown const name ''", "main.ini", 1, "") +
             Report("unexpected character in const def", "main.ini", 2, "")},
        {"$x(i", {"unexpected character in const def"}, true},
        {"$x", {"left bracket expected in const def"}, true},
        {"$ x(i, 1)", {"left bracket expected in const def"}},
        {"$x[i, 1]", {"left bracket expected in const def"}},
        {"$" + name40 + "(i, 1)", {"word limit (40) exceeded", "error in const def"}},
        {"$n(i, 12a)", {"invalid termination of integer"}},
        {"$n(f, 1e3)", {"invalid termination of float"}},
        {"$n(s, %v)", {"variable callback not specified: unable to read 'v' variable!\n"}},
        {"$n(v3, [1 2 3])", {"comma after 1st float missed in vec3"}},
        {"$n(v4, [1, 2, 3])", {"comma after 3rd float missed in vec4"}},
        {"$s(s, \"open", {"expected ending \""}, true},
        {"$i(i, 1)\n$n(f, i)", {"'i' const type != 'float'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = ParseText(c.text);
        EXPECT_EQ(p.error, 1);
        EXPECT_EQ(p.tree, "");
        // Nothing but an earlier constant of the text is defined.
        EXPECT_EQ(p.constants, c.text.rfind("$i(i, 1)", 0) == 0 ? "i(1)\n" : "");
        const std::size_t break_at = c.text.rfind('\n');
        const int line = (break_at == std::string::npos ? 1 : 2) + (c.at_end ? 1 : 0);
        const std::string excerpt = c.at_end                        ? ""
                                    : break_at == std::string::npos ? c.text
                                                                    : c.text.substr(break_at + 1);
        std::string expected;
        for (const std::string& m : c.messages) expected += Report(m, "main.ini", line, excerpt);
        EXPECT_EQ(p.log, c.log.empty() ? expected : c.log);
    }
}

TEST_F(ConstDefTest, ErrorStopsBeforeLaterStatements) {
    // The bad definition sits in the middle: k(1) before it stays in the tree, while k(2) and the
    // constant m after it are never reached.
    const Parsed p = ParseText("!k(i)\nk(1)\n$n(i, 12a)\nk(2)\n$m(i, 3)\n");
    EXPECT_EQ(p.error, 1);
    EXPECT_EQ(p.tree, "k(1)\n");
    EXPECT_EQ(p.constants, "");
}

#if defined(HM_HEAP_FAULTS)
TEST_F(ConstDefTest, OutOfMemoryForNodeOrSlotStopsWithAReport) {
    // The definition's first allocation is its node, the second its slot.
    for (unsigned long n : {1ul, 2ul}) {
        SCOPED_TRACE(n);
        Write("main.ini", "$x(i, 5)\n");
        fs_log::Capture capture;
        ParserPtr parser = Open("main.ini");
        ASSERT_TRUE(parser);
        int error = 0;
        // Armed only after the file is written and the parser opened, so that the count starts
        // with the allocations of the parse itself.
        heap_fail_nth(n);
        KeywordPtr tree(parser->ParseTopLevel(&error));
        // Disarmed before the checks, which allocate strings of their own.
        heap_fail_nth(0);
        EXPECT_EQ(error, 1);
        // With n = 2 the node already exists when its slot fails, yet it must not remain in the
        // list without a value.
        EXPECT_EQ(parser->constants, nullptr);
        EXPECT_EQ(capture.text(), Report("out of memory", "main.ini", 1, "$x(i, 5)"));
    }
}
#endif

}  // namespace
}  // namespace script_test
