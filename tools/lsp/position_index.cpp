// position_index.cpp - lines of a text and protocol positions.
#include "tools/lsp/position_index.h"

#include <algorithm>

namespace {

// The length of the valid sequence at `at` (1 when it is not valid), and its
// UTF-16 units.
std::size_t SequenceAt(std::string_view text, std::size_t at, uint32_t* units) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t n = Utf8Length(lead);
    if (n > 1) {
        // A sequence cut off by the end of the text counts as single bytes, so nothing is read
        // past the end.
        if (at + n > text.size()) {
            n = 1;
        } else {
            for (std::size_t i = 1; i < n; ++i) {
                if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                    n = 1;
                    break;
                }
            }
        }
    }
    *units = n == 4 ? 2 : 1;
    return n;
}

}  // namespace

PositionIndex::PositionIndex(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts_.push_back(i + 1);
    }
}

std::size_t PositionIndex::LineStart(uint32_t line) const {
    if (line >= starts_.size()) return text_.size();
    return starts_[line];
}

std::size_t PositionIndex::LineEnd(uint32_t line) const {
    if (line >= starts_.size()) return text_.size();
    std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
    if (end > starts_[line] && text_[end - 1] == '\r' && end < text_.size() && text_[end] == '\n') {
        --end;
    }
    return end;
}

TextPosition PositionIndex::PositionOf(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const uint32_t line = uint32_t(it - starts_.begin() - 1);
    uint32_t column = 0;
    for (std::size_t at = starts_[line]; at < offset;) {
        uint32_t units = 0;
        at += SequenceAt(text_, at, &units);
        if (at > offset) break;  // inside a character: its start
        column += units;
    }
    return {line, column};
}

// Out-of-range positions are clamped: a line past the last gives the end of the text, a column
// past the end gives the end of its line. A four-byte character counts two units, so column 1 in
// front of its second half gives its start.
std::size_t PositionIndex::OffsetOf(TextPosition position) const {
    if (position.line >= starts_.size()) return text_.size();
    const std::size_t end = LineEnd(position.line);
    std::size_t at = starts_[position.line];
    uint32_t column = 0;
    while (at < end && column < position.column) {
        uint32_t units = 0;
        const std::size_t n = SequenceAt(text_, at, &units);
        if (column + units > position.column) break;  // inside a pair: its start
        at += n;
        column += units;
    }
    return std::min(at, end);
}
