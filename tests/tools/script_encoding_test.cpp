// A script file's bytes as text and back: the encoding its mark tells, the
// bytes that are refused, and every accepted file coming back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/script_encoding.h"

namespace {

struct DecodeCase {
    const char* what;
    std::string bytes;
    ScriptEncoding encoding;
    CBLPARSE_TEXT text;   // all of it, or the units before the fault
    const char* problem;  // "" when taken
};

TEST(ScriptBytes, DecodesAsTheMarkSaysAndEncodesBack) {
    const DecodeCase cases[] = {
        {"UTF-8 without a mark", "a(\"\xC3\xA9\")", ScriptEncoding::kUtf8, u"a(\"\u00E9\")", ""},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "a",
         ScriptEncoding::kUtf8Marked, u"a", ""},
        {"a mark alone", "\xEF\xBB\xBF", ScriptEncoding::kUtf8Marked, u"", ""},
        {"nothing", "", ScriptEncoding::kUtf8, u"", ""},
        {"four bytes make a pair", "\xF0\x9F\x98\x80", ScriptEncoding::kUtf8, u"\U0001F600", ""},
        {"U+FFFD itself", "\xEF\xBF\xBD", ScriptEncoding::kUtf8, u"\uFFFD", ""},
        {"a NUL", std::string("a\0b", 3), ScriptEncoding::kUtf8, CBLPARSE_TEXT(u"a\0b", 3), ""},
        {"UTF-16 little-endian",
         std::string("\xFF\xFE"
                     "a\0\x3D\xD8",
                     6),
         ScriptEncoding::kUtf16Le, u"a\xD83D", ""},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0a\0\0", 6), ScriptEncoding::kUtf16Be,
         CBLPARSE_TEXT(u"a\0", 2), ""},
        {"a second mark is text", "\xFF\xFE\xFF\xFE", ScriptEncoding::kUtf16Le, u"\uFEFF", ""},
        {"a stray continuation byte", "ab\x80", ScriptEncoding::kUtf8, u"ab",
         "not valid UTF-8: byte 0x80"},
        {"a cut sequence",
         "\xEF\xBB\xBF"
         "a\xE2\x82",
         ScriptEncoding::kUtf8Marked, u"a", "not valid UTF-8: byte 0xE2"},
        {"an overlong form", "\xE0\x80\xAF", ScriptEncoding::kUtf8, u"",
         "not valid UTF-8: byte 0xE0"},
        {"a surrogate in UTF-8", "x\xED\xA0\x80", ScriptEncoding::kUtf8, u"x",
         "not valid UTF-8: byte 0xED"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", ScriptEncoding::kUtf8, u"",
         "not valid UTF-8: byte 0xF4"},
        {"an ANSI byte", "caf\xE9", ScriptEncoding::kUtf8, u"caf", "not valid UTF-8: byte 0xE9"},
        {"UTF-16 of an odd length", std::string("\xFE\xFF\0a\0", 5), ScriptEncoding::kUtf16Be, u"a",
         "not valid UTF-16: an odd number of bytes"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptText script = DecodeScript(c.bytes);
        const bool taken = std::string(c.problem).empty();
        EXPECT_EQ(script.ok, taken);
        EXPECT_EQ(script.encoding, c.encoding);
        EXPECT_TRUE(script.text == c.text);
        EXPECT_EQ(script.problem, c.problem);
        if (taken) {
            EXPECT_EQ(EncodeScript(script.text, script.encoding), c.bytes);
        }
    }
}

// Long texts go through in blocks and pieces: a sequence of 2, 3 or 4 bytes
// at every place in a block of ASCII and across the encoder's 16 KiB pieces
// comes back where it stood.
TEST(ScriptBytes, SequencesAnywhereInLongTextsComeBack) {
    struct Sequence {
        const char* bytes;
        CBLPARSE_TEXT units;
    };
    const Sequence sequences[] = {
        {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}};
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < 40; ++at) places.push_back(at);
    for (std::size_t at = 16360; at < 16400; ++at) places.push_back(at);
    for (const Sequence& sequence : sequences) {
        for (const std::size_t at : places) {
            SCOPED_TRACE(std::string(sequence.bytes) + " at " + std::to_string(at));
            const std::string bytes = std::string(at, 'a') + sequence.bytes +
                                      std::string(20000, 'b') + sequence.bytes + "c";
            const CBLPARSE_TEXT text = CBLPARSE_TEXT(at, u'a') + sequence.units +
                                       CBLPARSE_TEXT(20000, u'b') + sequence.units + u"c";
            const ScriptText script = DecodeScript(bytes);
            ASSERT_TRUE(script.ok);
            ASSERT_TRUE(script.text == text);
            ASSERT_EQ(EncodeScript(text, ScriptEncoding::kUtf8), bytes);
        }
    }
    // Nothing but sequences, many pieces of them; a lone surrogate written as
    // its three bytes at a piece's end.
    std::string euros;
    for (int i = 0; i < 20000; ++i) euros += "\xE2\x82\xAC";
    EXPECT_EQ(EncodeScript(CBLPARSE_TEXT(20000, u'\u20AC'), ScriptEncoding::kUtf8), euros);
    const CBLPARSE_TEXT lone = CBLPARSE_TEXT(16379, u'a') + u'\xD800' + u"b";
    EXPECT_EQ(EncodeScript(lone, ScriptEncoding::kUtf8),
              std::string(16379, 'a') + "\xED\xA0\x80" + "b");
}

}  // namespace
