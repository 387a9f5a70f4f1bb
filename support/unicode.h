// unicode.h - the arithmetic of UTF-16 surrogate pairs and of one code
// point's UTF-8 bytes, shared by the POSIX code page, the tool's JSON form and
// the benchmark generator.
//
// Pure functions on values; no validation beyond what each states.
#pragma once

#include <cstddef>

// What a text gets in place of a sequence that does not decode.
constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool is_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}
// The code point of a high surrogate followed by a low one.
constexpr char32_t combine_surrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
// The pair for a code point from U+10000 to U+10FFFF.
constexpr char16_t high_surrogate_of(char32_t cp) {
    return char16_t(0xD800 + ((cp - 0x10000) >> 10));
}
constexpr char16_t low_surrogate_of(char32_t cp) {
    return char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
}

// Writes the UTF-8 form of `cp` (at most U+10FFFF) to out[0..3]; returns the
// number of bytes, 1 to 4. Surrogates are encoded as they are: callers
// replace them first.
inline std::size_t encode_utf8(char32_t cp, unsigned char out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// Decodes one UTF-8 sequence at in[i] (i < count) and moves i past it.
// Invalid, overlong, surrogate or truncated input gives U+FFFD for one byte,
// so decoding always advances.
inline char32_t decode_utf8(const unsigned char* in, std::size_t count, std::size_t& i) {
    const unsigned char b0 = in[i];
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t cp, min;
    if (b0 < 0xC2) {
        ++i;
        return kReplacementCharacter;  // continuation byte or overlong 2-byte lead
    } else if (b0 < 0xE0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 < 0xF0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 < 0xF5) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacementCharacter;
    }
    std::size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= count || (in[j] & 0xC0) != 0x80) {
            ++i;
            return kReplacementCharacter;
        }
        cp = (cp << 6) | (in[j] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || is_surrogate(cp)) {
        ++i;
        return kReplacementCharacter;
    }
    i = j;
    return cp;
}
