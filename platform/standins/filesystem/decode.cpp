// decode.cpp - byte-order marks, UTF-16 in either order, and UTF-8.
//
// Each path counts the units first, allocates the exact block, and decodes
// straight from the file's bytes into it.
#include "platform/standins/filesystem/decode.h"

#include <cstring>
#include <new>

#include "support/code_page.h"
#include "support/support_limits.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs_decode {

namespace {

constexpr wchar16 kReplacement = 0xFFFD;

wchar16* decode_utf16(const unsigned char* p, std::size_t size, bool big_endian) {
    const std::size_t pairs = size / 2;
    const bool odd = (size % 2) != 0;
    const std::size_t n = pairs + (odd ? 1 : 0);
    wchar16* out = new (std::nothrow) wchar16[n + 1];
    if (!out) return nullptr;
    for (std::size_t i = 0; i < pairs; ++i) {
        const unsigned lo = p[2 * i + (big_endian ? 1 : 0)];
        const unsigned hi = p[2 * i + (big_endian ? 0 : 1)];
        const wchar16 unit = wchar16((hi << 8) | lo);
        out[i] = unit ? unit : kReplacement;
    }
    if (odd) out[pairs] = kReplacement;
    out[n] = 0;
    return out;
}

// UTF-8 through the platform: on POSIX the support conversion is UTF-8
// itself; on Windows it is the ANSI code page, so a file marked as UTF-8
// needs the UTF-8 code page explicitly.
std::size_t utf8_to_utf16(const unsigned char* p, std::size_t size, wchar16* out, std::size_t room,
                          bool marked) {
    const char* in = reinterpret_cast<const char*>(p);
#if defined(_WIN32)
    if (marked) {
        if (size == 0 || size > kMaxConversionCount) return 0;
        const int n = MultiByteToWideChar(CP_UTF8, 0, in, int(size), out, out ? int(room) : 0);
        return n > 0 ? std::size_t(n) : 0;
    }
#else
    (void)marked;
#endif
    return ansi_to_utf16(in, size, out, room);
}

wchar16* decode_utf8(const unsigned char* p, std::size_t size, bool marked) {
    const std::size_t n = size ? utf8_to_utf16(p, size, nullptr, 0, marked) : 0;
    wchar16* out = new (std::nothrow) wchar16[n + 1];
    if (!out) return nullptr;
    const std::size_t got = n ? utf8_to_utf16(p, size, out, n, marked) : 0;
    // Only a 0 byte decodes to U+0000, and scripts seldom hold one: a memchr
    // over the bytes spares the walk over every unit.
    if (got && std::memchr(p, 0, size)) {
        for (std::size_t i = 0; i < got; ++i) {
            if (out[i] == 0) out[i] = kReplacement;
        }
    }
    out[got] = 0;
    return out;
}

}  // namespace

wchar16* decode_script(const unsigned char* bytes, std::size_t size) {
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return decode_utf16(bytes + 2, size - 2, false);
    }
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return decode_utf16(bytes + 2, size - 2, true);
    }
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return decode_utf8(bytes + 3, size - 3, true);
    }
    return decode_utf8(bytes, size, false);
}

}  // namespace fs_decode
