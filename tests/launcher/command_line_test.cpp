// command_line_test.cpp - the argument table and its bounds, and the options.
#include "launcher/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

std::string ModulePath() {
    char path[kModulePathLimit];
    // A null module means the running executable, here the test itself, whose path is expected in
    // g_Argv[0].
    GetModuleFileNameA(nullptr, path, kModulePathLimit);
    return path;
}

std::vector<std::string> Arguments() {
    std::vector<std::string> out;
    // Entry 0 is the module path, so the arguments begin at 1. They are copied, so a later split
    // that rewrites the buffer does not change them.
    for (int i = 1; i < g_Argc; ++i) out.push_back(g_Argv[i]);
    return out;
}

TEST(SplitCommandLine, SplitsAtBlanksAndTabsOnly) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a", {"a"}},
        {"  a \t\tb  ", {"a", "b"}},
        {"\"x y\" 'z'", {"\"x", "y\"", "'z'"}},  // quotes are ordinary characters
        {"ini=a.ini gn= pre=P", {"ini=a.ini", "gn=", "pre=P"}},
        {"a\nb", {"a\nb"}},  // only blank and tab separate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SplitCommandLine(nullptr, c.line);
        EXPECT_EQ(g_Argv[0], std::string(g_ArgBuffer));
        EXPECT_EQ(std::string(g_Argv[0]), ModulePath());
        EXPECT_THAT(Arguments(), ElementsAreArray(c.args));
        // Back to back: module path, NUL, each argument, NUL.
        if (g_Argc > 1) {
            // With a module path of 20 characters the NUL is at offset 20 and the first argument
            // at 21.
            EXPECT_EQ(g_Argv[1], g_ArgBuffer + std::strlen(g_ArgBuffer) + 1);
        }
    }
}

TEST(SplitCommandLine, StopsAtTheSixtyFourthEntry) {
    std::string line;
    // With the module path these would be 71 entries. The path takes slot 0, so the last slot, 63,
    // holds a63, and a64 to a70 are left out.
    for (int i = 1; i <= 70; ++i) line += "a" + std::to_string(i) + " ";
    SplitCommandLine(nullptr, line.c_str());
    ASSERT_EQ(g_Argc, kMaxArgs);
    EXPECT_STREQ(g_Argv[kMaxArgs - 1], "a63");
}

TEST(SplitCommandLine, TakesWhatFitsTheBufferExactlyAndStopsAtTheFirstThatDoesNot) {
    // The room depends on where the test executable lies, so it is worked out from the module path
    // and its NUL rather than written as a number.
    const std::size_t room = kArgBufferSize - (ModulePath().size() + 1);
    const std::string fits(room - 1, 'f');  // with its NUL, the last byte
    SplitCommandLine(nullptr, (fits + " next").c_str());
    ASSERT_EQ(g_Argc, 2);
    EXPECT_EQ(g_Argv[1], fits);
    EXPECT_EQ(g_ArgBuffer[kArgBufferSize - 1], '\0');

    // With its NUL this needs room + 1 bytes, one more than there would be even without "short"
    // before it.
    const std::string too_long(room, 'x');
    SplitCommandLine(nullptr, ("short " + too_long + " later").c_str());
    ASSERT_EQ(g_Argc, 2);  // "later" would fit, but the walk stops
    EXPECT_STREQ(g_Argv[1], "short");
}

TEST(CommandLineOptions, IniGnPreWithTheirDefaultsAndOrder) {
    struct Case {
        const char* line;
        const char* config;
        const char* game;
        const char* extra;  // null: none
    };
    // An option left out differs from one left empty: without gn= the name is HM, with a bare gn=
    // it is Engine; without pre= the folder is null, with a bare pre= it is an empty string. The
    // last of repeated options counts, and a value runs to the end of its argument, further equals
    // signs included.
    const Case cases[] = {
        {"", "game.ini", "HM", nullptr},
        {"ini=my.ini gn=Other pre=Patch", "my.ini", "Other", "Patch"},
        {"ini= gn= pre=", "", "Engine", ""},
        {"gn=A gn=B ini=1 ini=2", "2", "B", nullptr},
        {"-ini=x xgn=y Gn=z PRE=w", "game.ini", "HM", nullptr},
        {"gn=with=equals", "game.ini", "with=equals", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new state for each case, so that no value from the row before can pass for a default.
        RunState state;
        std::string line = c.line;
        state.arguments = line.data();
        ReadCommandLineOptions(state);
        EXPECT_STREQ(state.config_file_name, c.config);
        EXPECT_STREQ(state.game_name, c.game);
        if (c.extra) {
            EXPECT_STREQ(state.extra_data_folder, c.extra);
        } else {
            EXPECT_EQ(state.extra_data_folder, nullptr);
        }
    }
}

TEST(CommandLineOptions, IniPointsIntoTheArgumentTableAndLongNamesAreRefused) {
    RunState state;
    // The name that is too long comes after one that fits, which shows that a refusal keeps the
    // earlier value and does not go back to HM.
    std::string line = "ini=x.ini gn=Kept gn=" + std::string(kPathSize, 'g') +
                       " pre=" + std::string(kPathSize - 1, 'p');
    state.arguments = line.data();
    ReadCommandLineOptions(state);
    // The name lies inside g_ArgBuffer and is no copy, so it holds only until the next split
    // writes over that buffer.
    EXPECT_GE(state.config_file_name, g_ArgBuffer);
    EXPECT_LT(state.config_file_name, g_ArgBuffer + kArgBufferSize);
    EXPECT_STREQ(state.game_name, "Kept");  // 260 characters do not fit
    ASSERT_NE(state.extra_data_folder, nullptr);
    EXPECT_EQ(std::strlen(state.extra_data_folder), kPathSize - 1);  // 259 do
}

}  // namespace
