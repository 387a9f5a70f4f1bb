// The table of the parser's messages: each text takes what it says it takes,
// names and texts are each given once, and the warnings are exactly the
// reports the game's parse reads on after.
#include "language/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The conversions of a printf format, as the table spells them ("s", "d",
// "u", "llu"), one after another.
std::string Conversions(const char* format) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p == 'l' || *p == 'h') out += *p++;
        out += *p;
    }
    return out;
}

TEST(MessagesTest, EachTextTakesWhatItsEntrySays) {
    for (const MessageEntry& m : kMessages) {
        EXPECT_EQ(Conversions(m.text), m.args) << m.name;
    }
}

TEST(MessagesTest, EntriesStandInTheOrderOfTheirNames) {
    std::set<std::string> names, texts;
    for (std::size_t i = 0; i < kMessageCount; ++i) {
        const MessageEntry& m = kMessages[i];
        EXPECT_EQ(std::size_t(m.id), i) << m.name;
        EXPECT_EQ(&MessageOf(m.id), &m);
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_TRUE(texts.insert(m.text).second) << m.text;
        EXPECT_GT(std::strlen(m.text), 0u) << m.name;
    }
}

TEST(MessagesTest, WarningsAreTheReportsTheParseReadsOnAfter) {
    std::string warnings;
    for (const MessageEntry& m : kMessages) {
        if (m.severity == CBLPARSE_SEVERITY::WARNING) {
            warnings += std::string(m.name) + "\n";
        } else {
            EXPECT_EQ(m.severity, CBLPARSE_SEVERITY::ERROR) << m.name;
        }
    }
    EXPECT_EQ(warnings,
              "kUnexpectedSemicolon\n"
              "kFloatVariableNotFound\n"
              "kVec3VariableNotFound\n"
              "kVec4VariableNotFound\n"
              "kUnknownConstName\n"
              "kVec3WrongSyntax\n"
              "kVec4WrongSyntax\n");
}

// A few texts spelled out, as outside tools match them.
TEST(MessagesTest, TextsAreKeptExactly) {
    struct Case {
        Message id;
        const char* text;
    } cases[] = {
        {Message::kUnknownKeyword, "unknown keyword %s"},
        {Message::kExpectedEndingQuote, "expected ending \""},
        {Message::kVec4Bracket, "right closing bracket in vec4 missed"},
        {Message::kVariableCallbackNotSpecified,
         "variable callback not specified: unable to read '%s' variable!\n"},
        {Message::kTotalTextLimit, "total text limit (%llu) exceeded"},
    };
    for (const Case& c : cases) EXPECT_STREQ(MessageText(c.id), c.text);
}

}  // namespace
