// hostile_script_test.cpp - scripts far beyond what a game ships: huge texts,
// huge literals and lines, a million siblings, nesting and include chains past
// their bounds, and characters that are not text.
//
// Each script is made in the test and served from the in-memory file set.
// Every case asserts how the parse ends and what it reports; none measures
// time. The biggest inputs (tens of MB) run as tests of their own (the
// "Large" cases), so that one of them failing or taking long under the
// sanitizers shows by its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cblparse/cblparse.h"
#include "parser/parser_limits.h"
#include "tests/common/binary_form.h"
#include "tests/robustness/tree_check.h"

namespace robustness {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::string_literals;

std::size_t CountSiblings(const CBLPARSE_KEYWORD* list) {
    std::size_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

std::size_t Depth(const CBLPARSE_KEYWORD* list) {
    std::size_t depth = 0;
    for (; list; list = list->child) ++depth;
    return depth;
}

class HostileScript : public ::testing::Test {
protected:
    // Parses `text` as "main.ini" (with `extra` files beside it).
    void Parse(const std::string& text) {
        files_.Add("main.ini", text);
        ParseEntry("main.ini", result_);
    }

    MemoryScripts files_;
    EntryParse result_;
};

// ---- size ----

TEST_F(HostileScript, Large64MegabyteScriptParsesWhole) {
    // 64 MiB of calls, each line padded by a comment so that the tree stays
    // small beside the text.
    const std::string line = "k(123456, \"v\") // " + std::string(200, 'p') + "\n";
    const std::size_t target = std::size_t(64) << 20;
    std::string text = "!k(i, s)\n";
    text.reserve(target + line.size());
    std::size_t lines = 0;
    while (text.size() < target) {
        text += line;
        ++lines;
    }
    Parse(text);
    text.clear();
    text.shrink_to_fit();
    ASSERT_EQ(result_.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(result_.log, "");
    EXPECT_EQ(CountSiblings(result_.tree), lines);
}

TEST_F(HostileScript, Large16MegabyteStringLiteralIsOneValue) {
    const std::size_t length = std::size_t(16) << 20;
    std::string text = "!s(s)\ns(\"";
    // A mix of plain characters, escapes and a character that needs two
    // UTF-8 bytes, so that the literal's reader and both texts work at size.
    std::string expected;
    while (expected.size() < length) {
        text += "ab\\\"\xC3\xA9";
        expected += "ab\"\xC3\xA9";
    }
    text += "\")\n";
    Parse(text);
    ASSERT_EQ(result_.outcome, CBLPARSE_OUTCOME::PARSED) << result_.log.substr(0, 500);
    ASSERT_NE(result_.tree, nullptr);
    ASSERT_NE(result_.tree->params, nullptr);
    const auto* s = static_cast<const CBLPARSE_STRING*>(result_.tree->params);
    ASSERT_NE(s->value, nullptr);
    EXPECT_EQ(std::strlen(s->value), expected.size());
    EXPECT_TRUE(s->value == expected);
    EXPECT_EQ(result_.log, "");
}

TEST_F(HostileScript, LargeLineOfTenMillionCharactersReportsACutExcerpt) {
    // One line: a call, ten million blanks, then a word that is no keyword.
    const std::string head = "!k(i) k(1)";
    std::string line = head + std::string(10'000'000 - head.size() - 3, ' ') + "bad";
    ASSERT_EQ(line.size(), 10'000'000u);
    Parse(line + "\n");
    EXPECT_EQ(result_.outcome, CBLPARSE_OUTCOME::PARSE_ERROR);
    EXPECT_EQ(result_.tree, nullptr);
    // The excerpt is cut to the report buffer: the 8191 characters before
    // the error position, which stands right after "bad".
    const std::string cut = line.substr(line.size() - (kReportBufferSize - 1));
    EXPECT_TRUE(result_.log ==
                Report("unknown keyword bad", "main.ini", 1, cut) + CantParse("main.ini"))
        << result_.log.substr(0, 200);
}

TEST_F(HostileScript, LargeMillionSiblingsAreBuiltWrittenReadAndFreedWithoutDeepRecursion) {
    constexpr std::size_t kCount = 1'000'000;
    std::string text = "!a()\n";
    text.reserve(kCount * 4 + 8);
    for (std::size_t i = 0; i < kCount; ++i) text += "a()\n";
    Parse(text);
    ASSERT_EQ(result_.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(result_.log, "");
    ASSERT_EQ(CountSiblings(result_.tree), kCount);

    // The binary form reads back whole.
    const std::vector<unsigned char> bytes = TreeBytes(result_.tree);
    EXPECT_EQ(bytes.size(), kCount * 9 + 4);  // tag, length, 'a'; one end-tag
    BinaryReadResult back = ReadBinary(bytes.data(), bytes.size());
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(CountSiblings(back.list), kCount);
    delete back.list;
}

// ---- nesting and includes ----

TEST_F(HostileScript, NestingStopsAtItsBoundWithOneReport) {
    struct Case {
        int depth;
        bool parses;
    };
    for (const Case c :
         {Case{kMaxBlockDepth, true}, Case{kMaxBlockDepth + 1, false}, Case{100'000, false}}) {
        SCOPED_TRACE(c.depth);
        std::string text = "!a()\n";
        for (int i = 0; i < c.depth; ++i) text += "a(){";
        text += "\n";
        EntryParse r;
        files_.Add("main.ini", text);
        ParseEntry("main.ini", r);
        if (c.parses) {
            EXPECT_EQ(r.log, "");
            EXPECT_EQ(Depth(r.tree), std::size_t(c.depth));
        } else {
            EXPECT_EQ(r.tree, nullptr);
            // The excerpt is line 2, cut to the report buffer.
            const std::string line = text.substr(5, text.size() - 6);
            const std::string expected = Report("block nesting limit (256) exceeded", "main.ini", 2,
                                                line.substr(0, kReportBufferSize - 1)) +
                                         CantParse("main.ini");
            EXPECT_TRUE(r.log == expected) << r.log.substr(0, 200);
        }
    }
}

TEST_F(HostileScript, NestingIsCountedAcrossIncludes) {
    // 200 levels here and 100 in the included file: past the bound together.
    std::string main = "!a()\n";
    for (int i = 0; i < 200; ++i) main += "a(){";
    main += "!include(\"deep.ini\")\n";
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "a(){";
    files_.Add("deep.ini", deep);
    Parse(main);
    EXPECT_EQ(result_.tree, nullptr);
    EXPECT_EQ(CountOf(result_.log, "block nesting limit (256) exceeded"), 2);  // deep, then main
    EXPECT_THAT(result_.log, HasSubstr("in file 'deep.ini' in line 1"));
}

TEST_F(HostileScript, AnIncludeCycleOfThreeFilesEndsAtTheDepthBound) {
    files_.Add("a.ini", "!include(\"b.ini\")\n");
    files_.Add("b.ini", "!include(\"c.ini\")\n");
    files_.Add("c.ini", "!include(\"a.ini\")\n");
    Parse("!k()\nk()\n!include(\"a.ini\")\nk()\n");
    EXPECT_EQ(result_.outcome, CBLPARSE_OUTCOME::PARSE_ERROR);
    EXPECT_EQ(result_.tree, nullptr);
    // The parser 64 includes deep reports, and every includer above it
    // reports the same message: 65 reports, main.ini's first.
    EXPECT_EQ(CountOf(result_.log, "[CBLParse] include depth limit (64) exceeded"),
              kMaxIncludeDepth + 1);
    EXPECT_THAT(result_.log, StartsWith(Report("include depth limit (64) exceeded", "main.ini", 3,
                                               "!include(\"a.ini\")")));
    EXPECT_THAT(result_.log, HasSubstr(CantParse("main.ini")));
}

TEST_F(HostileScript, TenThousandIncludesOfOneFileInSequence) {
    constexpr int kIncludes = 10'000;
    // Each include adds a node and a constant; the constants build up.
    files_.Add("inc.ini", "$c(i, 1)\nk(c)\n");
    std::string main = "!k(i)\n";
    for (int i = 0; i < kIncludes; ++i) main += "!include(\"inc.ini\")\n";
    Parse(main);
    ASSERT_EQ(result_.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(result_.log, "");
    EXPECT_EQ(CountSiblings(result_.tree), std::size_t(kIncludes));
}

TEST_F(HostileScript, AFileThatIncludesItselfEndsAtTheDepthBound) {
    files_.Add("self.ini", "!include(\"self.ini\")\n");
    Parse("!include(\"self.ini\")\n");
    EXPECT_EQ(result_.tree, nullptr);
    EXPECT_EQ(CountOf(result_.log, "[CBLParse] include depth limit (64) exceeded"),
              kMaxIncludeDepth + 1);
}

// ---- the include budget of one parse ----

struct IncludeCountCase {
    const char* name;
    int includes;  // of an empty file, one a line of main.ini
    bool parses;
};

TEST_F(HostileScript, IncludesOfOneParseStopAtTheirCount) {
    // Every include counts, the same file again too; the first one past the
    // bound is refused where it stands, before its file is opened.
    const IncludeCountCase cases[] = {
        {"at the bound", kMaxIncludeCount, true},
        {"one past it", kMaxIncludeCount + 1, false},
    };
    files_.Add("empty.ini", "");
    for (const IncludeCountCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string main;
        for (int i = 0; i < c.includes; ++i) main += "!include(\"empty.ini\")\n";
        files_.Add("main.ini", main);
        EntryParse r;
        ParseEntry("main.ini", r);
        if (c.parses) {
            EXPECT_EQ(r.outcome, CBLPARSE_OUTCOME::PARSED);
            EXPECT_EQ(r.log, "");
        } else {
            EXPECT_EQ(r.outcome, CBLPARSE_OUTCOME::PARSE_ERROR);
            EXPECT_EQ(r.log, Report("include count limit (16384) exceeded", "main.ini",
                                    kMaxIncludeCount + 1, "!include(\"empty.ini\")") +
                                 CantParse("main.ini"));
        }
    }
}

TEST_F(HostileScript, AFanOutOfIncludesEndsAtTheCountNotAfterTwoToTheDepthLoads) {
    // Forty files, each including the next one twice: 2^41 loads without a
    // bound on their number, though never deeper than 41.
    constexpr int kDepth = 40;
    for (int i = 0; i <= kDepth; ++i) {
        const std::string next = "!include(\"f" + std::to_string(i + 1) + ".ini\")\n";
        files_.Add("f" + std::to_string(i) + ".ini", next + next);
    }
    files_.Add("f" + std::to_string(kDepth + 1) + ".ini", "");
    ParseEntry("f0.ini", result_);
    EXPECT_EQ(result_.outcome, CBLPARSE_OUTCOME::PARSE_ERROR);
    EXPECT_EQ(result_.tree, nullptr);
    // The parser that meets the bound reports, and so does every includer
    // above it: the top file first, at its first include.
    EXPECT_THAT(result_.log, StartsWith(Report("include count limit (16384) exceeded", "f0.ini", 1,
                                               "!include(\"f1.ini\")")));
    EXPECT_EQ(CountOf(result_.log, "[CBLParse] include count limit (16384) exceeded"), kDepth + 1);
    EXPECT_THAT(result_.log, HasSubstr(CantParse("f0.ini")));
}

// ---- characters that are not text ----

struct CharacterCase {
    const char* name;
    std::string bytes;  // the file
    std::string tree;   // rendered, when it parses
    std::string log;    // the whole log
};

std::string Utf16le(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

TEST_F(HostileScript, NulNonCharactersSurrogatesAndInvalidUtf8) {
    const std::string decl = "!s(s)\n";
    const std::string fail = CantParse("main.ini");
    const CharacterCase cases[] = {
        // NUL is no end of text: it reads as U+FFFD, in a literal and
        // elsewhere.
        {"NUL in a literal", decl + "s(\"a\0b\")\n"s,
         "s(\"a\xEF\xBF\xBD"
         "b\")\n",
         ""},
        {"NUL in a comment", decl + "// x\0y\ns(\"t\")\n"s, "s(\"t\")\n", ""},
        {"NUL where a statement begins", decl + "\0s(\"t\")\n"s, "",
         Report("unknown keyword ", "main.ini", 2, "\xEF\xBF\xBDs(\"t\")") + fail},
        // U+FFFF reads like the end of the text.
        {"U+FFFF in a literal",
         decl + "s(\"a\xEF\xBF\xBF"
                "b\")\n",
         "",
         Report("expected ending \"", "main.ini", 2,
                "s(\"a\xEF\xBF\xBF"
                "b\")") +
             fail},
        {"U+FFFF in a name", decl + "s\xEF\xBF\xBF(\"t\")\n", "",
         Report("error in call", "main.ini", 2, "s\xEF\xBF\xBF(\"t\")") + fail},
        // A lone surrogate (only UTF-16 can carry one) stays in the wide text
        // and becomes '?' in the narrow one.
        {"lone high surrogate", Utf16le(u"!s(s)\ns(\"a\xD800z\")\n"), "s(\"a?z\")\n", ""},
        {"lone low surrogate", Utf16le(u"!s(s)\ns(\"\xDC00\")\n"), "s(\"?\")\n", ""},
        {"surrogate pair", Utf16le(u"!s(s)\ns(\"\xD83D\xDE00\")\n"), "s(\"\xF0\x9F\x98\x80\")\n",
         ""},
        // Invalid UTF-8 decodes to U+FFFD, one for each bad sequence.
        {"invalid UTF-8 in a literal", decl + "s(\"\xC3\x28\x80\xFF\")\n",
         "s(\"\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\")\n", ""},
        {"UTF-8 encoded surrogate", decl + "s(\"\xED\xA0\x80\")\n",
         "s(\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\")\n", ""},
        {"invalid UTF-8 in a name", decl + "s\xC3(\"t\")\n", "",
         Report("opening bracket expected", "main.ini", 2, "s\xEF\xBF\xBD(\"t\")") + fail},
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntryParse r;
        files_.Add("main.ini", c.bytes);
        ParseEntry("main.ini", r);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(RenderTree(r.tree), c.tree);
        EXPECT_EQ(WellFormed(r.tree), "");
    }
}

}  // namespace
}  // namespace robustness
