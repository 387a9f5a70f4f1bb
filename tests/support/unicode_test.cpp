// Tests of the one-sequence UTF-8 decoder: what each sequence gives and how
// far it moves, so a caller's loop always advances and never reads past.
#include "support/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Unicode, DecodeUtf8TakesOneSequence) {
    struct Case {
        std::string in;
        char32_t cp;
        std::size_t next;  // where i stands afterwards
    } cases[] = {
        {"a", U'a', 1},
        {std::string("\0", 1), 0, 1},
        {"\xC3\xA9x", 0xE9, 2},
        {"\xE2\x98\xBA", 0x263A, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        // Each fault costs one byte and gives U+FFFD.
        {"\x80", kReplacementCharacter, 1},              // lone continuation byte
        {"\xC0\xAF", kReplacementCharacter, 1},          // overlong two-byte lead
        {"\xE0\x80\xAF", kReplacementCharacter, 1},      // overlong three bytes
        {"\xED\xA0\x80", kReplacementCharacter, 1},      // an encoded surrogate
        {"\xF4\x90\x80\x80", kReplacementCharacter, 1},  // past U+10FFFF
        {"\xF5\x80\x80\x80", kReplacementCharacter, 1},  // no such lead
        {"\xE2\x98", kReplacementCharacter, 1},          // cut short by the end
        {"\xE2x\xBA", kReplacementCharacter, 1},         // cut short by ASCII
    };
    for (const Case& c : cases) {
        std::size_t i = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.in.data());
        EXPECT_EQ(decode_utf8(bytes, c.in.size(), i), c.cp) << testing::PrintToString(c.in);
        EXPECT_EQ(i, c.next) << testing::PrintToString(c.in);
    }
}

TEST(Unicode, DecodeUtf8StartsAtI) {
    const std::string text = "a\xC3\xA9";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 1;
    EXPECT_EQ(decode_utf8(bytes, text.size(), i), char32_t(0xE9));
    EXPECT_EQ(i, 3u);
}

}  // namespace
