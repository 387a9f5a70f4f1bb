// startup_validator_test.cpp - the collector keeps copies and stable groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/standins/memdump/startup_validator.h"

namespace {

// Checks the collector that gathers start-up problems: GetGroup turns a title and kind into a
// group number, and AddProblem files a severity, location and text under that number. Most tests
// get their numbers through this helper, which frees the title as soon as GetGroup returns, so the
// collector has to own a copy of it. The last test covers the process-wide g_StartupValidator
// pointer instead.
uint32_t group_of(StartupValidator& v, const char* title, int kind) {
    string_base t(title);
    const uint32_t g = v.GetGroup(&t, kind);
    std::free(t.data);  // as the parser does, right after the call
    return g;
}

TEST(StartupValidator, KeepsCopiesOfEverythingItIsGiven) {
    StartupValidator v;
    const uint32_t g = group_of(v, "CBLParse error", 1);
    char* location = strdup("game.ini, ln 3");
    char* problem = strdup("foo(1): unknown keyword foo");
    v.AddProblem(g, 0, location, problem);
    // Overwriting before the free makes a kept pointer show up as a run of '#', where freed memory
    // might still happen to hold the old text.
    std::memset(location, '#', std::strlen(location));
    std::free(location);
    std::free(problem);
    ASSERT_EQ(v.problems().size(), 1u);
    const StartupValidator::Problem& p = v.problems()[0];
    EXPECT_EQ(p.group_title, "CBLParse error");
    EXPECT_EQ(p.group_kind, 1);
    EXPECT_EQ(p.severity, 0);
    EXPECT_EQ(p.location, "game.ini, ln 3");
    EXPECT_EQ(p.text, "foo(1): unknown keyword foo");
}

TEST(StartupValidator, GroupsAreStablePerTitleAndKind) {
    StartupValidator v;
    const uint32_t a = group_of(v, "CBLParse error", 1);
    const uint32_t b = group_of(v, "CBLParse error", 2);
    const uint32_t c = group_of(v, "Other", 1);
    EXPECT_EQ(group_of(v, "CBLParse error", 1), a);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    v.AddProblem(c, 2, "x", "y");
    EXPECT_EQ(v.problems().back().group_title, "Other");
    EXPECT_EQ(v.problems().back().severity, 2);
}

TEST(StartupValidator, ToleratesNullsAndUnknownGroups) {
    StartupValidator v;
    const uint32_t empty = v.GetGroup(nullptr, 1);
    string_base blank;  // null data: the empty title
    EXPECT_EQ(v.GetGroup(&blank, 1), empty);
    // One group exists so far, so this number was never handed out. The problem is still recorded,
    // with an empty title and kind -1.
    v.AddProblem(empty + 100, 0, nullptr, nullptr);
    ASSERT_EQ(v.problems().size(), 1u);
    EXPECT_EQ(v.problems()[0].group_title, "");
    EXPECT_EQ(v.problems()[0].group_kind, -1);
    EXPECT_EQ(v.problems()[0].location, "");
    v.clear();
    EXPECT_TRUE(v.problems().empty());
}

TEST(StartupValidator, NoCollectorUntilOneIsInstalled) {
    IStartupValidator* before = g_StartupValidator;
    EXPECT_EQ(before, nullptr);
    StartupValidator* installed = InstallStartupValidator();
    EXPECT_EQ(g_StartupValidator, installed);
    EXPECT_EQ(InstallStartupValidator(), installed);  // one per process
    // Puts the null pointer back so that later tests in this process start without a collector.
    g_StartupValidator = before;
}

}  // namespace
