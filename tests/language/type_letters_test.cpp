// The letters that name a type, and each type's name and letters.
#include "language/type_letters.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/type_spellings.h"

namespace {

TEST(TypeLettersTest, OnlyTheirLettersNameATypeByThemselves) {
    // Indexed by the type's own value, so the values of the types have to stay within 0 to 4.
    std::string named[5];
    for (int c = 0; c <= 0xFFFF; ++c) {
        // VEC4 is named by no single letter, so a true result that left type unset would land in
        // named[VEC4] and fail the check that it is empty.
        CBLPARSE_TYPE type = VEC4;
        if (TypeOfLetter(c, &type)) named[type] += char(c);
    }
    EXPECT_EQ(named[INT], "INin");
    EXPECT_EQ(named[FLOAT], "Ff");
    EXPECT_EQ(named[STRING], "Ss");
    EXPECT_EQ(named[VEC3], "");
    EXPECT_EQ(named[VEC4], "");
}

TEST(TypeLettersTest, AVectorIsVAndItsDigit) {
    std::string letters, threes, fours;
    for (int c = 0; c <= 0xFFFF; ++c) {
        if (IsVectorLetter(c)) letters += char(c);
        CBLPARSE_TYPE type = INT;
        // Whatever is not VEC3 goes to fours, so an unset type, still INT, would show up there as
        // an extra character.
        if (VectorTypeOfDigit(c, &type)) (type == VEC3 ? threes : fours) += char(c);
    }
    EXPECT_EQ(letters, "Vv");
    EXPECT_EQ(threes, "3");
    EXPECT_EQ(fours, "4");
}

TEST(TypeLettersTest, EachTypeHasItsNameAndLettersThatReadBack) {
    for (const type_spellings::TypeSpelling& c : type_spellings::kTypeSpellings) {
        EXPECT_STREQ(TypeName(c.type), c.name);
        EXPECT_STREQ(TypeLetters(c.type), c.letters);
        CBLPARSE_TYPE back = INT;
        // For "i" the first letter settles it. For "v3" the letter alone names nothing, so 'v' and
        // then '3' have to give VEC3.
        const bool reads = TypeOfLetter(c.letters[0], &back) ||
                           (IsVectorLetter(c.letters[0]) && VectorTypeOfDigit(c.letters[1], &back));
        EXPECT_TRUE(reads);
        EXPECT_EQ(back, c.type);
    }
    EXPECT_STREQ(TypeName(CBLPARSE_TYPE(9)), "?");
    EXPECT_STREQ(TypeLetters(CBLPARSE_TYPE(-1)), "?");
}

}  // namespace
