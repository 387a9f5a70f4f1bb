// text_cursor.h - the text a parser reads, and every read of it.
//
// Contract:
// - A CBLPARSE_TEXT_CURSOR holds one loaded text: the file's units, then CR
//   LF, `Size()` units in all (none before Load and after Drop). Reads are
//   at a position the caller keeps (CBLParse's `pos`, 0..Size()) and moves
//   only through these operations or by a few units back (put-backs).
// - Nothing reads more than kTextReadBehind units behind the position; ahead,
//   everything up to Size() can be read. Take and TakeScanned start where
//   a read left the position (Peek, Get, a run) or a few units behind it;
//   Peek and Get anywhere.
// - The text is held in pieces of at most the units given at construction
//   (0: kTextPieceUnits) and each piece is freed once the position has moved
//   past it, so that a big script's tree grows into the pages its text held.
//   A text loaded `whole` is one piece of any size. Where a piece ends is
//   this file's business only: every operation reads across it.
// - Get at Size() gives kEndOfText, as does a U+FFFF in the text; Peek,
//   At and Take give 0 there (no text holds a NUL: a loaded U+0000 is
//   U+FFFD).
// - Take and TakeScanned take a run while a character class holds. The
//   class must not hold for 0: one stands behind each piece, where a run
//   pauses.
// - Load allocates every block; reading never allocates. Blocks come from
//   the parse's allocator (parser/parse_heap.h) and the cursor owns them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "language/lexical.h"
#include "parser/parser_limits.h"
#include "support/wide_char.h"

class CBLPARSE_TEXT_CURSOR {
    static constexpr wchar16 kNoText[1] = {0};

public:
    // Pieces of `piece_units` units (0: kTextPieceUnits), for the texts it loads.
    explicit CBLPARSE_TEXT_CURSOR(uint32_t piece_units = 0)
        : piece_units_(piece_units ? piece_units : uint32_t(kTextPieceUnits)) {}
    ~CBLPARSE_TEXT_CURSOR() { Drop(); }
    CBLPARSE_TEXT_CURSOR(const CBLPARSE_TEXT_CURSOR&) = delete;
    CBLPARSE_TEXT_CURSOR& operator=(const CBLPARSE_TEXT_CURSOR&) = delete;

    // Holds `length` units of `loaded` with CR LF behind them, `whole` in
    // one piece, read from position 0. False, holding nothing, when a block
    // cannot be had.
    bool Load(const wchar16* loaded, std::size_t length, bool whole);
    // Frees what it holds: Size() is 0 again.
    void Drop();

    uint32_t Size() const { return size_; }
    // The piece size it was made with, for the cursors of included texts.
    uint32_t PieceUnits() const { return piece_units_; }
    // The text, followed by a NUL, when it is held in one block; else null.
    wchar16* Whole() const { return piece_count_ == 1 ? pieces_[0] : nullptr; }
    // The first index At still answers for: at most `pos` - kTextReadBehind.
    uint32_t HeldFrom() const { return base_; }
    // Units held now, for a look at the memory it keeps.
    std::size_t HeldUnits() const;

    // The unit at `pos`, or 0 at the end; moves nothing.
    [[gnu::always_inline]] wchar16 Peek(uint32_t pos) {
        if (pos >= limit_ && !Reach(pos)) return 0;
        return piece_[pos - base_];
    }
    // The unit at `pos`, `pos` then past it; kEndOfText at the end, `pos`
    // staying.
    [[gnu::always_inline]] int Get(uint32_t* pos) {
        if (*pos >= limit_ && !Reach(*pos)) return kEndOfText;
        return piece_[(*pos)++ - base_];
    }
    // The unit at index `i`, from HeldFrom() up to Size() (0 there, and for
    // an index outside that). Moves nothing.
    [[gnu::always_inline]] wchar16 At(uint32_t i) const {
        if (i - base_ < limit_ - base_) return piece_[i - base_];
        return AtFar(i);
    }
    // A unit the reader has passed: `i` below the last position Peek, Get
    // or Take stood at, and at least HeldFrom() (0 below that). Cheaper than
    // At, for putting a unit back.
    [[gnu::always_inline]] wchar16 Behind(uint32_t i) const {
        return i >= base_ ? piece_[i - base_] : 0;
    }
    // Unit `pos` in the piece being read, for a scanner that reads straight
    // from memory; null when that piece does not hold it. The units from
    // there run on to the piece's NUL, so a scan that stops at 0 stays in
    // the piece, and what it took before the NUL may be added to `pos`.
    [[gnu::always_inline]] const wchar16* Ahead(uint32_t pos) const {
        return pos - base_ < limit_ - base_ ? piece_ + (pos - base_) : nullptr;
    }
    // Units `from` to `*to` in one block, `*to` itself readable (0 at the
    // text's end): a pointer to unit `from` (at least HeldFrom()), with `*to`
    // lowered to where the block that holds it ends.
    const wchar16* Span(uint32_t from, uint32_t* to) const {
        if (*to > limit_) *to = limit_;
        return piece_ + (from - base_);
    }

    // Moves `*pos` over the units `take` accepts: `take(unit)` takes the
    // unit (true) or leaves it and ends the run (false, with nothing done).
    // Returns the unit that ended the run, at the new `*pos`: 0 at the end.
    template <typename Step>
    [[gnu::always_inline]] wchar16 Take(uint32_t* pos, Step&& take) {
        // At a piece's end the NUL there stops the run at once.
        uint32_t at = *pos;
        for (;;) {
            const wchar16* const piece = piece_;
            const uint32_t base = base_;
            wchar16 c;
            while (take(c = piece[at - base])) ++at;
            if (at != limit_ || !Reach(at)) [[likely]] {
                *pos = at;
                return c;
            }
        }
    }
    // The same for a scanner over units in memory: `scan(units)` takes units
    // from `units` on while its class holds and returns how many. Returns
    // how many units the run took.
    template <typename Scan>
    [[gnu::always_inline]] uint32_t TakeScanned(uint32_t* pos, Scan&& scan) {
        const uint32_t start = *pos;
        uint32_t at = start + scan(piece_ + (start - base_));
        while (at == limit_ && Reach(at)) [[unlikely]] {
                at += scan(piece_ + (at - base_));
            }
        *pos = at;
        return at - start;
    }

private:
    // Moves on to the piece that holds `pos` once `pos` has reached this
    // one's end, freeing each piece left behind; false when the text ends
    // first.
    bool Reach(uint32_t pos);
    wchar16 AtFar(uint32_t i) const;
    // How many units before piece `k`'s own part it carries.
    uint32_t UnitsBehind(uint32_t k) const;

    // The pieces: `piece_` is the one being read (index `piece_index_`),
    // those before it are freed (null), those after it wait. It holds the
    // text's units from `base_` up to `limit_`, where its NUL stands.
    // Holding no text, it reads the NUL of kNoText.
    wchar16** pieces_ = nullptr;
    uint32_t piece_count_ = 0;
    uint32_t piece_index_ = 0;
    const wchar16* piece_ = kNoText;
    uint32_t base_ = 0;
    uint32_t limit_ = 0;
    uint32_t size_ = 0;
    // The part of the text each piece takes over (the whole text when loaded whole).
    uint32_t piece_units_;
    uint32_t units_each_ = 0;
};
