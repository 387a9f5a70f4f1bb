// Tests of the control-byte escaping of log texts.
#include "support/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string in;
    std::string out;
};

const Case kCases[] = {
    {"", ""},
    // Without control bytes, byte for byte: '\', '%', quotes, ANSI bytes.
    {"C:\\Game\\HM/data0.pak 100% \"x\" 'y' \xE9\x80\xFF",
     "C:\\Game\\HM/data0.pak 100% \"x\" 'y' \xE9\x80\xFF"},
    {"x\n[filesystem] forged\n\x1b[2J/../y", "x\\x0a[filesystem] forged\\x0a\\x1b[2J/../y"},
    {std::string("\0\x01\t\r\x1f\x20\x7e\x7f", 8), "\\x00\\x01\\x09\\x0d\\x1f ~\\x7f"},
};

TEST(LogText, ControlBytesAreEscapedEverythingElsePasses) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.out);
        std::string appended = "<";
        append_log_text(appended, c.in);
        EXPECT_EQ(appended, "<" + c.out);
        char buffer[64];
        EXPECT_EQ(escape_log_text(c.in, buffer, sizeof buffer), c.out.size());
        EXPECT_EQ(std::string(buffer), c.out);
    }
}

TEST(LogText, ABufferTooSmallCutsBeforeAnEscapeThatDoesNotFit) {
    char buffer[8];
    // "ab" and one escape fill 6 bytes; the next escape would need 4 more.
    EXPECT_EQ(escape_log_text("ab\n\ncd", buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer), "ab\\x0a");
    EXPECT_EQ(escape_log_text("abcdefghij", buffer, sizeof buffer), 7u);
    EXPECT_EQ(std::string(buffer), "abcdefg");
    buffer[0] = 'z';
    EXPECT_EQ(escape_log_text("abc", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'z');  // no room: nothing written, not even the NUL
}

}  // namespace
