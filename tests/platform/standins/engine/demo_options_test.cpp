// demo_options_test.cpp - the demo game's options in the argument string.
#include "platform/standins/engine/demo_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;

// Each row is parsed on its own and checked in all five fields and the rejected list, so it also
// pins what a word must leave alone. A word with an unusable value keeps the default and is listed
// whole; a word that merely resembles an option, such as -framesx=3, is passed over without being
// listed.
TEST(DemoOptions, ReadsItsOwnWordsAndNamesTheOnesItCannotUse) {
    struct Case {
        const char* arguments;
        int frames, exit_code, fail_code, posts, sigint_at;
        std::vector<std::string> rejected;
    };
    const int d = demo::kDefaultFrames;
    const Case cases[] = {
        {"", d, 0, 0, 0, 0, {}},
        {"--wd gn=HM -ami /repltest", d, 0, 0, 0, 0, {}},
        {"-frames=3 -exit=7", 3, 7, 0, 0, 0, {}},
        {"\t-frames=0\t-exit=-1 ", 0, -1, 0, 0, 0, {}},
        {"-fail_init", d, 0, 1, 0, 0, {}},
        {"-fail_init=9 -post=5 -sigint_at=2", d, 0, 9, 5, 2, {}},
        {"-frames=1 -frames=2", 2, 0, 0, 0, 0, {}},
        {"-frames=x -frames= -frames -exit=1e3",
         d,
         0,
         0,
         0,
         0,
         {"-frames=x", "-frames=", "-frames", "-exit=1e3"}},
        {"-frames=1000001 -post=101 -sigint_at=0 -fail_init=0",
         d,
         0,
         0,
         0,
         0,
         {"-frames=1000001", "-post=101", "-sigint_at=0", "-fail_init=0"}},
        {"-exit=99999999999 -framesx=3 x-frames=3", d, 0, 0, 0, 0, {"-exit=99999999999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::vector<std::string> rejected;
        const demo::Options o = demo::ReadOptions(c.arguments, &rejected);
        EXPECT_EQ(o.frames, c.frames);
        EXPECT_EQ(o.exit_code, c.exit_code);
        EXPECT_EQ(o.fail_code, c.fail_code);
        EXPECT_EQ(o.posts_per_frame, c.posts);
        EXPECT_EQ(o.sigint_at_frame, c.sigint_at);
        // This compares order and count too: rejected words must come in the order they stand in
        // the string, and an empty list means nothing may be rejected.
        EXPECT_THAT(rejected, ElementsAreArray(c.rejected));
    }
}

}  // namespace
