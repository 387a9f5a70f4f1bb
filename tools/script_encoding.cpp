// script_encoding.cpp - marks, strict UTF-8, UTF-16 in either byte order.
#include "tools/script_encoding.h"

#include <algorithm>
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

// ASCII runs are copied sixteen units at a time, a block tested at once: the
// loops a compiler turns into vector code.
constexpr std::size_t kAsciiBlock = 16;

// What EncodeScript writes to the stack before it appends.
constexpr std::size_t kEncodePieceBytes = 16 * 1024;

// Copies the ASCII code units at `from` to `to` (bytes to UTF-16 units or
// back), up to `end` or the first unit that is not ASCII; returns how many.
// Whole blocks are checked first, so the common all-ASCII run is one pass.
template <typename From, typename To>
std::size_t CopyAscii(const From* from, const From* end, To* to) {
    const From* const first = from;
    while (std::size_t(end - from) >= kAsciiBlock) {
        unsigned bits = 0;
        for (std::size_t k = 0; k < kAsciiBlock; ++k) bits |= from[k];
        if (bits >= 0x80) break;
        for (std::size_t k = 0; k < kAsciiBlock; ++k) to[k] = To(from[k]);
        from += kAsciiBlock;
        to += kAsciiBlock;
    }
    while (from < end && *from < 0x80) *to++ = To(*from++);
    return std::size_t(from - first);
}

bool DecodeUtf8(std::string_view bytes, ScriptText* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // No more units than bytes: the text is sized once and written in place.
    out->text.resize(bytes.size());
    wchar16* const first = out->text.data();
    wchar16* to = first;
    bool ok = true;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t ascii = CopyAscii(p + i, p + bytes.size(), to);
        i += ascii;
        to += ascii;
        if (i == bytes.size()) break;
        const std::size_t at = i;
        const char32_t cp = decode_utf8(p, bytes.size(), i);
        // The decoder answers U+FFFD for a fault: only EF BF BD is the real one.
        if (cp == kReplacementCharacter && bytes.substr(at, 3) != "\xEF\xBF\xBD") {
            out->problem = "not valid UTF-8: byte " + HexByte(p[at]);
            ok = false;
            break;
        }
        if (cp >= 0x10000) {
            *to++ = wchar16(high_surrogate_of(cp));
            *to++ = wchar16(low_surrogate_of(cp));
        } else {
            *to++ = wchar16(cp);
        }
    }
    out->text.resize(std::size_t(to - first));
    return ok;
}

bool DecodeUtf16(std::string_view bytes, bool big_endian, ScriptText* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t pairs = bytes.size() / 2;
    out->text.resize(pairs);
    wchar16* const to = out->text.data();
    for (std::size_t i = 0; i < pairs; ++i) {
        const unsigned first = p[2 * i];
        const unsigned second = p[2 * i + 1];
        to[i] = wchar16(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    if (bytes.size() % 2) {
        out->problem = "not valid UTF-16: an odd number of bytes";
        return false;
    }
    return true;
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
    const std::size_t mark = out.size();
    if (encoding == ScriptEncoding::kUtf16Le || encoding == ScriptEncoding::kUtf16Be) {
        out.resize(mark + 2 * text.size());
        char* to = out.data() + mark;
        const bool big_endian = encoding == ScriptEncoding::kUtf16Be;
        for (const wchar16 unit : text) {
            const char high = char(unit >> 8);
            const char low = char(unit & 0xFF);
            *to++ = big_endian ? high : low;
            *to++ = big_endian ? low : high;
        }
        return out;
    }
    // Written a piece at a time into a buffer on the stack and appended: the
    // string is never filled ahead of its bytes.
    out.reserve(mark + text.size() + text.size() / 8);
    char piece[kEncodePieceBytes];
    std::size_t used = 0;
    const wchar16* from = text.data();
    const wchar16* const end = from + text.size();
    while (from < end) {
        // ASCII up to four bytes short of the end: room for one sequence more.
        const std::size_t room = sizeof piece - used - 4;
        const std::size_t ascii = CopyAscii(
            from, from + std::min<std::size_t>(room, std::size_t(end - from)), piece + used);
        from += ascii;
        used += ascii;
        if (from < end && *from >= 0x80) {
            char32_t cp = *from++;
            if (is_high_surrogate(cp) && from < end && is_low_surrogate(*from)) {
                cp = combine_surrogates(cp, *from++);
            }
            used += encode_utf8(cp, reinterpret_cast<unsigned char*>(piece + used));
        }
        if (sizeof piece - used < kAsciiBlock + 4) {
            out.append(piece, used);
            used = 0;
        }
    }
    out.append(piece, used);
    return out;
}
