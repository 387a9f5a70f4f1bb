// Tests of the ANSI code page (UTF-8 here) <-> UTF-16 conversions.
#include "support/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads by length, so a wrong count shows up in the comparison. An empty record has null data and
// becomes an empty string. The cast relies on wchar16 having the same 16-bit layout as char16_t.
std::u16string Wide(const wstring_base& w) {
    return w.data ? std::u16string(reinterpret_cast<const char16_t*>(w.data), w.length) : u"";
}

TEST(CodePage, EmptyGivesTheEmptyRecord) {
    wstring_base w = ansi_to_wide("");
    EXPECT_EQ(w.data, nullptr);
    const wchar16 none[] = {0};
    string_base s = wide_to_ansi(none);
    EXPECT_EQ(s.data, nullptr);
}

// Bad input costs one U+FFFD per byte, not one per sequence: the two bytes E2 98 give two, the
// four bytes F4 90 80 80 give four.
TEST(CodePage, DecodesUtf8) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x98\xBA", u"\u263A"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
        {"a\xFF"
         "b",
         u"a\uFFFD"
         "b"},                                              // invalid byte
        {"\xC3", u"\uFFFD"},                                // truncated sequence
        {"\xE2\x98", u"\uFFFD\uFFFD"},                      // truncated 3-byte sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        wstring_base w = ansi_to_wide(c.in.c_str());
        EXPECT_EQ(Wide(w), c.out) << c.in;
        // Both count UTF-16 units, with no slack in the buffer: U+1F600 gives 2 for its surrogate
        // pair.
        EXPECT_EQ(w.length, w.capacity);
        wstring_free(w);
    }
}

TEST(CodePage, EncodesUtf16AndRoundTrips) {
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"abc", "abc"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "?x"},  // lone high surrogate
        {std::u16string(1, char16_t(0xDC00)), "?"},          // lone low surrogate
        {u"\uFFFF", "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        string_base s = wide_to_ansi(reinterpret_cast<const wchar16*>(c.in.c_str()));
        // Building from length also catches a count that disagrees with the bytes.
        EXPECT_EQ(std::string(s.c_str(), s.length), c.out);
        wstring_base back = ansi_to_wide(s.c_str());
        // A lone surrogate is encoded as '?', which decodes to a plain question mark, so those
        // rows cannot round-trip. No other row may contain '?', or its check would be skipped.
        if (c.out.find('?') == std::string::npos) {
            EXPECT_EQ(Wide(back), c.in);
        }
        // Freed only now because the decode above reads its text.
        string_free(s);
        wstring_free(back);
    }
}

}  // namespace
