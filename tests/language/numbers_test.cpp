// What the digits and the sign of a number literal are worth.
#include "language/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::u16string Units(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

const wchar16* Data(const std::u16string& units) {
    return reinterpret_cast<const wchar16*>(units.c_str());
}

TEST(NumbersTest, IntDigitsWrapIn32Bits) {
    struct Case {
        std::string digits;  // then a non-digit
        bool negative;
        int32_t value;
        uint32_t taken;
    } cases[] = {
        {"0)", false, 0, 1},
        {"12,", false, 12, 2},
        {"2147483647 ", false, 2147483647, 10},
        {"2147483648]", true, INT32_MIN, 10},
        {"2147483648]", false, INT32_MIN, 10},  // wraps, no range check
        {"4294967297\r", false, 1, 10},         // 2^32 + 1
        {"0000000000000000000042x", true, -42, 22},
        {"x", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::u16string units = Units(c.digits);
        uint32_t magnitude = 0;
        EXPECT_EQ(TakeIntDigits(Data(units), &magnitude), c.taken) << c.digits;
        EXPECT_EQ(SignedInt(magnitude, c.negative), c.value) << c.digits;
    }
}

// value = value * 10 + digit in double precision, one digit at a time, then
// divided by 10 for each digit after the point: the rule the accumulator
// keeps, however it gets there.
float Reference(const std::string& whole, const std::string& fraction, bool negative) {
    double number = 0.0;
    for (char c : whole + fraction) number = number * 10.0 + (c - '0');
    double divisor = 1.0;
    for (std::size_t i = 0; i < fraction.size(); ++i) divisor *= 10.0;
    double result = number / divisor;
    if (negative) result = -result;
    return float(result);
}

TEST(NumbersTest, FloatDigitsGiveTheDigitByDigitValue) {
    struct Case {
        std::string whole, fraction;
        bool negative;
    } cases[] = {
        {"2", "50", false},
        {"0", "", true},  // negative zero
        {"1", "", false},
        {"123456789012345", "", false},   // fifteen digits: exact all along
        {"1234567890123456", "", false},  // the sixteenth goes through doubles
        {"9007199254740993", "", false},  // 2^53 + 1: rounds as the double steps do
        {"3", "14159265358979323846264338327950288", false},
        {"0", "000000000000000000000000000001", false},  // a divisor beyond 10^22
        {"340282356779733661637539395458142568448", "", false},
        {"99999999999999999999999999999999999999999", "9", true},
    };
    for (const Case& c : cases) {
        DecimalAccumulator number;
        const std::u16string whole = Units(c.whole + ".");
        const std::u16string fraction = Units(c.fraction + ")");
        EXPECT_EQ(number.TakeDigits(Data(whole)), c.whole.size());
        EXPECT_EQ(number.TakeDigits(Data(fraction)), c.fraction.size());
        const float got = FloatFromDigits(number.Value(), uint32_t(c.fraction.size()), c.negative);
        const float want = Reference(c.whole, c.fraction, c.negative);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << c.whole << "." << c.fraction << ": " << got << " != " << want;
    }
}

TEST(NumbersTest, PowersOfTenAreTheMultipliedOnes) {
    double power = 1.0;
    for (uint32_t k = 0; k <= 40; ++k) {
        EXPECT_EQ(PowerOfTen(k), power) << k;
        power *= 10.0;
    }
}

}  // namespace
