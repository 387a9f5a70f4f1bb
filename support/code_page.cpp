// code_page.cpp - the system's ANSI code page <-> UTF-16, in one place.
//
// Windows: CP_ACP through the Win32 conversions. Elsewhere: UTF-8, always, so
// the result does not depend on the locale and no character is lost.
#include "support/code_page.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/heap.h"
#include "support/support_limits.h"
#include "support/unicode.h"

#if defined(_WIN32)
#include <windows.h>

// Converts between narrow text and UTF-16 in two layers. The raw primitives have one pair of
// bodies for Windows and another, UTF-8 based, for other platforms; with a null `out` they only
// count. The record functions are shared by both: ConvertToRecord calls a primitive once to count
// and once to fill a block of exactly that size, so both passes must agree on the length. Here the
// count is limited because the Win32 call takes an int, and a failed call is reported as 0.
std::size_t ansi_to_utf16(const char* in, std::size_t count, wchar16* out, std::size_t room) {
    if (count == 0 || count > kMaxConversionCount) return 0;
    const int n = MultiByteToWideChar(CP_ACP, 0, in, int(count), out, out ? int(room) : 0);
    return n > 0 ? std::size_t(n) : 0;
}

std::size_t utf16_to_ansi(const wchar16* in, std::size_t count, char* out, std::size_t room) {
    // The Win32 call rejects a zero length, so an empty input is answered here; passing room 0 for
    // a null `out` asks it for the needed size.
    if (count == 0 || count > kMaxConversionCount) return 0;
    const int n =
        WideCharToMultiByte(CP_ACP, 0, in, int(count), out, out ? int(room) : 0, nullptr, nullptr);
    return n > 0 ? std::size_t(n) : 0;
}

#else

namespace {

// Skips (out null) or widens (out set) the run of ASCII bytes at in[i],
// sixteen at a time, as far as whole blocks of sixteen reach; moves i and
// produced past it. Scripts are almost all ASCII, so this is the decoder.
inline void AsciiRun(const unsigned char* in, std::size_t count, std::size_t& i, wchar16* out,
                     std::size_t room, std::size_t& produced) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Both sides must have a whole block left, since the load reads 16 bytes and the stores write
    // 16 units. Shorter tails are left to the caller's loop.
    while (i + 16 <= count && (!out || produced + 16 <= room)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // The mask collects the top bit of each byte, so nonzero means a non-ASCII byte somewhere
        // in the block. i stays at the block's start, and the caller steps through the ASCII bytes
        // before it one by one.
        if (_mm_movemask_epi8(bytes) != 0) return;
        if (out) {
            // Interleaving with zero bytes widens each byte to a 16-bit unit: the low eight bytes
            // here, the high eight in the next store.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + produced),
                             _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + produced + 8),
                             _mm_unpackhi_epi8(bytes, zero));
        }
        i += 16, produced += 16;
    }
#else
    while (i + 8 <= count && (!out || produced + 8 <= room)) {
        uint64_t word;
        std::memcpy(&word, in + i, sizeof word);
        // Tests the top bit of all eight bytes at once.
        if (word & 0x8080808080808080ull) return;
        if (out) {
            for (int k = 0; k < 8; ++k) out[produced + k] = wchar16((word >> (8 * k)) & 0xFF);
        }
        i += 8, produced += 8;
    }
#endif
}

}  // namespace

// Alternates between AsciiRun for whole blocks and a single step for what stopped it: an ASCII
// byte outside a full block, or one UTF-8 sequence. When `out` fills up, it stops and returns what
// fitted.
std::size_t ansi_to_utf16(const char* in_chars, std::size_t count, wchar16* out, std::size_t room) {
    const auto* in = reinterpret_cast<const unsigned char*>(in_chars);
    std::size_t produced = 0;
    std::size_t i = 0;
    while (i < count) {
        AsciiRun(in, count, i, out, room, produced);
        if (i >= count) break;
        if (in[i] < 0x80) {
            if (out) {
                if (produced >= room) break;
                out[produced] = in[i];
            }
            ++produced, ++i;
            continue;
        }
        // decode_utf8 has to move i past the sequence, as nothing else on this path does.
        const char32_t cp = decode_utf8(in, count, i);
        const std::size_t units = cp >= 0x10000 ? 2 : 1;
        if (out) {
            // A surrogate pair is written whole or not at all: U+1F600 needs two units, so with
            // one left the loop ends before it.
            if (produced + units > room) break;
            if (units == 2) {
                out[produced] = wchar16(high_surrogate_of(cp));
                out[produced + 1] = wchar16(low_surrogate_of(cp));
            } else {
                out[produced] = wchar16(cp);
            }
        }
        produced += units;
    }
    return produced;
}

std::size_t utf16_to_ansi(const wchar16* in, std::size_t count, char* out, std::size_t room) {
    std::size_t produced = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t cp = in[i];
        if (cp < 0x80) {  // the common case, without the staging buffer
            if (out) {
                if (produced >= room) break;
                out[produced] = char(cp);
            }
            ++produced;
            continue;
        }
        // D83D followed by DE00 becomes U+1F600. The extra ++i steps over the low half, which
        // would otherwise be read again as unpaired.
        if (is_high_surrogate(cp) && i + 1 < count && is_low_surrogate(in[i + 1])) {
            cp = combine_surrogates(cp, in[i + 1]);
            ++i;
        } else if (is_surrogate(cp)) {
            cp = '?';  // unpaired surrogate
        }
        unsigned char buf[4];
        const std::size_t n = encode_utf8(cp, buf);
        if (out) {
            // Stops at a character boundary, so the output never ends in a partial UTF-8 sequence.
            if (produced + n > room) break;
            std::memcpy(out + produced, buf, n);
        }
        produced += n;
    }
    return produced;
}

#endif

namespace {

// The record conversions: count, then convert into an exact block.
template <typename Record, typename From, typename To>
Record ConvertToRecord(const From* text, std::size_t count,
                       std::size_t (*convert)(const From*, std::size_t, To*, std::size_t)) {
    Record r;
    if (count == 0) return r;
    const std::size_t n = convert(text, count, nullptr, 0);
    // Zero covers a failed conversion; an oversized result also gives the empty record, before
    // anything is allocated.
    if (n == 0 || n > kMaxRecordLength) return r;
    // The extra unit holds the terminator, which length and capacity below leave out.
    auto* block = static_cast<To*>(heap_alloc((n + 1) * sizeof(To)));
    if (!block) return r;
    const std::size_t got = convert(text, count, block, n);
    block[got] = 0;
    r.data = block;
    r.length = r.capacity = static_cast<uint32_t>(got);
    return r;
}

}  // namespace

wstring_base ansi_to_wide_n(const char* text, std::size_t count) {
    return ConvertToRecord<wstring_base>(text, count, ansi_to_utf16);
}

string_base wide_to_ansi_n(const wchar16* text, std::size_t count) {
    return ConvertToRecord<string_base>(text, count, utf16_to_ansi);
}

wstring_base ansi_to_wide(const char* text) {
    // The text must be non-null and NUL-terminated; the counted form can also carry embedded NULs.
    return ansi_to_wide_n(text, std::strlen(text));
}

string_base wide_to_ansi(const wchar16* text) {
    return wide_to_ansi_n(text, wstr_len(text));
}
