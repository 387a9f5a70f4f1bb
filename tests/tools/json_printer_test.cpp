// The pieces of cblparse's JSON form: floats and texts.
#include "tools/json_printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

float FromBits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t ToBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

TEST(JsonPrinter, FloatsAreNumbersThatReadAsFloats) {
    const struct {
        std::uint32_t bits;
        const char* text;
    } cases[] = {
        {0x3F800000, "1.0"},  // integral: a '.' so that it reads as a float
        {0x00000000, "0.0"},
        {0x80000000, "-0.0"},  // the sign of zero kept
        {0x3DCCCCCD, "0.1"},   // shortest, not the exact binary value
        {0x4B800000, "16777216.0"},
        {0x7149F2CA, "1e+30"},          // an exponent is enough
        {0x00000001, "1e-45"},          // the smallest subnormal
        {0x7F7FFFFF, "3.4028235e+38"},  // FLT_MAX
        {0xFF7FFFFF, "-3.4028235e+38"},
        {0x7FC00000, "\"nan\""},
        {0xFFC00001, "\"nan\""},  // every NaN, whatever its sign and payload
        {0x7F800000, "\"inf\""},
        {0xFF800000, "\"-inf\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonFloat(FromBits(c.bits)), c.text) << std::hex << c.bits;
    }
}

// Every exponent and a spread of mantissas, both signs: the text reads back to
// the same bits and always shows that it is a float.
TEST(JsonPrinter, FiniteFloatsReadBackBitForBit) {
    constexpr std::uint32_t kStep = 0x10001;  // about 65 000 patterns over the range
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += kStep) {
        const float f = FromBits(std::uint32_t(bits));
        const std::string text = JsonFloat(f);
        if (text[0] == '"') continue;  // NaN and the infinities, above
        ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
        char* end = nullptr;
        const float back = std::strtof(text.c_str(), &end);
        ASSERT_EQ(*end, 0) << text;
        ASSERT_EQ(ToBits(back), std::uint32_t(bits)) << text;
    }
}

TEST(JsonPrinter, TextsAreEscapedUtf8) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        const char* text;
        std::string json;
    } cases[] = {
        {"no text", nullptr, "null"},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {"other control characters", "\x01\x1f", "\"\\u0001\\u001F\""},
        {"DEL and '/' as they are", "\x7f/", "\"\x7f/\""},
        {"UTF-8 as it is", "\xC3\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E",
         "\"\xC3\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E\""},
        {"an undecodable byte", "a\xFFz", "\"a" + replacement + "z\""},
        {"a cut sequence at the end", "a\xE2\x9C", "\"a" + replacement + replacement + "\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.what;
}

}  // namespace
