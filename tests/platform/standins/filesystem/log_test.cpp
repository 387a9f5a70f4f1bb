// log_test.cpp - the channel filter, the sinks and the exact text of _CLog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/standins/filesystem/log_control.h"
#include "tests/common/read_file.h"
#include "tests/platform/standins/filesystem/temp_files.h"

namespace {

constexpr unsigned kENGN = fs_log::channel("ENGN");
constexpr unsigned kFSYS = fs_log::channel("FSYS");

TEST(LogFilter, ChannelCodesPackFirstCharacterHighest) {
    EXPECT_EQ(fs_log::channel("ERRR"), kChannelERRR);
    EXPECT_EQ(fs_log::channel("CLOG"), kChannelCLOG);
    EXPECT_EQ(kFSYS, 0x46535953u);
}

TEST(LogFilter, ErrorsAreAlwaysOnOthersOnlyWhenSwitchedOn) {
    EXPECT_NE(_CLFilter(kChannelERRR), 0u);
    fs_log::set_channel(kChannelERRR, false);
    EXPECT_NE(_CLFilter(kChannelERRR), 0u);

    const unsigned unnamed = fs_log::channel("QXZW");
    EXPECT_EQ(_CLFilter(unnamed), 0u);
    fs_log::set_channel(unnamed, true);
    EXPECT_NE(_CLFilter(unnamed), 0u);
    fs_log::set_channel(unnamed, false);
    EXPECT_EQ(_CLFilter(unnamed), 0u);
}

TEST(LogCapture, WritesExactlyTheFormattedText) {
    fs_log::Capture log;
    _CLog(kChannelERRR, 1, "[CBLParse] ");
    _CLog(kChannelERRR, 1, "%s", "100% %d sure");  // an argument is never a format
    _CLog(kChannelERRR, 1, ": in file '%s' in line %d\n", "game.ini", 3);
    _CLog(kChannelERRR, 1, "%s", "");
    _CLog(kChannelERRR, 1, "no newline");
    EXPECT_EQ(log.text(), "[CBLParse] 100% %d sure: in file 'game.ini' in line 3\nno newline");
}

TEST(LogCapture, LongPiecesAreNeverCut) {
    const std::string big(70000, 'x');
    fs_log::Capture log;
    _CLog(kChannelERRR, 1, "<%s|%d>", big.c_str(), 42);
    EXPECT_EQ(log.text(), "<" + big + "|42>");
}

TEST(LogCapture, CaptureEndsWithItsScope) {
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    fs_log::set_stream(sink);
    {
        fs_log::Capture log;
        _CLog(kChannelERRR, 1, "captured");
        EXPECT_EQ(log.text(), "captured");
    }
    _CLog(kChannelERRR, 1, "to %s", "stream");
    fs_log::set_stream(nullptr);
    std::rewind(sink);
    char buf[64] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, sink);
    std::fclose(sink);
    EXPECT_EQ(std::string(buf, n), "to stream");
}

// A process may end between any two writes (a crash, a signal during the
// start-up), so the sink only ever gets whole lines: the pieces of a line wait
// for its newline and go out with it, in one write.
TEST(LogStream, PiecesGoOutAsWholeLinesOnly) {
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    const auto written = [sink] {
        std::fflush(sink);
        std::string text;
        std::rewind(sink);
        for (int c; (c = std::fgetc(sink)) != EOF;) text += char(c);
        return text;
    };
    const std::string report = "[CBLParse] unknown keyword x: in file 'a.ini' in line 3\n";
    struct Step {
        const char* piece;
        std::string after;  // the sink's whole text after the piece
    };
    const Step steps[] = {
        {"[CBLParse] ", ""},
        {"unknown keyword x", ""},
        {": in file 'a.ini' in line 3\n", report},
        {"x(1", report},
        {")\n", report + "x(1)\n"},
        {"one\ntwo\nthr", report + "x(1)\none\ntwo\n"},
        {"", report + "x(1)\none\ntwo\n"},
        {"ee\n", report + "x(1)\none\ntwo\nthree\n"},
        {"tail", report + "x(1)\none\ntwo\nthree\n"},
    };
    fs_log::set_stream(sink);
    for (const Step& step : steps) {
        _CLog(kChannelERRR, 1, "%s", step.piece);
        EXPECT_EQ(written(), step.after) << "after \"" << step.piece << '"';
    }
    fs_log::set_stream(nullptr);  // an unfinished line goes to the sink it was begun on
    EXPECT_EQ(written(), report + "x(1)\none\ntwo\nthree\ntail");
    std::fclose(sink);
}

// The environment is read once per process, so these run in a fresh child
// (the "threadsafe" death-test style re-executes the binary).
TEST(LogEnvironment, ChannelsAndFileComeFromTheEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the top: it must find the parent's
    // file, not make a folder of its own.
    static const char kInherited[] = "HM_LOG_TEST_FILE";
    std::optional<platform_test::TempDir> dir;
    std::string file;
    if (const char* from_parent = std::getenv(kInherited)) {
        file = from_parent;
    } else {
        dir.emplace();
        file = dir->write("log.txt", "earlier\n");  // the log appends
        setenv(kInherited, file.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            setenv("CLOG_CHANNELS", " ENGN ,FSYS,toolong,,X", 1);
            setenv("CLOG_FILE", file.c_str(), 1);
            const bool ok = _CLFilter(kENGN) && _CLFilter(kFSYS) && !_CLFilter(kChannelCLOG) &&
                            _CLFilter(kChannelERRR);
            _CLog(kENGN, 1, "engine %d\n", 1);
            _CLog(kFSYS, 1, "fs\n");
            std::_Exit(ok ? 0 : 1);  // no flush at exit: every piece is out already
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(kInherited);
    EXPECT_EQ(test_files::ReadFile(file), "earlier\nengine 1\nfs\n");
}

TEST(LogEnvironment, StarSwitchesEveryChannelOnExceptThoseSwitchedOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("CLOG_CHANNELS", "*", 1);
            const bool on = _CLFilter(kENGN) && _CLFilter(kChannelCLOG);
            fs_log::set_channel(kENGN, false);
            std::_Exit(on && !_CLFilter(kENGN) && _CLFilter(kFSYS) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogEnvironment, WithoutAFileTheLogGoesToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("CLOG_FILE");
            _CLog(kChannelERRR, 1, "to stderr %d\n", 7);  // a line goes out when it ends
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "to stderr 7");
}

}  // namespace
