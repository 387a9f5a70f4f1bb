// bounded_text_test.cpp - composition into fixed buffers refuses, never cuts.
#include "launcher/bounded_text.h"
#include "support/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ComposeText, FitsUpToTheLastByteAndRefusesOneMore) {
    char out[8] = "old";
    // The null part adds nothing and does not end the list: "defg" after it is still written.
    EXPECT_TRUE(ComposeText(out, {"abc", nullptr, "defg"}));  // 7 characters and the NUL
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_FALSE(ComposeText(out, {"abcd", "efgh"}));  // 8 do not fit
    EXPECT_STREQ(out, "abcdefg");                      // left as it was
    // No parts at all make a valid empty text, so this succeeds and replaces the old one, unlike a
    // refusal.
    EXPECT_TRUE(ComposeText(out, {}));
    EXPECT_STREQ(out, "");
}

TEST(ComposeText, AHugePartIsRefusedWithoutReadingPastIt) {
    char out[4] = "x";
    // 65536 characters against a buffer of 4 bytes: the first part alone is already too much.
    const std::string huge(1 << 16, 'h');
    EXPECT_FALSE(ComposeText(out, {huge.c_str(), "tail"}));
    EXPECT_STREQ(out, "x");
}

TEST(TextCompare, StartsWithAndCaseBlindEquality) {
    EXPECT_TRUE(StartsWith("gn=HM", "gn="));
    EXPECT_FALSE(StartsWith("-gn=HM", "gn="));
    // The text ends before the prefix does, which is no match.
    EXPECT_FALSE(StartsWith("gn", "gn="));
    EXPECT_TRUE(ascii_equal_no_case("gamedll", "GameDLL"));
    // One letter short and one letter too many both fail, so a shared beginning does not count as
    // equal.
    EXPECT_FALSE(ascii_equal_no_case("gamedl", "GameDLL"));
    EXPECT_FALSE(ascii_equal_no_case("gamedlll", "GameDLL"));
    EXPECT_FALSE(ascii_equal_no_case("g\xC3\xA4me", "G\xC3\x84ME"));  // ASCII only
}

}  // namespace
