// Tests of the byte and wide string records.
#include "support/string_base.h"
#include "support/wide_char.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the owning byte and wide string records, their free-standing helpers and the length scan
// for 16-bit text. The tests look straight at data, length and capacity, because the empty record
// is defined by a null data pointer and growth by when the block changes. Records holding a block
// have to be freed by hand, so most tests wrap them in a small owner that does it at scope end,
// and compare contents through a helper that turns null data into an empty string.
std::string Text(const string_base& s) {
    return s.data ? std::string(s.data, s.length) : "";
}

// Takes over the record it is given and frees it at scope end, even when an ASSERT leaves the test
// early.
struct Owned {
    string_base s;
    explicit Owned(string_base v) : s(v) {}
    explicit Owned(const char* text) : s(text) {}
    ~Owned() { string_free(s); }
};

TEST(StringBase, EmptyTextGivesTheEmptyRecord) {
    string_base s("");
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.capacity, 0u);
    EXPECT_STREQ(s.c_str(), "");
    s.resize(0);
    EXPECT_EQ(s.data, nullptr);  // resizing the empty record to 0 allocates nothing
}

TEST(StringBase, ResizeGrowsWithZerosAndShrinksInPlace) {
    Owned o("ab");
    o.s.resize(5);
    ASSERT_NE(o.s.data, nullptr);
    EXPECT_EQ(o.s.length, 5u);
    EXPECT_EQ(o.s.capacity, 5u);
    // Six bytes cover the two letters, the three zeros that resize added and the terminator at
    // index 5.
    EXPECT_EQ(std::memcmp(o.s.data, "ab\0\0\0\0", 6), 0);
    char* block = o.s.data;
    o.s.resize(1);
    EXPECT_EQ(o.s.data, block);
    EXPECT_EQ(o.s.length, 1u);
    EXPECT_EQ(o.s.capacity, 5u);
    EXPECT_STREQ(o.s.data, "a");
}

TEST(StringBase, ReserveKeepsTextAndLength) {
    Owned o("xyz");
    o.s.reserve(10);
    EXPECT_EQ(o.s.capacity, 10u);
    EXPECT_EQ(o.s.length, 3u);
    EXPECT_STREQ(o.s.data, "xyz");
    o.s.reserve(4);  // smaller: nothing changes
    EXPECT_EQ(o.s.capacity, 10u);
    string_base empty;
    empty.reserve(3);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty.capacity, 3u);
    string_free(empty);
}

TEST(StringBase, Find) {
    Owned o("-game_dir=C:\\x y -z");
    struct Case {
        const char* needle;
        // The first match counts: the blank is found at 14, not at the second one at 16. "-z "
        // fails because the text ends right after the z.
        int32_t index;
    } cases[] = {{"-game_dir=", 0}, {" ", 14},   {"-z", 17},  {"nothere", -1},
                 {"", 0},           {"-z ", -1}, {"y -z", 15}};
    for (const auto& c : cases) EXPECT_EQ(o.s.find(c.needle), c.index) << c.needle;
    string_base empty;
    EXPECT_EQ(empty.find(""), -1);
    EXPECT_EQ(empty.find("a"), -1);
}

TEST(StringBase, Substr) {
    Owned src("hello");
    struct Case {
        uint32_t start, count;
        const char* expected;
    } cases[] = {
        {1, kWholeRest, "ello"}, {3, 10, "lo"}, {5, 3, ""}, {7, 1, ""}, {0, 0, ""}, {2, 2, "ll"},
        {4, 0xFFFFFFFEu, "o"}};
    for (const auto& c : cases) {
        Owned r(substr(src.s, c.start, c.count));
        EXPECT_EQ(Text(r.s), c.expected) << c.start << "," << c.count;
        EXPECT_EQ(r.s.length, r.s.capacity);
        // Text() gives "" for null data and for an empty block alike, so the null pointer is
        // checked separately.
        if (!*c.expected) {
            EXPECT_EQ(r.s.data, nullptr);
        }
    }
}

TEST(StringBase, ConcatMakesAFreshExactBlock) {
    Owned empty("");
    Owned both_empty(concat(empty.s, ""));
    EXPECT_EQ(both_empty.s.data, nullptr);
    Owned ab("ab");
    Owned copy(concat(ab.s, ""));
    EXPECT_STREQ(copy.s.data, "ab");
    // Both owners free their record, so the copy needs a block of its own even when nothing is
    // appended.
    EXPECT_NE(copy.s.data, ab.s.data);
    Owned joined(concat(ab.s, "cd"));
    EXPECT_STREQ(joined.s.data, "abcd");
    EXPECT_EQ(joined.s.capacity, 4u);
    EXPECT_STREQ(ab.s.data, "ab");
}

TEST(StringBase, Duplicates) {
    EXPECT_EQ(str_dup(nullptr), nullptr);
    EXPECT_EQ(wstr_dup(nullptr), nullptr);
    char* d = str_dup("abc");
    EXPECT_STREQ(d, "abc");
    free(d);
    const wchar16 w[] = {u'x', 0x263A, 0};
    wchar16* wd = wstr_dup(w);
    EXPECT_EQ(wd[0], u'x');
    EXPECT_EQ(wd[1], 0x263A);
    EXPECT_EQ(wd[2], 0);
    free(wd);
}

TEST(WStringBase, ResizeAndConstruct) {
    const wchar16 ab[] = {u'a', u'b', 0};
    wstring_base w(ab);
    EXPECT_EQ(w.length, 2u);
    w.resize(4);
    EXPECT_EQ(w.data[2], 0);
    // Index 4 is the terminator, one unit past the new length.
    EXPECT_EQ(w.data[4], 0);
    w.resize(1);
    EXPECT_EQ(w.capacity, 4u);
    EXPECT_EQ(w.data[1], 0);
    wstring_free(w);
    const wchar16 none[] = {0};
    wstring_base e(none);
    EXPECT_EQ(e.data, nullptr);
}

// The length stops at the first 0 wherever it falls among the units read
// together, and reads nothing past it (ASan sees an exact block).
TEST(WideChar, LengthStopsAtTheFirstZero) {
    for (std::size_t length = 0; length <= 9; ++length) {
        std::vector<wchar16> text(length + 1, u'x');
        text[length] = 0;
        EXPECT_EQ(wstr_len(text.data()), length);
        if (length >= 2) {
            // A second, earlier zero is set with x units still behind it: for length 9 the scan
            // must give 4.
            text[length / 2] = 0;
            EXPECT_EQ(wstr_len(text.data()), length / 2);
        }
    }
}

}  // namespace
