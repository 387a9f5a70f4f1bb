// The text cursor: every read gives the same units whatever the piece size,
// across every piece end, and what the reader has passed is freed.
#include <gtest/gtest.h>

#include <string>

#include "language/lexical.h"
#include "language/numbers.h"
#include "parser/text_cursor.h"

namespace {

// A text with runs of every kind the scanners take, a U+FFFF and a letter
// beyond the BMP; the cursor holds it with CR LF behind.
const std::u16string kLoaded = u"word_1  \t123456789012 \"str\ning\" \uFFFF \U0001F600 end";

std::u16string Held() {
    return kLoaded + u"\r\n";
}

// Piece sizes: one unit, a few, around the runs' lengths, and the whole text.
const uint32_t kPieceSizes[] = {1, 2, 3, 5, 7, 11, 64, 0};

TEST(TextCursor, GetAndPeekGiveEveryUnitWhateverThePieces) {
    for (const uint32_t units : kPieceSizes) {
        SCOPED_TRACE("pieces of " + std::to_string(units));
        CBLPARSE_TEXT_CURSOR cursor(units);
        ASSERT_TRUE(cursor.Load(kLoaded.data(), kLoaded.size(), false));
        ASSERT_EQ(cursor.Size(), Held().size());
        EXPECT_EQ(cursor.Whole() != nullptr, units == 0 || units >= Held().size());
        std::u16string read;
        uint32_t pos = 0;
        while (pos < cursor.Size()) {
            const int peeked = cursor.Peek(pos);
            const int got = cursor.Get(&pos);
            ASSERT_EQ(peeked, got) << pos;
            read += char16_t(got);
            // Just behind the position, the look-behind still answers.
            EXPECT_EQ(cursor.At(pos - 1), char16_t(got));
        }
        EXPECT_EQ(read, Held());
        // At the end: the end value (0 for a look), the position staying.
        EXPECT_EQ(cursor.Peek(pos), 0);
        EXPECT_EQ(cursor.Get(&pos), kEndOfText);
        EXPECT_EQ(pos, cursor.Size());
        EXPECT_EQ(cursor.At(pos), 0) << "the text's end reads as a NUL";
    }
}

TEST(TextCursor, RunsAreTakenAcrossPieceEnds) {
    for (const uint32_t units : kPieceSizes) {
        SCOPED_TRACE("pieces of " + std::to_string(units));
        CBLPARSE_TEXT_CURSOR cursor(units);
        ASSERT_TRUE(cursor.Load(kLoaded.data(), kLoaded.size(), false));
        uint32_t pos = 0;
        std::string word;
        // Each run ends at the unit its class refuses, which stays unread.
        EXPECT_EQ(cursor.Take(&pos,
                              [&word](wchar16 c) {
                                  if (!IsWordChar(c)) return false;
                                  word += char(c);
                                  return true;
                              }),
                  u' ');
        EXPECT_EQ(word, "word_1");
        EXPECT_EQ(cursor.Take(&pos, [](wchar16 c) { return IsBlank(c); }), u'1');
        EXPECT_EQ(pos, 9u);
        // Twelve digits: the scanner resumes in each piece with the value so far.
        uint32_t value = 0;
        EXPECT_EQ(cursor.TakeScanned(&pos,
                                     [&value](const wchar16* units_at) {
                                         return TakeIntDigits(units_at, &value);
                                     }),
                  12u);
        EXPECT_EQ(value, uint32_t(123456789012ull));
        // A run the class ends at once takes nothing.
        EXPECT_EQ(cursor.Take(&pos, [](wchar16 c) { return IsDigit(c); }), u' ');
        EXPECT_EQ(pos, 21u);
        EXPECT_EQ(cursor.Get(&pos), ' ');
        EXPECT_EQ(cursor.Get(&pos), '"');
        std::u16string body;
        EXPECT_EQ(cursor.Take(&pos,
                              [&body](wchar16 c) {
                                  if (c == '"' || c == 0) return false;
                                  body += c;
                                  return true;
                              }),
                  u'"');
        EXPECT_EQ(body, u"str\ning");
        // A run that reaches the text's end stops there, at 0.
        EXPECT_EQ(cursor.Take(&pos, [](wchar16 c) { return c != 0; }), 0);
        EXPECT_EQ(pos, cursor.Size());
        EXPECT_EQ(cursor.Take(&pos, [](wchar16 c) { return c != 0; }), 0);
        EXPECT_EQ(cursor.TakeScanned(&pos, [](const wchar16*) { return 0u; }), 0u);
        EXPECT_EQ(pos, cursor.Size());
    }
}

TEST(TextCursor, PassedPiecesAreFreedAndAheadStaysReadable) {
    std::u16string loaded;
    for (int i = 0; i < 2000; ++i) loaded += char16_t('a' + i % 26);
    const std::u16string held = loaded + u"\r\n";
    for (const uint32_t units : {1u, 100u, 4096u}) {
        SCOPED_TRACE("pieces of " + std::to_string(units));
        CBLPARSE_TEXT_CURSOR cursor(units);
        ASSERT_TRUE(cursor.Load(loaded.data(), loaded.size(), false));
        const uint32_t size = cursor.Size();
        EXPECT_GE(cursor.HeldUnits(), size);
        // Everything ahead answers before the reader gets there.
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(cursor.At(i), held[i]) << i;
        uint32_t pos = 0;
        EXPECT_EQ(cursor.Take(&pos, [](wchar16 c) { return c != 0 && c != u'\r'; }), u'\r');
        ASSERT_EQ(pos, loaded.size());
        // Behind: at most the look-behind and the last piece are held.
        EXPECT_LE(cursor.HeldUnits(), kTextReadBehind + units);
        EXPECT_LE(cursor.HeldFrom(), pos);
        for (uint32_t i = cursor.HeldFrom(); i < pos; ++i) ASSERT_EQ(cursor.At(i), loaded[i]) << i;
        if (cursor.HeldFrom() > 0) {
            EXPECT_EQ(cursor.At(cursor.HeldFrom() - 1), 0);
        }
        // A span reaches no further than its block, whose end is readable.
        uint32_t to = size;
        const wchar16* span = cursor.Span(cursor.HeldFrom(), &to);
        ASSERT_GT(to, cursor.HeldFrom());
        for (uint32_t i = cursor.HeldFrom(); i < to; ++i) {
            ASSERT_EQ(span[i - cursor.HeldFrom()], cursor.At(i)) << i;
        }
    }
}

TEST(TextCursor, LoadedWholeIsOneBlockAndDropHoldsNothing) {
    CBLPARSE_TEXT_CURSOR cursor(1);
    ASSERT_TRUE(cursor.Load(kLoaded.data(), kLoaded.size(), true));
    ASSERT_NE(cursor.Whole(), nullptr);
    EXPECT_EQ(std::u16string(cursor.Whole(), cursor.Size() + 1), Held() + u'\0');
    EXPECT_EQ(cursor.PieceUnits(), 1u);
    cursor.Drop();
    EXPECT_EQ(cursor.Size(), 0u);
    EXPECT_EQ(cursor.Whole(), nullptr);
    EXPECT_EQ(cursor.HeldUnits(), 0u);
    uint32_t pos = 0;
    EXPECT_EQ(cursor.Peek(pos), 0);
    EXPECT_EQ(cursor.Get(&pos), kEndOfText);
    EXPECT_EQ(cursor.Take(&pos, [](wchar16 c) { return c != 0; }), 0);
    EXPECT_EQ(cursor.At(0), 0);
    EXPECT_EQ(pos, 0u);
}

}  // namespace
