// position_index.h - where the lines of a UTF-8 text start, and the
// conversion between byte offsets and protocol positions (0-based line,
// column in UTF-16 units).
//
// Contract:
// - Lines end at '\n' (a CR before it belongs to the line's end).
// - Positions beyond the text are clamped: a line past the last gives the end
//   of the text, a column past the line's end gives the line's end (before
//   its line break). A column or an offset inside a character counts as its
//   start.
// - Invalid UTF-8 counts one unit a byte; a four-byte sequence two units.
// - The index copies nothing: it borrows the text, which must outlive it and
//   stay unchanged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct TextPosition {
    uint32_t line = 0;
    uint32_t column = 0;  // UTF-16 units
};

class PositionIndex {
public:
    explicit PositionIndex(std::string_view text);

    uint32_t LineCount() const { return uint32_t(starts_.size()); }
    TextPosition PositionOf(std::size_t offset) const;
    std::size_t OffsetOf(TextPosition position) const;
    // The byte range of a line without its line break.
    std::size_t LineStart(uint32_t line) const;
    std::size_t LineEnd(uint32_t line) const;

private:
    std::string_view text_;
    std::vector<std::size_t> starts_;
};

// Bytes a UTF-8 sequence that starts with `lead` takes (1 for a byte that is
// no lead), and the UTF-16 units it stands for.
inline std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 1;
}
