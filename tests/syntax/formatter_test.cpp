// FormatScript: the layout of each construct, the texts it refuses, and the
// layout's properties (format_check.h) on every text of the tables.
#include <gtest/gtest.h>

#include <string>

#include "cblparse/format.h"
#include "tests/syntax/format_check.h"
#include "tests/syntax/syntax_fixture.h"

namespace {

using syntax_test::Utf16;
using syntax_test::Utf8;

// Runs scripts through FormatScript and compares the result with the exact text expected, or with
// the exact refusal. The layout tests are tables of cases that go through one shared check, which
// also tests the general layout properties and lays the same script out again with its blanks
// redrawn. The refusal test expects no text at all, only a message and a position. A case names
// its construct, the input, the expected layout and, where it differs from 4, the indentation.
struct LayoutCase {
    const char* what;
    const char* text;
    const char* laid;
    uint32_t indent = 4;
};

// The layout, its properties, and the same layout whatever the blanks.
void ExpectLayout(const LayoutCase& c) {
    // Names the case in failures from here on. The ASSERTs below return from this function only,
    // so the caller's loop still goes on to the remaining cases.
    SCOPED_TRACE(c.what);
    CBLPARSE_FORMAT_OPTIONS options;
    options.indent = c.indent;
    const CBLPARSE_TEXT text = Utf16(c.text);
    const CBLPARSE_FORMAT_RESULT result = FormatScript(text, options);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(Utf8(result.text), c.laid);
    // CheckLayout gives "" or names the first property broken, so a failure prints what went
    // wrong.
    EXPECT_EQ(format_check::CheckLayout(text, result.text, options), "");
    int redrawn = 0;
    // Seeds are fixed, so a failure with redrawn blanks comes back on the next run.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        const std::optional<CBLPARSE_TEXT> reblanked = format_check::Reblank(text, seed);
        // Reblank gives nothing when the new blanks would change the tokens, as when two words
        // lose the blank between them; such a draw proves nothing and is skipped.
        if (!reblanked) continue;
        ++redrawn;
        const CBLPARSE_FORMAT_RESULT again = FormatScript(*reblanked, options);
        ASSERT_TRUE(again.ok) << Utf8(*reblanked);
        EXPECT_EQ(Utf8(again.text), c.laid) << "blanks redrawn: " << Utf8(*reblanked);
    }
    // Without at least one usable draw among the 40 seeds, the loop above would have tested
    // nothing.
    EXPECT_GT(redrawn, 0);
}

// A line break in the input does not by itself decide where a line ends: "a(\n2\n)" comes out as
// a(2), while calls that shared a line are split. The last case shows that unknown names and stray
// words are still laid out, since only the tokens and brackets matter here.
TEST(FormatLayout, Statements) {
    const LayoutCase cases[] = {
        {"a declaration", "!Window( s ,i,  i )", "!Window(s, i, i)\n"},
        {"a declaration's parameter names", "!Light(v3   position,V4 colour , float\trange)",
         "!Light(v3 position, V4 colour, float range)\n"},
        {"a declaration without types", "!Pause ( )", "!Pause()\n"},
        {"a call", "Window ( \"Harrowmere\" ,1280 ,720 )", "Window(\"Harrowmere\", 1280, 720)\n"},
        {"one statement a line", "!a(i) !b()   a(1) b() a(\n2\n)",
         "!a(i)\n!b()\na(1)\nb()\na(2)\n"},
        {"a constant", "$Speed ( F , 2.5 )\n$up(v3,[0,1,0])",
         "$Speed(F, 2.5)\n$up(v3, [0, 1, 0])\n"},
        {"vectors", "pos([ -1.5 , 0 , 2 ]) c([1,half,0.25,1])",
         "pos([-1.5, 0, 2])\nc([1, half, 0.25, 1])\n"},
        {"a minus and its number", "n(42, - 7, -\t8)", "n(42, -7, -8)\n"},
        {"variable references", "f(% pos . y, %v)", "f(%pos.y, %v)\n"},
        {"an include", "!include ( \"common/keys.ini\" )", "!include(\"common/keys.ini\")\n"},
        {"conditions",
         "!include_if_int(quality>=2,\"high.ini\")\n!include_if_float( %level!=%level ,\"n\")",
         "!include_if_int(quality >= 2, \"high.ini\")\n"
         "!include_if_float(%level != %level, \"n\")\n"},
        {"an operator's characters are one operator", "!include_if_int(a < = -1, \"x\")",
         "!include_if_int(a <= -1, \"x\")\n"},
        {"a semicolon after a call", "Music(0.8) ;\nMusic(1);", "Music(0.8);\nMusic(1);\n"},
        {"a script that does not check", "Musik(0.5) foo bar(1, 2) x",
         "Musik(0.5)\nfoo bar(1, 2)\nx\n"},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c);
}

