// What each backslash sequence of a string literal gives.
#include "language/escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapesTest, EachSequenceGivesItsUnits) {
    struct Case {
        int c;
        std::u16string units;
    } cases[] = {
        {'n', u"\r\n"}, {'t', u"\t"}, {'"', u"\""}, {'\\', u"\\"}, {'r', u"r"},
        {'0', u"0"},    {'N', u"N"},  {'T', u"T"},  {' ', u" "},   {0x263A, u"\u263A"},
    };
    for (const Case& c : cases) {
        wchar16 out[2] = {};
        // The text is built from exactly the returned count, so 'n' has to report 2, for CR LF,
        // and each other row 1. No row needs more than the two slots of out.
        const uint32_t count = EscapedUnits(c.c, out);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out), count), c.units)
            << "escape of " << c.c;
    }
}

TEST(EscapesTest, AnEscapedLineBreakTakesItsPairOnly) {
    struct Case {
        int c, after;
        bool pair;
    } cases[] = {
        {'\r', '\n', true},  {'\n', '\r', true}, {'\r', '\r', false},
        {'\n', '\n', false}, {'\r', 'x', false}, {'\n', kEndOfText, false},
    };
    // Only two different break characters make a pair: CR LF or LF CR. CR CR is two breaks, and a
    // break followed by kEndOfText stands alone.
    for (const Case& c : cases) {
        EXPECT_EQ(EscapedBreakPair(c.c, c.after), c.pair) << c.c << " " << c.after;
    }
}

}  // namespace
