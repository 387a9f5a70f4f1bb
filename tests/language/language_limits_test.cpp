// The language's bounds keep the relations their reasons give.
#include "language/language_limits.h"

#include <gtest/gtest.h>

namespace {

// The casts to uint64_t matter: in 32 bits a sum such as 2 * (length + 3) could wrap round to a
// small number and pass the very check that is there to catch it.
TEST(LanguageLimitsTest, BoundsKeepTheirRelations) {
    struct Case {
        const char* relation;
        bool holds;
    } cases[] = {
        {"a longest word fills an identifier buffer with its NUL",
         kMaxWordLength + 1 == kIdentifierSize},
        {"an include path fits its buffer with its NUL", kMaxIncludePathLength < kIncludePathSize},
        {"an include path fits a parser's file name with its NUL",
         kMaxIncludePathLength < kPathFieldSize},
        {"an include path as long as either allows",
         kMaxIncludePathLength + 1 ==
             (kIncludePathSize < kPathFieldSize ? kIncludePathSize : kPathFieldSize)},
        {"a text with CR LF still counts in 32 bits", kMaxTextLength + 2 < (uint64_t(1) << 32)},
        {"a text's buffer, 2 bytes a unit with CR, LF and NUL, counts its bytes in 32 bits",
         2 * (uint64_t(kMaxTextLength) + 3) < (uint64_t(1) << 32)},
        {"one file the parser accepts fits a parse's text", kMaxTotalTextLength > kMaxTextLength},
        {"blocks and includes nest", kMaxBlockDepth > 0 && kMaxIncludeDepth > 0},
        {"includes are counted", kMaxIncludeCount > kMaxIncludeDepth},
    };
    // The relations were worked out when the table was built, so all that is left is to report
    // them. EXPECT goes on after a failure, so one changed limit shows every relation it breaks,
    // each by its text.
    for (const Case& c : cases) EXPECT_TRUE(c.holds) << c.relation;
}

}  // namespace
