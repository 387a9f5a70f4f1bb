// disk_warning_format_test.cpp - which registry texts may format the warning.
#include <gtest/gtest.h>

#include "launcher/guards.h"

namespace {

TEST(DiskWarningFormat, APrefixOfPercentSThenPercentD) {
    struct Case {
        const char* text;
        bool usable;
    };
    const Case cases[] = {
        {"%s%d", true},
        {"Drive %s needs %d MB", true},
        {"100%% sure: %s %d %%", true},
        {"%%s %s %d", true},  // "%%s" is a percent sign and an s
        {"", true},           // empty: the caller shows the default
        {"no conversion", true},
        {"100%% full", true},
        {"%s only", true},
        {"%% then %s", true},
        {"%d only", false},  // would read the drive's pointer as an int
        {"%d before %s", false},
        {"%s %s %d", false},
        {"%s %d %d", false},
        {"%s %d %s", false},
        {"%s %i", false},
        {"%ls %d", false},
        {"%s %5d", false},
        {"%-s %d", false},
        {"%s %d %n", false},
        {"%s %d %", false},
        {"%", false},
        {"%S %D", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDiskWarningFormat(c.text), c.usable) << c.text;
}

}  // namespace