// The trailing 2 and 0 in the last two cases replace the default indentation of 4; with 0 the
// blocks still break into lines but nothing is moved in.
TEST(FormatLayout, Blocks) {
    const LayoutCase cases[] = {
        {"a block indents its statements",
         "Level(\"Harbour\"){Spawn(\"player\",[0,0,0]) Group(){Spawn(\"gull\",[4,10,2])}}",
         "Level(\"Harbour\") {\n"
         "    Spawn(\"player\", [0, 0, 0])\n"
         "    Group() {\n"
         "        Spawn(\"gull\", [4, 10, 2])\n"
         "    }\n"
         "}\n"},
        {"a '{' on the line after its call", "a()\n{\nb()\n}", "a() {\n    b()\n}\n"},
        {"an empty block", "Level(\"Empty\") {  \n\n }\nb(){}", "Level(\"Empty\") {}\nb() {}\n"},
        {"a short block is not joined", "a() { b() }", "a() {\n    b()\n}\n"},
        {"a semicolon after a block", "a() {};", "a() {};\n"},
        {"declarations in a block", "g(){!t(s) t(\"in\")}", "g() {\n    !t(s)\n    t(\"in\")\n}\n"},
        {"the indentation asked for", "a(){b(){c()}}", "a() {\n  b() {\n    c()\n  }\n}\n", 2},
        {"no indentation", "a(){b()}", "a() {\nb()\n}\n", 0},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c);
}

// Empty lines survive only between statements or comments, and there at most one: the three
// between a() and b() in the first case become one, while those after '{', before '}' or within a
// call's brackets go.
TEST(FormatLayout, EmptyLines) {
    const LayoutCase cases[] = {
        {"at most one in a row", "a()\n\n\n\nb()\nc()", "a()\n\nb()\nc()\n"},
        {"none at a block's start or end", "a() {\n\n\n b()\n\n c()\n\n}\n",
         "a() {\n    b()\n\n    c()\n}\n"},
        {"none at the text's start or end", "\n\n\na()\n\n\n", "a()\n"},
        {"none inside a call", "a(1,\n\n\n2)", "a(1, 2)\n"},
        {"kept around comments", "a()\n\n// next\n\nb()", "a()\n\n// next\n\nb()\n"},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c);
}

