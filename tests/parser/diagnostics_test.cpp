// ReportError: the five log pieces, the excerpt rules, forwarding to the
// including parsers and the startup-problem collector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/expected_text.h"
#include "tests/parser/script_fixture.h"

namespace script_test {
namespace {

using Diagnostics = ScriptTest;

// Moves a parser to `pos` with GetChar, so `line` follows.
void Seek(CBLParse& p, uint32_t pos) {
    p.pos = 0;
    p.line = 1;
    while (p.pos < pos) p.GetChar();
}

TEST_F(Diagnostics, UnknownKeywordReportOnLineThree) {
    Write("game.ini", "// a\r\n\r\nfoo(1)");
    CollectorScope collector;
    const Parsed r = Parse("game.ini");
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.log, std::string("[CBLParse] ") + "unknown keyword foo" +
                         ": in file 'game.ini' in line 3\n" + "foo(1)" + "\n");
    EXPECT_EQ(collector.Text(),
              "CBLParse error/1/0 | game.ini, ln 3 | foo(1): unknown keyword foo\n");
}

struct ExcerptCase {
    std::string text;
    uint32_t pos;
    int line;
    std::string excerpt;
};

std::ostream& operator<<(std::ostream& os, const ExcerptCase& c) {
    return os << "<" << c.text << "> at " << c.pos;
}

class ExcerptTest : public ScriptTest, public ::testing::WithParamInterface<ExcerptCase> {};

TEST_P(ExcerptTest, ShowsTheLineOfTheCharacterBeforePos) {
    const ExcerptCase& c = GetParam();
    Write("e.ini", c.text);
    ParserPtr p = Open("e.ini");
    Seek(*p, c.pos);
    CollectorScope collector;
    fs_log::Capture capture;
    p->ReportError("m%d", 1);
    EXPECT_EQ(capture.text(), Report("m1", "e.ini", c.line, c.excerpt));
    EXPECT_EQ(collector.Text(), "CBLParse error/1/0 | e.ini, ln " + std::to_string(c.line) + " | " +
                                    c.excerpt + ": m1\n");
    EXPECT_EQ(p->pos, c.pos);  // reporting moves nothing
    EXPECT_EQ(p->line, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    All, ExcerptTest,
    ::testing::Values(ExcerptCase{"first\r\nsecond", 0, 1, "first"},
                      ExcerptCase{"first\r\nsecond", 3, 1, "first"},
                      ExcerptCase{"first\r\nsecond", 5, 1, "first"},   // on the CR
                      ExcerptCase{"first\r\nsecond", 6, 1, ""},        // on the LF of CR LF
                      ExcerptCase{"first\r\nsecond", 7, 2, "second"},  // after the LF
                      ExcerptCase{"first\r\nsecond", 13, 2, "second"},
                      ExcerptCase{"first\r\nsecond", 15, 3, ""},  // at the very end
                      ExcerptCase{"\r\nabc", 4, 2, "abc"},        // first line empty
                      ExcerptCase{"a\rb\nc", 3, 1, "b"},          // lone CR and LF break lines
                      ExcerptCase{"x \"%s %d %n\" y", 2, 1, "x \"%s %d %n\" y"},
                      ExcerptCase{"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E!", 1, 1,
                                  "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E!"},
                      // UTF-16LE: a line that ends in an unpaired high surrogate
                      // keeps it, converted like the rest of the line
                      ExcerptCase{std::string("\xFF\xFE", 2) + std::string("f\0o\0o\0\x00\xD8", 8),
                                  3, 1, "foo?"}));

TEST_F(Diagnostics, ForwardsToEveryIncludingParserOutermostFirst) {
    Write("game.ini", "a\r\n!include(\"b.ini\")\r\n");
    Write("b.ini", "!include(\"c.ini\")");
    Write("c.ini", "\r\n\r\nbad 100%d");
    ParserPtr a = Open("game.ini");
    ParserPtr b = Open("b.ini");
    ParserPtr c = Open("c.ini");
    b->parent = a.get();
    c->parent = b.get();
    Seek(*a, 5);   // line 2
    Seek(*b, 3);   // line 1
    Seek(*c, 10);  // line 3, inside "bad 100%d"
    CollectorScope collector;
    fs_log::Capture capture;
    c->ReportError("%s", "bad 100%d");
    EXPECT_EQ(capture.text(), Report("bad 100%d", "game.ini", 2, "!include(\"b.ini\")") +
                                  Report("bad 100%d", "b.ini", 1, "!include(\"c.ini\")") +
                                  Report("bad 100%d", "c.ini", 3, "bad 100%d"));
    EXPECT_EQ(collector.Text(),
              "CBLParse error/1/0 | game.ini, ln 2 | !include(\"b.ini\"): bad 100%d\n"
              "CBLParse error/1/0 | b.ini, ln 1 | !include(\"c.ini\"): bad 100%d\n"
              "CBLParse error/1/0 | c.ini, ln 3 | bad 100%d: bad 100%d\n");
}

// The report hook of the outermost parser sees every parser on the way,
// outermost first, each as it stands; the log is the same with it as without.
TEST_F(Diagnostics, ReportHookSeesEveryParserOutermostFirstAndChangesNothing) {
    Write("game.ini", "a\r\n!include(\"b.ini\")\r\n");
    Write("b.ini", "!include(\"c.ini\")");
    Write("c.ini", "\r\n\r\nbad 100%d");
    std::string logs[2];
    std::vector<std::string> seen;
    for (int with_hook = 0; with_hook < 2; ++with_hook) {
        ParserPtr a = Open("game.ini");
        ParserPtr b = Open("b.ini");
        ParserPtr c = Open("c.ini");
        b->parent = a.get();
        c->parent = b.get();
        b->include_depth = 1;
        c->include_depth = 2;
        Seek(*a, 5);
        Seek(*b, 3);
        Seek(*c, 10);
        if (with_hook) {
            a->report_hook.context = &seen;
            a->report_hook.on_report = [](void* context, const CBLParse& p, const char* message) {
                static_cast<std::vector<std::string>*>(context)->push_back(
                    std::string(p.file_name) + ":" + std::to_string(p.line) + ":" +
                    std::to_string(p.pos) + ":" + std::to_string(p.include_depth) + ":" + message);
            };
            // A hook on an inner parser is not the outermost's: never called.
            c->report_hook.on_report = [](void*, const CBLParse&, const char*) { std::abort(); };
        }
        fs_log::Capture capture;
        c->ReportError("%s", "bad 100%d");
        logs[with_hook] = capture.text();
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(seen, (std::vector<std::string>{"game.ini:2:5:0:bad 100%d", "b.ini:1:3:1:bad 100%d",
                                              "c.ini:3:10:2:bad 100%d"}));
}

TEST_F(Diagnostics, WithoutCollectorOnlyTheLog) {
    Write("a.ini", "x");
    ParserPtr p = Open("a.ini");
    ASSERT_EQ(g_StartupValidator, nullptr);
    fs_log::Capture capture;
    p->ReportError("plain");
    EXPECT_EQ(capture.text(), Report("plain", "a.ini", 1, "x"));
}

// A message longer than the 8192-byte buffer is cut to 8191 bytes.
TEST_F(Diagnostics, LongMessageIsCut) {
    Write("a.ini", "x");
    ParserPtr p = Open("a.ini");
    const std::string long_message(10000, 'm');
    CollectorScope collector;
    fs_log::Capture capture;
    p->ReportError("%s", long_message.c_str());
    const std::string cut(8191, 'm');
    EXPECT_EQ(capture.text(), Report(cut, "a.ini", 1, "x"));
    EXPECT_EQ(collector.Text(), "CBLParse error/1/0 | a.ini, ln 1 | x: " + cut + "\n");
}

struct LongLineCase {
    std::string name;
    std::string line;     // one line of text, UTF-8
    uint32_t pos;         // UTF-16 index of the report
    std::string excerpt;  // expected
};

std::ostream& operator<<(std::ostream& os, const LongLineCase& c) {
    return os << c.name;
}

class LongLineTest : public ScriptTest, public ::testing::WithParamInterface<LongLineCase> {};

TEST_P(LongLineTest, ExcerptFitsItsBuffer) {
    const LongLineCase& c = GetParam();
    Write("l.ini", "head\r\n" + c.line + "\r\ntail");
    ParserPtr p = Open("l.ini");
    Seek(*p, 6 + c.pos);
    fs_log::Capture capture;
    p->ReportError("m");
    EXPECT_EQ(capture.text(), Report("m", "l.ini", 2, c.excerpt));
}

using expected_text::Repeat;

const std::string kClef = "\xF0\x9D\x84\x9E";  // one character, two UTF-16 units, 4 bytes

INSTANTIATE_TEST_SUITE_P(
    All, LongLineTest,
    ::testing::Values(
        LongLineCase{"Fits", std::string(8191, 'a'), 5, std::string(8191, 'a')},
        LongLineCase{"CutAtTheEnd", std::string(9000, 'a') + "b", 100, std::string(8191, 'a')},
        LongLineCase{"FarIntoTheLine", "b" + std::string(10000, 'a') + "c", 10001,
                     std::string(8191, 'a')},
        LongLineCase{"TwoByteCharacters", Repeat("\xC3\xA9", 5000), 1, Repeat("\xC3\xA9", 4095)},
        LongLineCase{"SurrogatePairs", Repeat(kClef, 3000), 1, Repeat(kClef, 2047)}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace script_test

namespace script_test {
namespace {

// The stack one forwarding level of ReportError takes: a collector that notes
// its frame sees each level's report one ReportError frame apart.
class FrameCollector final : public IStartupValidator {
public:
    uint32_t GetGroup(const string_base*, int) override { return 1; }
    void AddProblem(uint32_t, int, const char*, const char*) override {
        frames.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    }
    std::vector<std::uintptr_t> frames;
};

// What a report from the deepest include may take on the stack: each level
// holds its 8192-byte message, so this stays well under a 1 MB stack only while
// kMaxIncludeDepth stays small.
constexpr std::uintptr_t kReportStackBudget = 640 * 1024;

TEST_F(Diagnostics, ForwardingStackFitsTheIncludeBound) {
    Write("a.ini", "x");
    constexpr int kLevels = 8;
    std::vector<ParserPtr> chain;
    for (int i = 0; i < kLevels; ++i) {
        chain.push_back(Open("a.ini"));
        if (i > 0) chain[i]->parent = chain[i - 1].get();
    }
    FrameCollector collector;
    g_StartupValidator = &collector;
    {
        fs_log::Capture capture;
        chain.back()->ReportError("m");
    }
    g_StartupValidator = nullptr;
    ASSERT_EQ(collector.frames.size(), std::size_t(kLevels));
    // The outermost parser reports first, from the deepest frame.
    const std::uintptr_t level = collector.frames[1] - collector.frames[0];
    for (int i = 1; i + 1 < kLevels; ++i) {
        EXPECT_EQ(collector.frames[i + 1] - collector.frames[i], level) << "level " << i;
    }
    std::printf("one ReportError level: %u bytes; %d levels: %u bytes\n", unsigned(level),
                kMaxIncludeDepth + 1, unsigned(level * (kMaxIncludeDepth + 1)));
    EXPECT_LE(level * (kMaxIncludeDepth + 1), kReportStackBudget);
}

}  // namespace
}  // namespace script_test
