// decode_test.cpp - how a script file's bytes become UTF-16 text.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/standins/filesystem/temp_files.h"

namespace {

using platform_test::load;

class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override { platform_test::reset_sources(); }
    void TearDown() override { platform_test::reset_sources(); }
};

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::u16string text;
};

TEST_F(DecodeTest, BytesDecodeByTheirMark) {
    using std::string_literals::operator""s;
    const DecodeCase cases[] = {
        {"no mark, ASCII", "ab\r\nc", u"ab\r\nc"},
        {"no mark, UTF-8", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFx=1", u"x=1"},
        {"UTF-8 outside the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"invalid UTF-8 bytes",
         "a\xFF"
         "b\xC3",
         u"a\uFFFDb\uFFFD"},
        {"UTF-16LE mark dropped",
         "\xFF\xFE"
         "a\0\xE9\0"s,
         u"a\u00E9"},
        {"UTF-16BE mark dropped", "\xFE\xFF\0a\x20\xAC"s, u"a\u20AC"},
        {"UTF-16LE surrogate pair kept", "\xFF\xFE\x3D\xD8\x00\xDE"s, u"\U0001F600"},
        {"UTF-16LE odd trailing byte",
         "\xFF\xFE"
         "a\0b"s,
         u"a\uFFFD"},
        {"UTF-16BE odd trailing byte", "\xFE\xFF\0ab"s, u"a\uFFFD"},
        {"empty file", "", u""},
        {"UTF-8 mark only", "\xEF\xBB\xBF", u""},
        {"UTF-16LE mark only", "\xFF\xFE", u""},
        {"NUL inside UTF-8 text", "a\0b"s, u"a\uFFFDb"},
        {"NUL inside UTF-16 text",
         "\xFF\xFE"
         "a\0\0\0b\0"s,
         u"a\uFFFDb"},
        {"half a UTF-8 mark is text", "\xEF\xBB", u"\uFFFD\uFFFD"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fs_mem::add_file("case.txt", c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(load("case.txt"), c.text);
    }
}

TEST_F(DecodeTest, ResultIsSizedExactlyAndTerminated) {
    // The block is new[n + 1]: ASan flags any read past the terminator.
    const std::string bytes = "\xEF\xBB\xBF" + std::string(4097, 'q');
    ASSERT_TRUE(fs_mem::add_file("big.txt", bytes.data(), bytes.size()));
    wchar16* text = fs::load_wide_string("big.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(wstr_len(text), 4097u);
    EXPECT_EQ(text[4096], u'q');
    EXPECT_EQ(text[4097], 0);
    delete[] text;
}

TEST_F(DecodeTest, DiskFileDecodesLikeTheSameBytesInMemory) {
    platform_test::TempDir dir;
    const std::string bytes("\xFE\xFF\0x\0\n\xD8\x3D\xDE\x00", 10);
    const std::string path = dir.write("s.ini", bytes);
    EXPECT_EQ(load(path.c_str()), u"x\n\U0001F600");
    const std::string empty = dir.write("empty.ini", "");
    EXPECT_EQ(load(empty.c_str()), u"");
}

}  // namespace