// A line comment runs to the end of its line, so whatever follows has to start a new one, or it
// would become part of the comment. That is why "a(1, // one" is followed by the 2 on a line of
// its own, four blanks in, and why '{' stays on the next line after "a() // c". A block comment
// forces no break by itself: it stays beside the call it begins a line with, and ends the line
// when it follows one.
TEST(FormatLayout, Comments) {
    const LayoutCase cases[] = {
        {"at a line's end, one blank before", "a(1)   // one\nb()//two",
         "a(1) // one\nb() //two\n"},
        {"on its own line, indented with the block", "a() {\n// first\n  b()\n     // last\n}",
         "a() {\n    // first\n    b()\n    // last\n}\n"},
        {"a line comment loses its end's blanks", "// c \t \na()", "// c\na()\n"},
        {"inside a call", "a( /* x */ 2 /* y */ , 3 /* z */ )",
         "a(/* x */ 2 /* y */, 3 /* z */)\n"},
        {"between a minus and its number", "n(- /* minus */ 7)", "n(- /* minus */ 7)\n"},
        {"a block comment's lines as written", "  /* a\n     b */\na()", "/* a\n     b */\na()\n"},
        {"code after a comment that ends a line of code", "a() /* c */ b()", "a() /* c */\nb()\n"},
        {"code after a comment that begins a line", "a()\n  /* c */ b() /* d */ {  }",
         "a()\n/* c */ b() /* d */ {}\n"},
        {"a line comment in a call continues it a level deeper", "a(1, // one\n2)",
         "a(1, // one\n    2)\n"},
        {"a comment on its own line in a call", "w(\n// title\n\"x\",\n 1)",
         "w(\n    // title\n    \"x\", 1)\n"},
        {"a closing bracket after a line comment", "a(1 // one\n)", "a(1 // one\n)\n"},
        {"a comment in an empty block", "a() { // c\n}\nb() { /* d */ }",
         "a() { // c\n}\nb() { /* d */\n}\n"},
        {"a comment before a block", "a() // c\n{ b() }", "a() // c\n{\n    b()\n}\n"},
        {"only a comment", "  // c", "// c\n"},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c);
}

// Some blanks have to stay because dropping them would change the tokens: "1 .5" would run
// together as 1.5, and "/ /" would open a comment. In "x .y" no such thing happens, so that blank
// goes.
TEST(FormatLayout, TokensAsWritten) {
    const LayoutCase cases[] = {
        {"numbers", "f(2.50, 1., 007, -0)", "f(2.50, 1., 007, -0)\n"},
        {"strings with escapes and line breaks", "say(\"a \\\"b\\\"\\t\\q\n  c\" )",
         "say(\"a \\\"b\\\"\\t\\q\n  c\")\n"},
        {"names in any case", "WINDOW(Title)", "WINDOW(Title)\n"},
        {"units outside ASCII stay beside a name", "!a(i  posé, s naïve name)",
         "!a(i posé, s naïve name)\n"},
        {"a number and a '.' keep their blank", "a(1 .5, x .y)", "a(1 .5, x.y)\n"},
        {"a '/' and what would make a comment of it", "a(/ /, / *)", "a(/ /, / *)\n"},
        {"words keep their blank", "a(b c)", "a(b c)\n"},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c);
}

// The first line break outside strings and comments sets the form for the whole layout, so a later
// CR LF becomes LF in the second case. Breaks inside a string or block comment belong to their
// token and are kept unchanged.
TEST(FormatLayout, LineBreaksAndMark) {
    const LayoutCase cases[] = {
        {"CR LF as the first line break says", "a()\r\nb() {c()}\n\n\nd()",
         "a()\r\nb() {\r\n    c()\r\n}\r\n\r\nd()\r\n"},
        {"LF as the first line break says", "a()\nb()\r\nc()", "a()\nb()\nc()\n"},
        {"LF without a line break", "a() b()", "a()\nb()\n"},
        {"a lone CR is a blank", "a(1,\r2)\r\rb()", "a(1, 2)\nb()\n"},
        {"a leading U+FEFF", "\xEF\xBB\xBF  a()",
         "\xEF\xBB\xBF"
         "a()\n"},
        {"line breaks inside a comment or string are no line break", "/* a\r\n */ s(\"\n\")\r\nb()",
         "/* a\r\n */ s(\"\n\")\r\nb()\r\n"},
    };
    for (const LayoutCase& c : cases) ExpectLayout(c);
}

// A text of nothing but blanks and line breaks is accepted and gives an empty layout, without the
// final line break that other layouts end in.
TEST(FormatLayout, NothingToLay) {
    for (const char* text : {"", " \t\n\r\n  ", "\xEF\xBB\xBF", "\xEF\xBB\xBF \n"}) {
        const CBLPARSE_FORMAT_RESULT result = FormatScript(Utf16(text));
        ASSERT_TRUE(result.ok);
        // Only a leading U+FEFF is left over; its first UTF-8 byte tells which inputs have it.
        EXPECT_EQ(Utf8(result.text), text[0] == '\xEF' ? "\xEF\xBB\xBF" : "") << text;
    }
}

