// The classes of characters: each holds exactly its members among all UTF-16
// units, and names compare and lower-case by A-Z alone.
#include "language/lexical.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every unit of a class, in order, as narrow text (the members are ASCII).
template <typename Class>
std::string Members(Class in_class) {
    std::string out;
    for (int c = 0; c <= 0xFFFF; ++c) {
        if (in_class(c)) out += c < 128 ? char(c) : '?';
    }
    return out;
}

TEST(LexicalTest, EachClassHoldsExactlyItsCharacters) {
    struct Case {
        const char* name;
        bool (*in_class)(int);
        std::string members;
    } cases[] = {
        {"word", IsWordChar, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"},
        {"digit", IsDigit, "0123456789"},
        {"blank", IsBlank, "\t\n\r "},
        {"line break", IsLineBreak, "\n\r"},
        {"terminator", IsTerminator, "\t\n\r ),]"},
        {"block bracket", IsBlockBracket, "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Members(c.in_class), c.members) << c.name;
}

TEST(LexicalTest, TheEndValueBelongsToNoClass) {
    for (auto in_class :
         {IsWordChar, IsDigit, IsBlank, IsLineBreak, IsTerminator, IsBlockBracket}) {
        EXPECT_FALSE(in_class(kEndOfText));
        EXPECT_FALSE(in_class(-1));
    }
}

// The shortcut before blank skipping never passes over a blank or a comment.
TEST(LexicalTest, BlanksAndCommentsMayBeginOnlyWhereSaid) {
    for (int c = 0; c <= 0xFFFF; ++c) {
        if (IsBlank(c) || c == kCommentMark) {
            EXPECT_TRUE(MayBeginBlanks(c)) << c;
        }
    }
    EXPECT_EQ(Members([](int c) { return MayBeginBlanks(c) && c > ' '; }), "/");
}

TEST(LexicalTest, NamesLowerAndCompareByAsciiLettersOnly) {
    struct Case {
        std::string name, lowered;
    } cases[] = {
        {"Include_IF_Int", "include_if_int"},
        {"ABC_xyz_09", "abc_xyz_09"},
        {"\xC3\x84"
         "b",
         "\xC3\x84"
         "b"},  // bytes beyond ASCII stay as they are
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        LowerName(name.data());
        EXPECT_EQ(name, c.lowered);
        EXPECT_TRUE(SameName(c.name.c_str(), c.lowered.c_str()));
    }
    EXPECT_FALSE(SameName("ab", "abc"));
    EXPECT_FALSE(SameName("a[", "a{"));  // '[' and '{' are 32 apart, but no letters
    EXPECT_EQ(LowerNameChar('@'), '@');
}

}  // namespace
