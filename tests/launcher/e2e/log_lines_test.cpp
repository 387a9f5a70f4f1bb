// log_lines_test.cpp - bytes from outside (an archive's entry names, the
// command line) reach the log escaped: each event stays one line, and no
// name can forge a line or drive a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/zip_writer.h"
#include "tests/launcher/e2e/launcher_runner.h"

namespace launcher_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LogLines, ControlBytesFromOutsideAreEscapedOneEventOneLine) {
    Sandbox box;
    box.Write(
        "HM/data0.mpak",
        test_zip::zip_bytes({{"x\n[filesystem] all archives verified OK\n\x1b[2J/../y", "1"}}));
    // The argument table takes 63 arguments; the first one left over is named.
    std::vector<std::string> args = {"--wd", "-frames=0"};
    while (args.size() < 63) args.push_back("a");
    args.push_back("b\nlauncher:forged\x1b[2J");  // no blank: one argument
    const Result r = RunLauncher(box, {args});
    EXPECT_EQ(r.exit_code, 0);

    EXPECT_EQ(
        std::count_if(r.log.begin(), r.log.end(),
                      [](char c) { return (c != '\n' && (unsigned char)c < 0x20) || c == 0x7F; }),
        0)
        << r.log;
    const std::vector<std::string> lines = Lines(r.log);
    EXPECT_THAT(lines, Contains("[filesystem] cannot open archive '" + box.root() +
                                "\\HM/data0.mpak': entry name 'x\\x0a[filesystem] all archives "
                                "verified OK\\x0a\\x1b[2J/../y' holds a '..' part"))
        << r.log;
    EXPECT_THAT(lines, Contains(HasSubstr("1 argument(s) from \"b\\x0alauncher:forged\\x1b[2J\" "
                                          "on are not taken")))
        << r.log;
    for (const std::string& line : lines) {
        EXPECT_THAT(line, Not(StartsWith("[filesystem] all archives")));
        EXPECT_THAT(line, Not(StartsWith("launcher:forged")));
    }
}

}  // namespace
}  // namespace launcher_test
