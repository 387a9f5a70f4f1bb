// trace_test.cpp - the 'FSYS' line of every library call, as the launcher's
// end-to-end tests read them.
#include <gtest/gtest.h>

#include "platform/standins/filesystem/crash_control.h"
#include "platform/standins/filesystem/log_control.h"
#include "tests/platform/standins/filesystem/temp_files.h"

namespace {

// Makes library calls with the FSYS trace channel on or off and compares the captured log with the
// exact text expected. fs_log::set_channel decides whether calls are traced, and fs_log::Capture
// collects what is written while it lives. The channel and the sources outlive a test, so the
// fixture resets both. The last test reads the crash switches back through fs_crash instead.
constexpr unsigned kFSYS = fs_log::channel("FSYS");

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override { platform_test::reset_sources(); }
    void TearDown() override {
        // Off before the reset, so that the fs::shutdown inside reset_sources is not traced.
        fs_log::set_channel(kFSYS, false);
        platform_test::reset_sources();
    }
};

TEST_F(TraceTest, EachCallIsOneLineWrittenAsTheCall) {
    fs_log::set_channel(kFSYS, true);
    fs_log::Capture log;
    EXPECT_TRUE(fs::init("C:\\x\\HM\\out", 5, "out/cache", false, true));
    fs::add_source("D:\\Game\\HM/data0.pak", 1);
    fs::add_source("D:\\Game\\HM_temp/Data", 5);
    // A null path must come out as a bare null, without quotes.
    fs::add_source(nullptr, 35);
    CrashShowMessageBox(true);
    CrashShowMessageBox(false);
    CrashClose();
    fs::shutdown();
    EXPECT_EQ(log.text(),
              "fs::init(\"C:\\x\\HM\\out\", 5, \"out/cache\", false, true)\n"
              "fs::add_source(\"D:\\Game\\HM/data0.pak\", 1)\n"
              "fs::add_source(\"D:\\Game\\HM_temp/Data\", 5)\n"
              "fs::add_source(null, 35)\n"
              "CrashShowMessageBox(true)\n"
              "CrashShowMessageBox(false)\n"
              "CrashClose()\n"
              "fs::shutdown()\n");
}

TEST_F(TraceTest, NothingIsWrittenWhileTheChannelIsOff) {
    fs_log::set_channel(kFSYS, false);
    fs_log::Capture log;
    fs::init("w", 1, "c", true, false);
    fs::add_source("nowhere", 7);
    CrashClose();
    EXPECT_EQ(log.text(), "");
}

TEST_F(TraceTest, CrashSwitchesRecordTheirState) {
    CrashShowMessageBox(true);
    EXPECT_TRUE(fs_crash::can_show_message_box());
    CrashShowMessageBox(false);
    EXPECT_FALSE(fs_crash::can_show_message_box());
    CrashClose();
    EXPECT_TRUE(fs_crash::closed());
}

}  // namespace
