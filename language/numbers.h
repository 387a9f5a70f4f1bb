// numbers.h - what the digits of a number literal are worth: an int's digits
// accumulated in 32 bits that wrap, a float's digits accumulated into one
// decimal number divided once, and the sign in front of either.
//
// Contract:
// - int = [ '-' ] digit { digit }; float = [ '-' ] digit { digit } [ '.'
//   { digit } ]. No '+', no exponent, no hexadecimal. (Blanks may stand
//   between the '-' and the digits; what may follow a number is
//   lexical.h's IsTerminator.)
// - The digit runs are taken from a text of UTF-16 units that ends in a
//   non-digit (the parser's texts end in a NUL); each Take* returns how many
//   units it took.
// - Inline: the parser runs these over every digit it reads.
#pragma once

#include <cstdint>

#include "cblparse/wchar16.h"
#include "language/lexical.h"

// ---- ints ----

// value * 10 + digit in 32 bits, modulo 2^32: an int literal has no range
// check, its digits wrap.
inline uint32_t IntDigitStep(uint32_t value, uint32_t digit) {
    return value * 10u + digit;
}

// The digits at `units` into `*value` (IntDigitStep each).
inline uint32_t TakeIntDigits(const wchar16* units, uint32_t* value) {
    const wchar16* at = units;
    uint32_t v = *value;
    while (IsDigit(*at)) v = IntDigitStep(v, uint32_t(*at++ - '0'));
    *value = v;
    return uint32_t(at - units);
}

// The int a literal's digits and sign give: the magnitude as it wrapped,
// negated modulo 2^32 for a '-'.
inline int32_t SignedInt(uint32_t magnitude, bool negative) {
    return int32_t(negative ? 0u - magnitude : magnitude);
}

// ---- floats ----

// 10^k by k multiplications by 10.0 starting from 1.0: the powers up to 10^22
// are exact doubles, so they come from a table; beyond, the multiplications
// go on one by one as they would have.
inline double PowerOfTen(uint32_t k) {
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint32_t kLast = sizeof kExact / sizeof kExact[0] - 1;
    if (k <= kLast) return kExact[k];
    double power = kExact[kLast];
    for (uint32_t i = kLast; i < k; ++i) power *= 10.0;
    return power;
}

// A float literal's digits, before and after the point, as one decimal
// number: value = value * 10 + digit in double precision, digit by digit.
// While the value stays below 2^53 every such step is exact, so an integer
// accumulator gives the very same bits without a floating-point multiply per
// digit; past fifteen digits the double steps take over from the exact value.
class DecimalAccumulator {
public:
    void Take(int digit) {
        if (!in_double_) {
            if (digits_ < 15) {
                exact_ = exact_ * 10 + uint64_t(digit);
                ++digits_;
                return;
            }
            number_ = double(exact_);
            in_double_ = true;
        }
        number_ = number_ * 10.0 + digit;
    }
    double Value() const { return in_double_ ? number_ : double(exact_); }

    // Take for every digit at `units`. The exact digits, nearly all of them,
    // take a tight loop with the accumulator in registers.
    uint32_t TakeDigits(const wchar16* units) {
        const wchar16* at = units;
        if (!in_double_) {
            uint64_t exact = exact_;
            int digits = digits_;
            for (uint32_t digit; digits < 15 && (digit = uint32_t(*at) - '0') <= 9;
                 ++digits, ++at) {
                exact = exact * 10 + digit;
            }
            exact_ = exact;
            digits_ = digits;
        }
        while (IsDigit(*at)) Take(*at++ - '0');
        return uint32_t(at - units);
    }

private:
    uint64_t exact_ = 0;
    int digits_ = 0;
    bool in_double_ = false;
    double number_ = 0.0;
};

// The float a literal gives: its digits as one number, divided by 10 for each
// digit after the point, negated for a '-', then rounded to 32 bits (so "-0"
// is negative zero).
inline float FloatFromDigits(double number, uint32_t fraction_digits, bool negative) {
    double result = number / PowerOfTen(fraction_digits);
    if (negative) result = -result;
    return float(result);
}
