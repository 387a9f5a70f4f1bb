// Tests of the raw conversions over long ASCII runs: the decoder takes runs in
// blocks, so every position of a non-ASCII sequence relative to a block edge,
// and every output bound, must give what a character-by-character reading gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/code_page.h"

namespace {

struct Piece {
    std::string utf8;
    std::u16string utf16;
};

// Non-ASCII pieces: two, three and four bytes, and two invalid forms.
const Piece kPieces[] = {
    {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"},   {"\xF0\x9F\x98\x80", u"\U0001F600"},
    {"\xFF", u"\uFFFD"},     {"\xE2\x82", u"\uFFFD\uFFFD"},  // cut short by the next ASCII byte
};

std::string AsciiRun(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string Decode(const std::string& in, std::size_t room) {
    std::vector<wchar16> out(room + 4, wchar16(0x5A5A));
    const std::size_t n = ansi_to_utf16(in.data(), in.size(), out.data(), room);
    for (std::size_t i = room; i < out.size(); ++i) {
        EXPECT_EQ(out[i], 0x5A5A) << "written past the room of " << room;
    }
    return std::u16string(out.begin(), out.begin() + std::ptrdiff_t(n));
}

TEST(CodePageRuns, EveryPieceAtEveryPositionOfARun) {
    for (const Piece& piece : kPieces) {
        for (std::size_t before = 0; before <= 40; ++before) {
            const std::size_t after = 37 - before % 19;
            const std::string in = AsciiRun(before) + piece.utf8 + AsciiRun(after);
            const std::u16string want =
                Widen(AsciiRun(before)) + piece.utf16 + Widen(AsciiRun(after));
            EXPECT_EQ(ansi_to_utf16(in.data(), in.size(), nullptr, 0), want.size()) << before;
            EXPECT_EQ(Decode(in, want.size()), want) << before;
        }
    }
}

TEST(CodePageRuns, ATruncatedSequenceAtTheEndOfARun) {
    for (std::size_t before = 0; before <= 40; ++before) {
        const std::string in = AsciiRun(before) + "\xF0\x9F\x98";
        const std::u16string want = Widen(AsciiRun(before)) + u"\uFFFD\uFFFD\uFFFD";
        EXPECT_EQ(Decode(in, want.size()), want) << before;
    }
}

// A bound cuts the output to the longest whole prefix that fits; a surrogate
// pair is never split.
TEST(CodePageRuns, OutputStopsAtTheRoom) {
    const std::string in = AsciiRun(35) + "\xF0\x9F\x98\x80" + AsciiRun(20);
    const std::u16string whole = Widen(AsciiRun(35)) + u"\U0001F600" + Widen(AsciiRun(20));
    for (std::size_t room = 0; room <= whole.size(); ++room) {
        std::size_t keep = room;
        if (room == 36) keep = 35;  // the pair does not fit
        EXPECT_EQ(Decode(in, room), whole.substr(0, keep)) << room;
    }
}

TEST(CodePageRuns, EncodeStopsAtTheRoomAndKeepsAsciiFast) {
    const std::u16string in = Widen(AsciiRun(30)) + u"\u00E9" + Widen(AsciiRun(5));
    const std::string whole = AsciiRun(30) + "\xC3\xA9" + AsciiRun(5);
    const auto* units = reinterpret_cast<const wchar16*>(in.data());
    EXPECT_EQ(utf16_to_ansi(units, in.size(), nullptr, 0), whole.size());
    for (std::size_t room = 0; room <= whole.size(); ++room) {
        std::string out(room + 4, 'Z');
        const std::size_t n = utf16_to_ansi(units, in.size(), out.data(), room);
        std::size_t keep = room == 31 ? 30 : room;  // the two-byte form does not fit
        EXPECT_EQ(out.substr(0, n), whole.substr(0, keep)) << room;
        EXPECT_EQ(out.substr(room), "ZZZZ") << room;
    }
}

}  // namespace
