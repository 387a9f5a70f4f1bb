// decode_test.cpp - how a script file's bytes become UTF-16 text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/standins/filesystem/decode.h"
#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/streamed_text.h"
#include "tests/common/memory_byte_stream.h"
#include "tests/platform/standins/filesystem/temp_files.h"

namespace {

using platform_test::load;

// Files added to memory are shared state that outlives a test body, so the sources are reset on
// both sides of each test. The StreamedDecode tests do without this fixture because they hand
// their bytes straight to the decoder or to a stream.
class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override { platform_test::reset_sources(); }
    void TearDown() override { platform_test::reset_sources(); }
};

struct DecodeCase {
    const char* what;
    // Held as a std::string because the bytes may include NULs; the length has to travel with
    // them.
    std::string bytes;
    std::u16string text;
};

TEST_F(DecodeTest, BytesDecodeByTheirMark) {
    using std::string_literals::operator""s;
    // The s suffix keeps rows with embedded NULs whole; a plain literal would end at its first
    // NUL. Some literals are split because a hex escape takes in every hex digit after it: "\xFF"
    // followed directly by b would read as one escape.
    const DecodeCase cases[] = {
        {"no mark, ASCII", "ab\r\nc", u"ab\r\nc"},
        {"no mark, UTF-8", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFx=1", u"x=1"},
        {"UTF-8 outside the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"invalid UTF-8 bytes",
         "a\xFF"
         "b\xC3",
         u"a\uFFFDb\uFFFD"},
        {"UTF-16LE mark dropped",
         "\xFF\xFE"
         "a\0\xE9\0"s,
         u"a\u00E9"},
        {"UTF-16BE mark dropped", "\xFE\xFF\0a\x20\xAC"s, u"a\u20AC"},
        {"UTF-16LE surrogate pair kept", "\xFF\xFE\x3D\xD8\x00\xDE"s, u"\U0001F600"},
        {"UTF-16LE odd trailing byte",
         "\xFF\xFE"
         "a\0b"s,
         u"a\uFFFD"},
        {"UTF-16BE odd trailing byte", "\xFE\xFF\0ab"s, u"a\uFFFD"},
        {"empty file", "", u""},
        {"UTF-8 mark only", "\xEF\xBB\xBF", u""},
        {"UTF-16LE mark only", "\xFF\xFE", u""},
        {"NUL inside UTF-8 text", "a\0b"s, u"a\uFFFDb"},
        {"NUL inside UTF-16 text",
         "\xFF\xFE"
         "a\0\0\0b\0"s,
         u"a\uFFFDb"},
        {"half a UTF-8 mark is text", "\xEF\xBB", u"\uFFFD\uFFFD"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is added again for each row, so the expectation holds only if load sees
        // the newest bytes.
        ASSERT_TRUE(fs_mem::add_file("case.txt", c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(load("case.txt"), c.text);
    }
}

TEST_F(DecodeTest, ResultIsSizedExactlyAndTerminated) {
    // The block is new[n + 1]: ASan flags any read past the terminator.
    const std::string bytes = "\xEF\xBB\xBF" + std::string(4097, 'q');
    // The file is 4100 bytes: a 3-byte mark and 4097 letters. The mark yields no unit, so the last
    // letter is at index 4096 and the terminator at 4097.
    ASSERT_TRUE(fs_mem::add_file("big.txt", bytes.data(), bytes.size()));
    wchar16* text = fs::load_wide_string("big.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(wstr_len(text), 4097u);
    EXPECT_EQ(text[4096], u'q');
    EXPECT_EQ(text[4097], 0);
    delete[] text;
}

TEST_F(DecodeTest, DiskFileDecodesLikeTheSameBytesInMemory) {
    platform_test::TempDir dir;
    // The explicit length keeps the NULs and leaves out the literal's own terminator. After the
    // 2-byte mark come four big-endian units: 0078, 000A and the pair D83D DE00, which is U+1F600.
    const std::string bytes("\xFE\xFF\0x\0\n\xD8\x3D\xDE\x00", 10);
    const std::string path = dir.write("s.ini", bytes);
    EXPECT_EQ(load(path.c_str()), u"x\n\U0001F600");
    const std::string empty = dir.write("empty.ini", "");
    EXPECT_EQ(load(empty.c_str()), u"");
}

// Decoding in pieces: the same units as the whole text, wherever the pieces
// are cut.

using fs_decode::StreamDecoder;
using fs_src::ReadResult;

// The result points into the string itself, so it is valid only while the string lives unchanged,
// and callers pass the size separately.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// A whole-buffer decoding, or "<null>".
std::u16string Whole(const std::string& bytes) {
    wchar16* text = fs_decode::decode_script(Bytes(bytes), bytes.size());
    // The copy runs to the first zero unit. That reaches the real end because a NUL in the input
    // is expected to become U+FFFD; one left as zero would show up as a text cut short.
    std::u16string out = text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"<null>";
    delete[] text;
    return out;
}

// The text read from a stream of `bytes` in pieces of `piece` bytes.
std::u16string Streamed(const std::string& bytes, std::size_t piece) {
    test_stream::MemoryByteStream stream(bytes.data(), bytes.size());
    wchar16* text = nullptr;
    // Returning here without delete[] relies on a failed read leaving the pointer null, which
    // StreamThatDiffersFromItsSizeOrFailsGivesNoText checks.
    if (fs_src::read_streamed_text(stream, bytes.size(), piece, &text) != ReadResult::kOk) {
        return u"<failed>";
    }
    std::u16string out(reinterpret_cast<const char16_t*>(text));
    delete[] text;
    return out;
}

// The text after its mark fed to the decoder in two pieces, cut `at` bytes in.
std::u16string CutAt(const std::string& bytes, std::size_t at) {
    // The mark is read from the uncut bytes, since the decoder is told its encoding up front and
    // takes only the text that follows.
    const fs_decode::Mark mark = fs_decode::read_mark(Bytes(bytes), bytes.size());
    const unsigned char* text = Bytes(bytes) + mark.length;
    const std::size_t size = bytes.size() - mark.length;
    const std::size_t room = fs_decode::most_units(mark.encoding, size);
    // The extra element is for the terminator, which room does not count. The '#' filling makes a
    // terminator that was not written visible in the check below.
    std::vector<wchar16> out(room + 1, u'#');
    StreamDecoder decoder(mark.encoding, out.data(), room);
    // The second feed carries the end flag even when it has no bytes left. For the single byte F0
    // cut at 1, it is this empty feed that must settle the unfinished sequence as U+FFFD.
    if (!decoder.feed(text, at, false) || !decoder.feed(text + at, size - at, true)) {
        return u"<failed>";
    }
    if (out[decoder.units()] != 0) return u"<no NUL>";
    return std::u16string(out.begin(), out.begin() + std::ptrdiff_t(decoder.units()));
}

TEST(StreamedDecode, EveryPieceSizeAndCutGivesTheWholeText) {
    using std::string_literals::operator""s;
    // Malformed UTF-8 is expected to give one U+FFFD per bad byte, not per sequence: the nine
    // bytes of the overlong row give nine, and E2 82 before an a gives two.
    const DecodeCase cases[] = {
        {"ASCII, longer than a vector step", "key = 0123456789abcdef\r\nx",
         u"key = 0123456789abcdef\r\nx"},
        {"2-byte sequences", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"3-byte sequences", "\xE2\x82\xAC\xE2\x82\xAC", u"\u20AC\u20AC"},
        {"4-byte sequences", "a\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", u"a\U0001F600\U0010FFFF"},
        {"invalid leads",
         "\xC0\xC1\xF5\xFF"
         "a",
         u"\uFFFD\uFFFD\uFFFD\uFFFDa"},
        {"truncated sequences",
         "\xE2\x82"
         "a\xF0\x9F\x98"
         "b\xC3",
         u"\uFFFD\uFFFDa\uFFFD\uFFFD\uFFFDb\uFFFD"},
        {"a lead cut short by a lead", "\xF0\x9F\xE2\x82\xAC", u"\uFFFD\uFFFD\u20AC"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF",
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogates and above U+10FFFF in UTF-8", "\xED\xA0\x80\xF4\x90\x80\x80",
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"stray continuation bytes",
         "\x80\xBF"
         "a\xC3\xA9\xA9\x80",
         u"\uFFFD\uFFFDa\u00E9\uFFFD\uFFFD"},
        {"NULs", "a\0\xC3\xA9\0"s, u"a\uFFFD\u00E9\uFFFD"},
        {"UTF-8 mark",
         "\xEF\xBB\xBF\xE2\x82\xAC"
         "a\xF0\x9F",
         u"\u20ACa\uFFFD\uFFFD"},
        {"UTF-16LE mark, NUL and odd length",
         "\xFF\xFE"
         "a\0\x3D\xD8\x00\xDE\0\0"
         "b"s,
         u"a\U0001F600\uFFFD\uFFFD"},
        {"UTF-16BE mark and odd length",
         "\xFE\xFF\0a\x20\xAC"
         "b"s,
         u"a\u20AC\uFFFD"},
        {"empty file", "", u""},
        {"UTF-8 mark only", "\xEF\xBB\xBF", u""},
        {"UTF-16LE mark only", "\xFF\xFE", u""},
        {"UTF-16BE mark only", "\xFE\xFF", u""},
        {"half a UTF-8 mark", "\xEF\xBB", u"\uFFFD\uFFFD"},
        {"one lead byte", "\xF0", u"\uFFFD"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole-buffer result is pinned first, and a mismatch ends the test, so the piecewise
        // checks below compare against a text already known to match.
        ASSERT_EQ(Whole(c.bytes), c.text);
        // Pieces of 1 split every multi-byte sequence at each of its bytes; the larger sizes shift
        // where the cuts fall.
        for (std::size_t piece = 1; piece <= 8; ++piece) {
            EXPECT_EQ(Streamed(c.bytes, piece), c.text) << "pieces of " << piece;
        }
        const std::size_t mark = fs_decode::read_mark(Bytes(c.bytes), c.bytes.size()).length;
        // Both ends are included, so the first or the second piece may be empty. The six bytes of
        // the 3-byte row are cut in seven ways.
        for (std::size_t at = 0; at <= c.bytes.size() - mark; ++at) {
            EXPECT_EQ(CutAt(c.bytes, at), c.text) << "cut " << at << " bytes after the mark";
        }
    }
}

struct StreamCase {
    const char* what;
    std::string bytes;         // what the stream holds
    std::size_t size;          // the size the reader was told
    // Counted from 1, so 1 makes the very first read fail.
    std::size_t failing_read;  // 0: none
    ReadResult result;
};

TEST(StreamedDecode, StreamThatDiffersFromItsSizeOrFailsGivesNoText) {
    const std::size_t over = fs_limits::kMaxScriptBytes + 1;
    // Length must be judged in bytes, not units: the seven bytes ending in x decode to just three
    // units, well within six, and still have to fail. In the row failing at read 3, pieces of 8
    // cover all 16 bytes in two reads, so the failure must be noticed even on the read that looks
    // for the end.
    const StreamCase cases[] = {
        {"as long as its size", "abcdef", 6, 0, ReadResult::kOk},
        {"one byte longer", "abcdefg", 6, 0, ReadResult::kFailed},
        {"one byte longer, its text still short",
         "\xE2\x82\xAC\xE2\x82\xAC"
         "x",
         6, 0, ReadResult::kFailed},
        {"longer by many pieces", "abcdef" + std::string(40, 'x'), 6, 0, ReadResult::kFailed},
        {"one byte shorter", "abcde", 6, 0, ReadResult::kFailed},
        {"empty, shorter", "", 6, 0, ReadResult::kFailed},
        {"empty size, a byte longer", "a", 0, 0, ReadResult::kFailed},
        {"a mark, then a byte longer",
         "\xFF\xFE"
         "a",
         2, 0, ReadResult::kFailed},
        {"shorter inside a sequence", "ab\xE2\x82", 5, 0, ReadResult::kFailed},
        {"the first read fails", "abcdef", 6, 1, ReadResult::kFailed},
        {"a later read fails", "abcdefghijklmnop", 16, 3, ReadResult::kFailed},
        {"over the size limit", "abc", over, 0, ReadResult::kTooLarge},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t piece = 1; piece <= 8; ++piece) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            // Reading uses the stream up and adds to its count, so each piece size needs a fresh
            // one.
            test_stream::MemoryByteStream stream(c.bytes.data(), c.bytes.size(), c.failing_read);
            wchar16* text = nullptr;
            EXPECT_EQ(fs_src::read_streamed_text(stream, c.size, piece, &text), c.result);
            if (c.result == ReadResult::kOk) {
                // The literal fits because the one row expecting kOk holds abcdef; another such
                // row would need its own expected text.
                EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"abcdef");
            } else {
                EXPECT_EQ(text, nullptr);
            }
            delete[] text;
            // Never more than one byte past the size: a growing file is not
            // read on and on.
            EXPECT_LE(stream.bytes_read(), c.result == ReadResult::kTooLarge ? 0 : c.size + 1);
        }
    }
}

struct RoomCase {
    const char* what;
    fs_decode::Encoding encoding;
    std::string text;
    std::size_t room;
};

TEST(StreamedDecode, DecoderNeverWritesPastItsRoom) {
    using fs_decode::Encoding;
    using std::string_literals::operator""s;
    // Every room is one unit less than the text needs. The emoji row needs three units and has
    // two, so a pair must not be half accepted; in the last row the unit that does not fit is the
    // replacement for the lone final byte.
    const RoomCase cases[] = {
        {"ASCII", Encoding::kUnmarked, "abcd", 3},
        {"a pair of units", Encoding::kUtf8, "a\xF0\x9F\x98\x80", 2},
        {"UTF-16 units", Encoding::kUtf16Le, "a\0b\0"s, 1},
        {"the lone byte's replacement", Encoding::kUtf16Be, "\0ab"s, 1},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t piece : {std::size_t(1), c.text.size()}) {
            // The decoder is told of room units while the buffer has four more, so an overrun
            // lands in memory the test owns and can inspect. Even the slot just past the room,
            // where a terminator would go, must still hold '#'.
            std::vector<wchar16> out(c.room + 4, u'#');
            StreamDecoder decoder(c.encoding, out.data(), c.room);
            bool fed = true;
            // The loop stops at the first refused feed, and the end flag is set on the piece that
            // reaches the last byte.
            for (std::size_t at = 0; fed && at < c.text.size(); at += piece) {
                const std::size_t n = std::min(piece, c.text.size() - at);
                fed = decoder.feed(Bytes(c.text) + at, n, at + n == c.text.size());
            }
            EXPECT_FALSE(fed);
            EXPECT_FALSE(decoder.feed(nullptr, 0, true));  // failed for good
            EXPECT_EQ(std::u16string(out.begin() + std::ptrdiff_t(c.room), out.end()), u"####");
        }
    }
}

TEST_F(DecodeTest, DiskFileAcrossReadPiecesDecodesLikeTheSameBytesInMemory) {
    // Characters and marks placed across the boundaries of the disk's pieces.
    using std::string_literals::operator""s;
    const std::size_t piece = fs_limits::kDiskReadChunkBytes;
    // One byte short of a piece, so whatever is appended starts on the last byte of the first
    // piece.
    const std::string run(piece - 1, 'a');
    // In the first row E2 ends one piece and 82 AC open the next; in the second the four bytes are
    // split two and two. The fourth row splits C3 A9 the same way, then fills the second piece
    // exactly and leaves a lone C3 in a third. The last row ends right on a boundary.
    const std::string cases[] = {
        run + "\xE2\x82\xAC" + "b",
        run.substr(1) + "\xF0\x9F\x98\x80",
        run + "\xE2",
        "\xEF\xBB\xBF" + run.substr(3) + "\xC3\xA9" + run + "\xC3",
        "\xFF\xFE" + run.substr(1) + "\x3D\xD8\x00\xDE" + "z\0z"s,
        std::string(2 * piece, 'q'),
    };
    platform_test::TempDir dir;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const std::string path = dir.write("s.ini", bytes);
        ASSERT_TRUE(fs_mem::add_file("s.ini", bytes.data(), bytes.size()));
        const std::u16string in_memory = load("s.ini");
        // Without this check, two failed loads would compare equal and pass.
        ASSERT_NE(in_memory, u"<null>");
        EXPECT_EQ(load(path.c_str()), in_memory);
    }
}

}  // namespace
