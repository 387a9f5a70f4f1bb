// The syntax tree of one text: its tokens, its nodes from construct events,
// its positions and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/syntax/syntax_fixture.h"
#include "tests/syntax/syntax_check.h"

namespace {

using namespace syntax_test;

CBLPARSE_SYNTAX_TREE TreeOfUnits(const CBLPARSE_TEXT& text) {
    CBLPARSE_TREE_BUILDER builder("test.ini", text.data(), uint32_t(text.size()));
    return builder.Finish();
}

// ---- tokens ----

struct TokenCase {
    const char* text;
    const char* tokens;
};

TEST(SyntaxTokens, EachKindByTheLanguagesCharacterRules) {
    const TokenCase cases[] = {
        {"a(1, 2.5)", "WORD:a|PUNCT:(|NUMBER:1|PUNCT:,|BLANK: |NUMBER:2.5|PUNCT:)"},
        {"Window_2 _x 12ab 7", "WORD:Window_2|BLANK: |WORD:_x|BLANK: |WORD:12ab|BLANK: |NUMBER:7"},
        // One '.' and the digits after it; a second '.' is punctuation.
        {"1.2.3 7. -4", "NUMBER:1.2|PUNCT:.|NUMBER:3|BLANK: |NUMBER:7.|BLANK: |PUNCT:-|NUMBER:4"},
        {"1.x", "NUMBER:1.|WORD:x"},
        // Line breaks are LF and CR LF; a lone CR is a blank.
        {" \t\r \r\n\n", "BLANK: \\t\\r |LINE_BREAK:\\r\\n|LINE_BREAK:\\n"},
        {"// c /* x\r\ny", "LINE_COMMENT:// c /* x|LINE_BREAK:\\r\\n|WORD:y"},
        {"a//", "WORD:a|LINE_COMMENT://"},
        // Block comments end at the first "*/" and do not nest.
        {"/* a /* b */ */", "BLOCK_COMMENT:/* a /* b */|BLANK: |PUNCT:*|PUNCT:/"},
        {"/**/x/*/ y", "BLOCK_COMMENT:/**/|WORD:x|BLOCK_COMMENT:/*/ y"},
        {"/***/", "BLOCK_COMMENT:/***/"},
        // A backslash takes the unit after it, the quote included.
        {"\"a\\\"b\" c", "STRING:\"a\\\"b\"|BLANK: |WORD:c"},
        {"\"\\\\\"x", "STRING:\"\\\\\"|WORD:x"},
        {"\"line\nbreak\"", "STRING:\"line\\nbreak\""},
        {"\"open", "STRING:\"open"},
        {"\"a\\", "STRING:\"a\\"},
        // In a declaration's type list a quote is no string; after it, and in
        // an include, it is.
        {"!k(s \"x)\"y\"",
         "PUNCT:!|WORD:k|PUNCT:(|WORD:s|BLANK: |PUNCT:\"|WORD:x|PUNCT:)|"
         "STRING:\"y\""},
        {"!Include(\"a\")", "PUNCT:!|WORD:Include|PUNCT:(|STRING:\"a\"|PUNCT:)"},
        {"!INCLUDE_IF_INT(1==1,\"a\")",
         "PUNCT:!|WORD:INCLUDE_IF_INT|PUNCT:(|NUMBER:1|PUNCT:=|PUNCT:=|NUMBER:1|PUNCT:,|"
         "STRING:\"a\"|PUNCT:)"},
        {"!$%;{}[]=<>",
         "PUNCT:!|PUNCT:$|PUNCT:%|PUNCT:;|PUNCT:{|PUNCT:}|PUNCT:[|PUNCT:]|PUNCT:=|"
         "PUNCT:<|PUNCT:>"},
        {"é\x01x", "OTHER:é|OTHER:\x01|WORD:x"},
        {"/", "PUNCT:/"},
        {"", ""},
    };
    for (const TokenCase& c : cases) {
        const CBLPARSE_SYNTAX_TREE tree = TreeOfUnits(Utf16(c.text));
        EXPECT_EQ(RenderTokens(tree), c.tokens) << c.text;
        EXPECT_EQ(syntax_check::CheckTree(tree), "") << c.text;
    }
}

TEST(SyntaxTokens, HostileTextsComeBackUnitForUnit) {
    const CBLPARSE_TEXT forty_a(40, u'a');
    const std::vector<CBLPARSE_TEXT> texts = {
        u"",
        u"a(1) /* never closed\n a(2)",
        u"say(\"never closed\n",
        u"x\xD800",           // a lone high surrogate at the end
        u"\xDC00x\xD800y",    // a lone low one, then a lone high one inside
        u"\"\xD83D\xDE00\"",  // a pair in a string
        u"\x01\x02\x1F\x7F\xFFFF\xFFFE\x80\xD7FF\xE000 \x0B\x0C",
        u"a\r\n\r\r\n\n\rb\r",
        forty_a + u"(" + forty_a + CBLPARSE_TEXT(1000, u'9') + u")",
        u"\\",
        u"\"\\",
        u"/*",
        u"//",
        u"/",
    };
    for (const CBLPARSE_TEXT& text : texts) {
        const CBLPARSE_SYNTAX_TREE tree = TreeOfUnits(text);
        EXPECT_EQ(syntax_check::JoinTokens(tree), text) << Utf8(text);
        EXPECT_EQ(tree.Text(), text);
        EXPECT_EQ(syntax_check::CheckTree(tree), "") << Utf8(text);
    }
}

// ---- nodes from construct events ----

TEST(SyntaxNodes, OneRowPerKindKeepsItsSpan) {
    // Each row is what the tree must give back: the events are the row's own
    // marks, and the tree renders its nodes with the same marks.
    const char* const rows[] = {
        "«ca(«l1», «l^f-2.5»)»",
        "«cg() «b{\n  «cx()»\n}»»",
        "«d!a(«ti», «tv3 pos», «tf»)»",
        "«k^f$x(f, «l^f12»)»",
        "«i!include(«l^s\"a.ini\"»)»",
        "«j!include_if_int(«rq» >= «l2», «l^s\"h.ini\"»)»",
        "«j^f!include_if_float(«a^f%g» != «l^f2.2», «r^sname»)»",
        "«cp(«v^3[«l^f1», «r^fhalf», «l^f- /* c */ 2»]», «v^4[«l^f1», «l^f2», «l^f3», «l^f4»]»)»",
        "«cp(«a^f%pos.x», «a^3%wind», «r^4sky»)»",
        "«e)))» «ca()»",
        "«f«ca()»»",  // the parser's FILE events fold into node 0
        "«ca(«l»)»",  // a node of zero width
        "«ca(«e»«l»)»",
        "x«c»",  // at the text's end
        "",
    };
    for (const char* row : rows) {
        const CBLPARSE_SYNTAX_TREE tree = BuildTree(row);
        EXPECT_EQ(syntax_check::CheckTree(tree), "") << row;
        const std::string expected =
            std::string(row).rfind("«f", 0) == 0 ? "«ca()»" : std::string(row);
        EXPECT_EQ(Annotate(tree), expected) << row;
    }
}

TEST(SyntaxNodes, KindTypeAndLinksOfACall) {
    const CBLPARSE_SYNTAX_TREE tree =
        BuildTree("«ca(«l^s\"s\"», «v^3[«l^f1», «l^f2», «l^f3»]»)» «cb()»");
    const auto& n = tree.Nodes();
    ASSERT_EQ(n.size(), 8u);
    EXPECT_EQ(n[1].kind, CBLPARSE_NODE::CALL);
    EXPECT_EQ(n[2].kind, CBLPARSE_NODE::LITERAL);
    EXPECT_EQ(n[2].type, STRING);
    EXPECT_EQ(n[3].kind, CBLPARSE_NODE::VECTOR);
    EXPECT_EQ(n[3].type, VEC3);
    EXPECT_EQ(n[0].first_child, 1u);
    EXPECT_EQ(n[1].next_sibling, 7u);
    EXPECT_EQ(n[1].first_child, 2u);
    EXPECT_EQ(n[2].next_sibling, 3u);
    EXPECT_EQ(n[3].first_child, 4u);
    EXPECT_EQ(n[6].next_sibling, kNoSyntaxIndex);
    EXPECT_EQ(n[7].parent, 0u);
    EXPECT_EQ(tree.TextOf(3), "[1, 2, 3]");
    // The call's tokens: a ( "s" , blank [ 1 , blank 2 , blank 3 ] ).
    EXPECT_EQ(n[1].end_token - n[1].first_token, 15u);
    EXPECT_EQ(tree.Tokens()[n[1].first_token].kind, CBLPARSE_TOKEN::WORD);
}

TEST(SyntaxNodes, ATokenIsSplitWhereANodeBoundaryFallsInsideIt) {
    struct Case {
        const char* annotated;
        const char* tokens;
    } const cases[] = {
        {"ab«rcd»e", "WORD:ab|WORD:cd|WORD:e"},
        {"«l1»2", "NUMBER:1|NUMBER:2"},
        {"«e\"a»b\"", "STRING:\"a|STRING:b\""},
        {"/*«e*/»", "BLOCK_COMMENT:/*|BLOCK_COMMENT:*/"},
        {"«ea«l»b»", "WORD:a|WORD:b"},
        {"a«e\r»\n", "WORD:a|LINE_BREAK:\\r|LINE_BREAK:\\n"},
    };
    for (const Case& c : cases) {
        const CBLPARSE_SYNTAX_TREE tree = BuildTree(c.annotated);
        EXPECT_EQ(RenderTokens(tree), c.tokens) << c.annotated;
        EXPECT_EQ(syntax_check::CheckTree(tree), "") << c.annotated;
        EXPECT_EQ(Annotate(tree), c.annotated);
    }
}

TEST(SyntaxNodes, EventsOutOfOrderStillGiveANestedOrderedTree) {
    using E = Event;
    const E open_call{true, CBLPARSE_NODE::CALL, INT, 0};
    struct Case {
        const char* text;
        std::vector<E> events;
        const char* tree;
    } const cases[] = {
        // A Close with nothing open, and a FILE close too many.
        {"ab", {{false, {}, INT, 1}, {false, {}, INT, 2}}, "ab"},
        // Positions past the text (the parser's CR LF) are clamped.
        {"ab", {{true, CBLPARSE_NODE::CALL, INT, 1}, {false, {}, INT, 9}}, "a«cb»"},
        {"ab", {{true, CBLPARSE_NODE::CALL, INT, 7}, {false, {}, INT, 9}}, "ab«c»"},
        // A close before the open, a child before its parent, a sibling
        // before its elder.
        {"abc", {{true, CBLPARSE_NODE::CALL, INT, 2}, {false, {}, INT, 1}}, "ab«c»c"},
        {"abcd",
         {{true, CBLPARSE_NODE::CALL, INT, 2},
          {true, CBLPARSE_NODE::LITERAL, INT, 0},
          {false, {}, INT, 3},
          {false, {}, INT, 4}},
         "ab«c«lc»d»"},
        {"abcd",
         {open_call,
          {true, CBLPARSE_NODE::LITERAL, INT, 1},
          {false, {}, INT, 3},
          {true, CBLPARSE_NODE::LITERAL, INT, 2},
          {false, {}, INT, 4},
          {false, {}, INT, 2}},
         "«ca«lbc»«ld»»"},
        // What is still open at the end runs to the text's end.
        {"a(1", {open_call, {true, CBLPARSE_NODE::LITERAL, INT, 2}}, "«ca(«l1»»"},
    };
    for (const Case& c : cases) {
        const CBLPARSE_TEXT text = Utf16(c.text);
        CBLPARSE_TREE_BUILDER builder("t", text.data(), uint32_t(text.size()));
        Feed(builder, c.events);
        const CBLPARSE_SYNTAX_TREE tree = builder.Finish();
        EXPECT_EQ(syntax_check::CheckTree(tree), "") << c.tree;
        EXPECT_EQ(Annotate(tree), c.tree);
    }
}

TEST(SyntaxNodes, LastIncludeIsTheIncludeNodeOpenedLast) {
    const Annotated a = Unannotate(
        "«cg() «b{ «i!include(«l^s\"x\"»)» «j!include_if_int(«l1» > «l0», «l^s\"y\"»)» }»»");
    CBLPARSE_TREE_BUILDER builder("t", a.text.data(), uint32_t(a.text.size()));
    EXPECT_EQ(builder.LastInclude(), kNoSyntaxIndex);
    Feed(builder, {a.events.begin(), a.events.begin() + 3});  // call, block, include open
    EXPECT_EQ(builder.LastInclude(), 3u);
    Feed(builder, {a.events.begin() + 3, a.events.begin() + 6});  // the literal; closed
    EXPECT_EQ(builder.LastInclude(), 3u);
    Feed(builder, {a.events.begin() + 6, a.events.end()});
    EXPECT_EQ(builder.LastInclude(), 5u);
}

// ---- positions and texts ----

TEST(SyntaxPositions, LinesEndAtLfAndColumnsCountUtf16Units) {
    // 0 a, 1-2 a surrogate pair, 3 b, 4 CR, 5 LF, 6 c, 7 CR (alone), 8 d,
    // 9 LF, 10 (end).
    const CBLPARSE_TEXT text =
        u"a\xD83D\xDE00"
        u"b\r\nc\rd\n";
    const CBLPARSE_SYNTAX_TREE tree = TreeOfUnits(text);
    ASSERT_EQ(tree.LineCount(), 3u);
    struct Case {
        uint32_t offset;
        CBLPARSE_TEXT_POSITION position;
    } const cases[] = {
        {0, {0, 0}}, {1, {0, 1}}, {2, {0, 2}}, {3, {0, 3}}, {4, {0, 4}},  {5, {0, 5}},
        {6, {1, 0}}, {7, {1, 1}}, {8, {1, 2}}, {9, {1, 3}}, {10, {2, 0}}, {99, {2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree.PositionOf(c.offset), c.position) << c.offset;
        // The LF of a CR LF lies past its line's end, which OffsetOf gives.
        if (c.offset <= 10 && c.offset != 5) {
            EXPECT_EQ(tree.OffsetOf(c.position), c.offset) << c.offset;
        }
    }
    // Past a line's end: that end, before its line break; past the last
    // line: the text's end.
    EXPECT_EQ(tree.OffsetOf({0, 40}), 4u);
    EXPECT_EQ(tree.OffsetOf({1, 40}), 9u);
    EXPECT_EQ(tree.OffsetOf({7, 0}), 10u);
    EXPECT_EQ(tree.LineEnd(0), 4u);
    EXPECT_EQ(tree.LineStart(1), 6u);
    EXPECT_EQ(tree.LineStart(5), 10u);
}

TEST(SyntaxPositions, EveryLfStartsALineWhereverItFallsInTheText) {
    // LFs alone, in runs, in strings and comments, at every distance from
    // the text's start and end (the scan takes several units at a time).
    const CBLPARSE_TEXT pieces[] = {u"\n",     u"\n\n\n", u"a\r\nb",    u"\"x\ny\"",
                                    u"/*\n*/", u"\r",     u"abcdefgh\n"};
    for (const CBLPARSE_TEXT& piece : pieces) {
        for (uint32_t before = 0; before < 20; ++before) {
            for (uint32_t after : {0u, 1u, 7u, 8u, 9u}) {
                const CBLPARSE_TEXT text =
                    CBLPARSE_TEXT(before, u' ') + piece + CBLPARSE_TEXT(after, u'z') + piece;
                const CBLPARSE_SYNTAX_TREE tree = TreeOfUnits(text);
                EXPECT_EQ(syntax_check::CheckTree(tree), "") << before << " " << after;
            }
        }
    }
}

TEST(SyntaxPositions, TokenAndNodeAtAnOffset) {
    const CBLPARSE_SYNTAX_TREE tree = BuildTree("«ca(«l1», «v^3[«l^f2», «r^fx»]»)» «cb()»");
    // a ( 1 , _ [ 2 , _ x ]  )  _  b  (  )
    // 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15: one token a unit
    struct Case {
        uint32_t offset;
        uint32_t node;
    } const cases[] = {
        {0, 1},  {2, 2},  {3, 1},  {5, 3},  {6, 4},  {8, 3},  {9, 5},
        {10, 3}, {11, 1}, {12, 0}, {13, 6}, {15, 6}, {16, 0}, {40, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree.NodeAt(c.offset), c.node) << c.offset;
        EXPECT_EQ(tree.TokenAt(c.offset), std::min(c.offset, 16u)) << c.offset;
    }
}

TEST(SyntaxPositions, AnEmptyTreeHasItsFileNodeAndOneLine) {
    const CBLPARSE_SYNTAX_TREE tree;
    EXPECT_EQ(syntax_check::CheckTree(tree), "");
    EXPECT_EQ(tree.NodeAt(5), 0u);
    EXPECT_EQ(tree.TokenAt(0), 0u);
    EXPECT_EQ(tree.LineCount(), 1u);
    EXPECT_EQ(tree.PositionOf(3), (CBLPARSE_TEXT_POSITION{0, 0}));
    EXPECT_EQ(tree.OffsetOf({2, 2}), 0u);
    EXPECT_EQ(tree.TextOf(0), "");
}

TEST(SyntaxPositions, TextsAreValidUtf8WithLoneSurrogatesReplaced) {
    const CBLPARSE_SYNTAX_TREE tree = TreeOfUnits(u"\xD800x\xDC00\xD83D\xDE00\xE9\xD83D");
    EXPECT_EQ(tree.Utf8(0, 99), "\xEF\xBF\xBDx\xEF\xBF\xBD\xF0\x9F\x98\x80\xC3\xA9\xEF\xBF\xBD");
    // A range that cuts a pair gives the half it holds as U+FFFD.
    EXPECT_EQ(tree.Utf8(3, 4), "\xEF\xBF\xBD");
    EXPECT_EQ(tree.Utf8(4, 3), "");
    EXPECT_EQ(tree.TextOf(0), tree.Utf8(0, tree.Length()));
}

}  // namespace
