// Protocol positions (0-based lines, UTF-16 columns) of a UTF-8 text, both
// ways, with positions beyond the text clamped.
#include "tools/lsp/position_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* what;
    std::string text;
    std::size_t offset;
    TextPosition position;
};

TEST(PositionIndex, OffsetsAndPositionsAgree) {
    const std::vector<Case> cases = {
        {"start", "ab\ncd", 0, {0, 0}},
        {"second line", "ab\ncd", 4, {1, 1}},
        {"end of text", "ab\ncd", 5, {1, 2}},
        {"after CR LF", "ab\r\ncd", 4, {1, 0}},
        {"two-byte character counts one unit", "\xC3\xA9x", 2, {0, 1}},
        {"four-byte character counts two", "\xF0\x9F\x98\x80x", 4, {0, 2}},
        {"an invalid byte counts one", "\xFFx", 1, {0, 1}},
    };
    for (const Case& c : cases) {
        const PositionIndex index(c.text);
        const TextPosition p = index.PositionOf(c.offset);
        EXPECT_EQ(p.line, c.position.line) << c.what;
        EXPECT_EQ(p.column, c.position.column) << c.what;
        EXPECT_EQ(index.OffsetOf(c.position), c.offset) << c.what;
    }
}

TEST(PositionIndex, ClampsWhatLiesBeyond) {
    const std::string text = "ab\r\ncd\n\xF0\x9F\x98\x80";
    const PositionIndex index(text);
    EXPECT_EQ(index.OffsetOf({0, 99}), 2u);  // before the line's CR LF
    EXPECT_EQ(index.OffsetOf({99, 0}), text.size());
    EXPECT_EQ(index.OffsetOf({2, 1}), 7u);      // inside the pair: its start
    EXPECT_EQ(index.PositionOf(9).column, 0u);  // inside the character: its start
    EXPECT_EQ(index.PositionOf(999).line, 2u);
}

}  // namespace
