// script_encoding.cpp - marks, strict UTF-8, UTF-16 in either byte order.
#include "tools/script_encoding.h"

#include <cstdio>

#include "support/unicode.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The same tests, in the same order, as the file system's mark reader.
ScriptEncoding EncodingOf(std::string_view bytes) {
    if (bytes.substr(0, 2) == kUtf16LeMark) return ScriptEncoding::kUtf16Le;
    if (bytes.substr(0, 2) == kUtf16BeMark) return ScriptEncoding::kUtf16Be;
    if (bytes.substr(0, 3) == kUtf8Mark) return ScriptEncoding::kUtf8Marked;
    return ScriptEncoding::kUtf8;
}

std::string_view MarkOf(ScriptEncoding encoding) {
    switch (encoding) {
        case ScriptEncoding::kUtf8Marked:
            return kUtf8Mark;
        case ScriptEncoding::kUtf16Le:
            return kUtf16LeMark;
        case ScriptEncoding::kUtf16Be:
            return kUtf16BeMark;
        case ScriptEncoding::kUtf8:
            break;
    }
    return {};
}

std::string HexByte(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(b));
    return text;
}

bool DecodeUtf8(std::string_view bytes, ScriptText* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t at = i;
        const char32_t cp = decode_utf8(p, bytes.size(), i);
        // The decoder answers U+FFFD for a fault: only EF BF BD is the real one.
        if (cp == kReplacementCharacter && bytes.substr(at, 3) != "\xEF\xBF\xBD") {
            out->problem = "not valid UTF-8: byte " + HexByte(p[at]);
            return false;
        }
        if (cp >= 0x10000) {
            out->text += wchar16(high_surrogate_of(cp));
            out->text += wchar16(low_surrogate_of(cp));
        } else {
            out->text += wchar16(cp);
        }
    }
    return true;
}

bool DecodeUtf16(std::string_view bytes, bool big_endian, ScriptText* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t pairs = bytes.size() / 2;
    out->text.reserve(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        const unsigned first = p[2 * i];
        const unsigned second = p[2 * i + 1];
        out->text += wchar16(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    if (bytes.size() % 2) {
        out->problem = "not valid UTF-16: an odd number of bytes";
        return false;
    }
    return true;
}

void PutUtf16(std::string& out, wchar16 unit, bool big_endian) {
    const char high = char(unit >> 8);
    const char low = char(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
}

}  // namespace

ScriptText DecodeScript(std::string_view bytes) {
    ScriptText out;
    out.encoding = EncodingOf(bytes);
    bytes.remove_prefix(MarkOf(out.encoding).size());
    switch (out.encoding) {
        case ScriptEncoding::kUtf16Le:
        case ScriptEncoding::kUtf16Be:
            out.ok = DecodeUtf16(bytes, out.encoding == ScriptEncoding::kUtf16Be, &out);
            break;
        case ScriptEncoding::kUtf8:
        case ScriptEncoding::kUtf8Marked:
            out.ok = DecodeUtf8(bytes, &out);
            break;
    }
    return out;
}

std::string EncodeScript(const CBLPARSE_TEXT& text, ScriptEncoding encoding) {
    std::string out(MarkOf(encoding));
    if (encoding == ScriptEncoding::kUtf16Le || encoding == ScriptEncoding::kUtf16Be) {
        out.reserve(out.size() + 2 * text.size());
        for (const wchar16 unit : text) PutUtf16(out, unit, encoding == ScriptEncoding::kUtf16Be);
        return out;
    }
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (is_high_surrogate(cp) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            cp = combine_surrogates(cp, text[++i]);
        }
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), encode_utf8(cp, bytes));
    }
    return out;
}
