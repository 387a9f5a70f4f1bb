// The directive words, the comparison operators of a conditional include and
// when each comparison holds.
#include "language/directive_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(DirectiveWordsTest, TheWordsAreLowerCaseWords) {
    for (const char* word : {kIncludeWord, kIncludeIfIntWord, kIncludeIfFloatWord}) {
        for (const char* c = word; *c; ++c) {
            EXPECT_TRUE((*c >= 'a' && *c <= 'z') || *c == '_') << word;
        }
    }
}

// Every pair of characters from those operators are made of: the operator
// it begins and how much of it the operator takes.
TEST(DirectiveWordsTest, OperatorsAreFoundByTheirFirstTwoCharacters) {
    const std::string chars = "=!<>x";
    std::string table;
    for (char c1 : chars) {
        for (char c2 : chars) {
            int length = 0;
            const CBLPARSE_COMPARE op = CompareOperatorOf(c1, c2, &length);
            if (op == NONE) {
                EXPECT_EQ(length, 2) << c1 << c2;
                continue;
            }
            table +=
                std::string{c1, c2} + ":" + std::to_string(op) + "/" + std::to_string(length) + " ";
        }
    }
    EXPECT_EQ(table,
              "==:1/2 !=:2/2 <=:6/2 <!:4/1 <<:4/1 <>:4/1 <x:4/1 "
              ">=:5/2 >!:3/1 ><:3/1 >>:3/1 >x:3/1 ");
    // Each operator's own text reads back whole.
    for (const CompareOperator& op : kCompareOperators) {
        int length = 0;
        EXPECT_EQ(CompareOperatorOf(op.text[0], op.text[1] ? op.text[1] : 'x', &length), op.code)
            << op.text;
        EXPECT_EQ(length, int(std::strlen(op.text))) << op.text;
    }
    // A single '=' or '!' is no operator.
    int length = 0;
    EXPECT_EQ(CompareOperatorOf('=', ' ', &length), NONE);
    EXPECT_EQ(CompareOperatorOf('!', '<', &length), NONE);
    EXPECT_EQ(CompareOperatorOf('<', '>', &length), LESS);
    EXPECT_EQ(length, 1);
}

struct CompareCase {
    CBLPARSE_COMPARE op;
    bool less, equal, greater;  // result for left < right, left == right, left > right
};

constexpr CompareCase kCompareCases[] = {
    {EQUAL, false, true, false},        {NOT_EQUAL, true, false, true},
    {GREATER, false, false, true},      {LESS, true, false, false},
    {GREATER_EQUAL, false, true, true}, {LESS_EQUAL, true, true, false},
    {NONE, false, false, false},        {CBLPARSE_COMPARE(7), false, false, false},
};

TEST(CompareTest, IntOperatorsOnBothSidesSigned) {
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(int(c.op));
        EXPECT_EQ(CompareInt(c.op, -2, 3), c.less);
        EXPECT_EQ(CompareInt(c.op, 3, 3), c.equal);
        EXPECT_EQ(CompareInt(c.op, 3, -2), c.greater);
        EXPECT_EQ(CompareInt(c.op, INT32_MIN, INT32_MAX), c.less);
    }
}

TEST(CompareTest, FloatOperatorsOnBothSidesAndNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(int(c.op));
        EXPECT_EQ(CompareFloat(c.op, -0.5f, 0.25f), c.less);
        EXPECT_EQ(CompareFloat(c.op, 0.25f, 0.25f), c.equal);
        EXPECT_EQ(CompareFloat(c.op, -0.0f, 0.0f), c.equal);
        EXPECT_EQ(CompareFloat(c.op, 0.25f, -0.5f), c.greater);
        // With a NaN on either side only '!=' holds.
        EXPECT_EQ(CompareFloat(c.op, nan, 1.0f), c.op == NOT_EQUAL);
        EXPECT_EQ(CompareFloat(c.op, 1.0f, nan), c.op == NOT_EQUAL);
        EXPECT_EQ(CompareFloat(c.op, nan, nan), c.op == NOT_EQUAL);
    }
}

}  // namespace
