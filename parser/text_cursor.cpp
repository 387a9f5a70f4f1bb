// text_cursor.cpp - loading a text into its pieces, and moving on through them.
#include "parser/text_cursor.h"

#include <cstring>

#include "parser/parse_heap.h"

namespace {

// Units [from, from + count) of the text as the cursor holds it: the loaded
// `length` units, then CR LF.
void CopyTextUnits(const wchar16* loaded, std::size_t length, std::size_t from, std::size_t count,
                   wchar16* out) {
    static constexpr wchar16 kLineEnd[2] = {kCarriageReturn, kLineFeed};
    const std::size_t taken = from >= length ? 0 : (length - from < count ? length - from : count);
    std::memcpy(out, loaded + from, taken * sizeof(wchar16));
    for (std::size_t i = taken; i < count; ++i) out[i] = kLineEnd[from + i - length];
}

}  // namespace

uint32_t CBLPARSE_TEXT_CURSOR::UnitsBehind(uint32_t k) const {
    // kTextReadBehind, or all there are before the piece.
    const uint64_t start = uint64_t(k) * units_each_;
    return start < kTextReadBehind ? uint32_t(start) : uint32_t(kTextReadBehind);
}

bool CBLPARSE_TEXT_CURSOR::Load(const wchar16* loaded, std::size_t length, bool whole) {
    Drop();
    const uint32_t with_line_end = uint32_t(length) + 2;
    units_each_ = whole ? with_line_end : piece_units_;
    const uint32_t count = (with_line_end - 1) / units_each_ + 1;
    pieces_ = parse_alloc_array<wchar16*>(count);
    if (!pieces_) return false;
    // piece_count_ counts the pieces made so far, which Drop frees.
    for (uint32_t k = 0; k < count; ++k) {
        const std::size_t start = std::size_t(k) * units_each_;
        const std::size_t own =
            with_line_end - start < units_each_ ? with_line_end - start : units_each_;
        const std::size_t behind = UnitsBehind(k);
        // The units behind are copied in when the reader gets here, from the
        // piece before, which is whole until then.
        wchar16* const block = parse_alloc_array<wchar16>(behind + own + 1);
        if (!block) {
            Drop();
            return false;
        }
        pieces_[piece_count_++] = block;
        CopyTextUnits(loaded, length, start, own, block + behind);
        block[behind + own] = 0;
    }
    piece_ = pieces_[0];
    piece_index_ = base_ = 0;
    size_ = with_line_end;
    limit_ = count == 1 ? size_ : units_each_;
    return true;
}

void CBLPARSE_TEXT_CURSOR::Drop() {
    for (uint32_t k = 0; k < piece_count_; ++k) parse_free(pieces_[k]);
    parse_free(pieces_);
    pieces_ = nullptr;
    piece_ = kNoText;
    piece_count_ = piece_index_ = base_ = limit_ = size_ = 0;
}

std::size_t CBLPARSE_TEXT_CURSOR::HeldUnits() const {
    std::size_t held = 0;
    for (uint32_t k = piece_index_; k < piece_count_; ++k) {
        const uint64_t start = uint64_t(k) * units_each_;
        const uint64_t own = size_ - start < units_each_ ? size_ - start : units_each_;
        held += UnitsBehind(k) + own;
    }
    return held;
}

bool CBLPARSE_TEXT_CURSOR::Reach(uint32_t pos) {
    if (pos < limit_) return false;  // not at this piece's end: nothing to do
    while (limit_ < size_) {
        wchar16* const next = pieces_[piece_index_ + 1];
        const uint32_t behind = UnitsBehind(piece_index_ + 1);
        std::memcpy(next, piece_ + (limit_ - behind - base_), behind * sizeof(wchar16));
        parse_free(pieces_[piece_index_]);
        pieces_[piece_index_] = nullptr;
        ++piece_index_;
        piece_ = next;
        base_ = limit_ - behind;
        limit_ = size_ - limit_ > units_each_ ? limit_ + units_each_ : size_;
        if (pos < limit_) return true;
    }
    return false;
}

wchar16 CBLPARSE_TEXT_CURSOR::AtFar(uint32_t i) const {
    if (i < base_ || i >= size_) return 0;  // freed already, or past the text
    // Further on, in a piece the reader has not reached: its own part.
    const uint32_t k = i / units_each_;
    return pieces_[k][UnitsBehind(k) + (i - k * units_each_)];
}
