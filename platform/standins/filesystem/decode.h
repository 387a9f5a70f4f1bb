// decode.h - a script file's bytes as the UTF-16 text the parser reads.
//
// Contract:
// - FF FE starts UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8; the mark is
//   dropped. Without a mark the bytes are UTF-8 (the system's narrow code
//   page through the support conversion), invalid bytes giving U+FFFD.
// - A UTF-16 text with an odd number of bytes ends in U+FFFD for the lone
//   byte, so the loss shows instead of vanishing.
// - A U+0000 in the text becomes U+FFFD: the result is NUL-terminated with
//   no length, and an embedded NUL would silently cut the script short.
// - decode_script's result is `new (std::nothrow) wchar16[n + 1]`, exactly
//   sized, freed by the caller with delete[]; null when out of memory.
// - StreamDecoder is the one decoder: it takes the text (its mark already
//   read by read_mark) in pieces cut anywhere and gives the same units as the
//   whole text in one piece. It writes only into the block it is given, never
//   past `room` units and the NUL, and allocates nothing.
#pragma once

#include <cstddef>

#include "support/wide_char.h"

namespace fs_decode {

wchar16* decode_script(const unsigned char* bytes, std::size_t size);

enum class Encoding { kUnmarked, kUtf8, kUtf16Le, kUtf16Be };

struct Mark {
    Encoding encoding;
    std::size_t length;  // bytes of the mark, dropped from the text
};

// The longest mark (UTF-8's): the bytes read_mark needs to see to decide,
// unless the file is shorter.
constexpr std::size_t kLongestMark = 3;

// The encoding that the first bytes of a file announce.
Mark read_mark(const unsigned char* bytes, std::size_t size);

// Most units a text of `bytes` bytes (its mark dropped) decodes to, without
// the NUL: no byte of narrow text gives more than one unit, two of UTF-16
// give one, and a lone last byte one.
std::size_t most_units(Encoding encoding, std::size_t bytes);

// Longest UTF-8 sequence: what a piece boundary can leave unfinished is
// shorter, and is carried over to the next piece.
constexpr std::size_t kLongestSequence = 4;

// On Windows text without a mark is in the ANSI code page, where a piece
// boundary could split a double-byte character and only the system's
// conversion knows where characters start (marked UTF-8 goes through it
// too): there narrow text must come whole, in one last piece.
#if defined(_WIN32)
constexpr bool kNarrowTextInPieces = false;
#else
constexpr bool kNarrowTextInPieces = true;
#endif

class StreamDecoder {
public:
    // Counts the units without writing them.
    explicit StreamDecoder(Encoding encoding) : encoding_(encoding) {}
    // Writes the units into `out`, which holds `room` units and one more for
    // the NUL that the last piece puts after them.
    StreamDecoder(Encoding encoding, wchar16* out, std::size_t room)
        : encoding_(encoding), out_(out), room_(room) {}

    // Decodes the next `size` bytes of the text; `last` marks its end, where
    // an unfinished sequence or a lone UTF-16 byte becomes U+FFFD. False,
    // with nothing written past the room, when the text needs more units than
    // the room, when a piece follows the last, or for narrow text in pieces
    // where kNarrowTextInPieces is false; the decoder then stays failed.
    bool feed(const unsigned char* piece, std::size_t size, bool last);

    std::size_t units() const { return units_; }

private:
    bool feed_narrow(const unsigned char* p, std::size_t n, bool last);
    bool feed_utf16(const unsigned char* p, std::size_t n, bool last);
    bool emit_narrow(const unsigned char* p, std::size_t n);
    bool put(wchar16 unit);
    bool fail();

    Encoding encoding_;
    wchar16* out_ = nullptr;  // null: only counting
    std::size_t room_ = 0;
    std::size_t units_ = 0;
    unsigned char carry_[kLongestSequence] = {};  // an unfinished tail
    std::size_t carried_ = 0;
    bool done_ = false;  // after the last piece or a failure
};

}  // namespace fs_decode