struct RefusalCase {
    const char* text;
    const char* message;
    uint32_t line;  // 0-based
    uint32_t column;
};

// The position is that of the opening character for something left unclosed, and of the closing
// one for a bracket that is unmatched or of the wrong kind. With two '{' and one '}' the inner
// pair closes, so the outer '{' at column 4 is reported.
TEST(FormatLayout, RefusesWhatCannotBeRead) {
    const RefusalCase cases[] = {
        {"a(\"x)", "unclosed string", 0, 2},
        {"a(\"x\\\")", "unclosed string", 0, 2},
        {"a()\n/* x", "unclosed block comment", 1, 0},
        {"/*/", "unclosed block comment", 0, 0},
        {"a(1", "unclosed '('", 0, 1},
        {"a() {\n  b() {\n  }", "unclosed '{'", 0, 4},
        {"v([1, 2)", "')' does not match the '[' at 1:3", 0, 7},
        {"a())", "unmatched ')'", 0, 3},
        {"a()\n}", "unmatched '}'", 1, 0},
        {"]", "unmatched ']'", 0, 0},
        // The first fault in the text: a stray bracket before an open string.
        {"a)(\"", "unmatched ')'", 0, 1},
        // A bracket inside a string or comment is none.
        {"a(\")\") /* } */ b(1", "unclosed '('", 0, 16},
        // The parser reads a declaration's type words a character at a time,
        // a quote too: what the quote would hide from its view is no string
        // to it, and a layout could move it.
        {"!k(i)\n!a(i \"//\") k(1) k(2\n)", "a quote in a declaration's brackets", 1, 5},
        {"!(s \"name\")", "a quote in a declaration's brackets", 0, 4},
        {"!a(i (\"x\"))", "a quote in a declaration's brackets", 0, 6},
        // In a directive's brackets a string is a string.
        {"!INCLUDE(\"a.ini\") !include_if_int(1 == 1, \"b) x(", "unclosed string", 0, 42},
        // The parser takes U+FFFF for the end of its text, in a comment too.
        {"a() // \xEF\xBF\xBF b()", "U+FFFF, which the parser reads as the text's end", 0, 7},
        // Columns count UTF-16 units; a CR before the LF ends the line.
        {"é😀\r\n  x(", "unclosed '('", 1, 3},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CBLPARSE_FORMAT_RESULT result = FormatScript(Utf16(c.text));
        EXPECT_FALSE(result.ok);
        // A refusal must not hand back a partly laid text.
        EXPECT_TRUE(result.text.empty());
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.position.line, c.line);
        EXPECT_EQ(result.position.column, c.column);
    }
}

TEST(FormatLayout, IndentationStopsAtTheNestingBound) {
    // 300 nested blocks: the deepest line stands 256 levels in, not 300.
    std::string text;
    // No line breaks go in, so the depth has to come from counting the brackets.
    for (int i = 0; i < 300; ++i) text += "a(){";
    text += "b()";
    for (int i = 0; i < 300; ++i) text += "}";
    CBLPARSE_FORMAT_OPTIONS options;
    // With one blank a level, the number of blanks equals the number of levels.
    options.indent = 1;
    const CBLPARSE_FORMAT_RESULT result = FormatScript(Utf16(text), options);
    ASSERT_TRUE(result.ok);
    // The line break in front of the 256 blanks makes the count exact: with 257 or more the search
    // would not match.
    EXPECT_NE(Utf8(result.text).find("\n" + std::string(256, ' ') + "b()\n"), std::string::npos);
    EXPECT_EQ(format_check::CheckLayout(Utf16(text), result.text, options), "");
}

}  // namespace
