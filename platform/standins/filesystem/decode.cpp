// decode.cpp - byte-order marks, UTF-16 in either order, and UTF-8.
//
// One decoder, fed in pieces. A whole buffer is one piece, decoded twice:
// counting the units, then into the exact block. A file read in pieces is
// decoded once, into a block sized by most_units.
//
// Narrow text goes through the support conversion, which on POSIX walks the
// bytes left to right and never takes a byte that is not 10xxxxxx as part of
// the sequence before it: whatever follows, the walk starts a character at
// every other byte. A piece is therefore decoded up to its last such byte
// whose sequence it cannot finish, and those bytes wait for the next piece.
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

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Bytes of the sequence that `b` leads, or 0 when `b` leads none and decodes
// alone (ASCII, a continuation byte, an overlong C0/C1, F5 and above).
std::size_t sequence_length(unsigned char b) {
    if (b >= 0xC2 && b < 0xE0) return 2;
    if (b >= 0xE0 && b < 0xF0) return 3;
    if (b >= 0xF0 && b < 0xF5) return 4;
    return 0;
}

// How much of p[0, n) decodes the same whatever follows: all of it, or up to
// its last lead byte when that one's sequence runs past n. Only the last byte
// that is no continuation byte can be that lead: the sequences before it stop
// at it in any case.
std::size_t settled_length(const unsigned char* p, std::size_t n) {
    const std::size_t low = n >= kLongestSequence ? n - (kLongestSequence - 1) : 0;
    for (std::size_t i = n; i > low; --i) {
        const unsigned char b = p[i - 1];
        if (is_continuation(b)) continue;
        const std::size_t length = sequence_length(b);
        return length && i - 1 + length > n ? i - 1 : n;
    }
    return n;
}

// UTF-8 through the platform: on POSIX the support conversion is UTF-8
// itself; on Windows it is the ANSI code page, so a file marked as UTF-8
// needs the UTF-8 code page explicitly.
std::size_t narrow_to_utf16(const unsigned char* p, std::size_t size, wchar16* out,
                            std::size_t room, bool marked) {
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

}  // namespace

Mark read_mark(const unsigned char* bytes, std::size_t size) {
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return {Encoding::kUtf16Le, 2};
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return {Encoding::kUtf16Be, 2};
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return {Encoding::kUtf8, 3};
    }
    return {Encoding::kUnmarked, 0};
}

std::size_t most_units(Encoding encoding, std::size_t bytes) {
    switch (encoding) {
        case Encoding::kUtf16Le:
        case Encoding::kUtf16Be:
            return bytes / 2 + bytes % 2;
        case Encoding::kUnmarked:
        case Encoding::kUtf8:
            break;
    }
    return bytes;
}

bool StreamDecoder::feed(const unsigned char* piece, std::size_t size, bool last) {
    if (done_) return false;
    const bool fed = encoding_ == Encoding::kUtf16Le || encoding_ == Encoding::kUtf16Be
                         ? feed_utf16(piece, size, last)
                         : feed_narrow(piece, size, last);
    if (!fed) return fail();
    if (last) {
        if (out_) out_[units_] = 0;
        done_ = true;
    }
    return true;
}

bool StreamDecoder::feed_narrow(const unsigned char* p, std::size_t n, bool last) {
    if (!kNarrowTextInPieces && !last) return false;
    if (carried_) {
        // The carried sequence takes the continuation bytes it still needs
        // from the head of this piece; it is finished when it has them, or
        // when a byte that is none (or the text's end) cuts it short.
        const std::size_t length = sequence_length(carry_[0]);
        while (carried_ < length && n && is_continuation(*p)) {
            carry_[carried_++] = *p++;
            --n;
        }
        if (carried_ < length && !n && !last) return true;
        if (!emit_narrow(carry_, carried_)) return false;
        carried_ = 0;
    }
    const std::size_t settled = last ? n : settled_length(p, n);
    if (!emit_narrow(p, settled)) return false;
    for (std::size_t i = settled; i < n; ++i) carry_[carried_++] = p[i];
    return true;
}

// Decodes bytes that begin at a character and end where the whole text's
// walk would end a character too.
bool StreamDecoder::emit_narrow(const unsigned char* p, std::size_t n) {
    if (!n) return true;
    const bool marked = encoding_ == Encoding::kUtf8;
    if (!out_) {
        units_ += narrow_to_utf16(p, n, nullptr, 0, marked);
        return true;
    }
    const std::size_t room = room_ - units_;
    // n bytes never give more than n units: only near the end of the room is
    // the count worth taking.
    if (n > room && narrow_to_utf16(p, n, nullptr, 0, marked) > room) return false;
    const std::size_t got = narrow_to_utf16(p, n, out_ + units_, room, marked);
    // Only a 0 byte decodes to U+0000, and scripts seldom hold one: a memchr
    // over the bytes spares the walk over every unit.
    if (got && std::memchr(p, 0, n)) {
        for (std::size_t i = units_; i < units_ + got; ++i) {
            if (out_[i] == 0) out_[i] = kReplacement;
        }
    }
    units_ += got;
    return true;
}

bool StreamDecoder::feed_utf16(const unsigned char* p, std::size_t n, bool last) {
    const bool big_endian = encoding_ == Encoding::kUtf16Be;
    auto unit = [big_endian](unsigned first, unsigned second) {
        const unsigned u = big_endian ? (first << 8) | second : (second << 8) | first;
        return u ? wchar16(u) : kReplacement;
    };
    if (carried_ && n) {
        if (!put(unit(carry_[0], p[0]))) return false;
        carried_ = 0;
        ++p, --n;
    }
    const std::size_t pairs = n / 2;
    if (out_) {
        if (pairs > room_ - units_) return false;
        for (std::size_t i = 0; i < pairs; ++i) out_[units_ + i] = unit(p[2 * i], p[2 * i + 1]);
    }
    units_ += pairs;
    if (n % 2) carry_[carried_++] = p[n - 1];
    if (last && carried_) {
        carried_ = 0;
        return put(kReplacement);
    }
    return true;
}

bool StreamDecoder::put(wchar16 unit) {
    if (out_) {
        if (units_ == room_) return false;
        out_[units_] = unit;
    }
    ++units_;
    return true;
}

bool StreamDecoder::fail() {
    done_ = true;
    return false;
}

wchar16* decode_script(const unsigned char* bytes, std::size_t size) {
    const Mark mark = read_mark(bytes, size);
    const unsigned char* text = bytes + mark.length;
    const std::size_t length = size - mark.length;
    StreamDecoder counter(mark.encoding);
    counter.feed(text, length, true);
    const std::size_t n = counter.units();
    wchar16* out = new (std::nothrow) wchar16[n + 1];
    if (!out) return nullptr;
    // The room is the count: the second pass does not run out of it.
    StreamDecoder decoder(mark.encoding, out, n);
    if (!decoder.feed(text, length, true)) {
        delete[] out;
        return nullptr;
    }
    return out;
}

}  // namespace fs_decode
