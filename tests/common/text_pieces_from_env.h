// text_pieces_from_env.h - the piece size the parser's tests hand to their
// parses: HM_TEST_TEXT_PIECE_UNITS when set (the "pieces." run, with pieces
// of one unit, so that piece ends fall inside every kind of token and
// comment and the same expectations must hold), else 0, the parser's own.
#pragma once

#include <cstdint>
#include <cstdlib>

inline uint32_t TestTextPieceUnits() {
    static const uint32_t units = [] {
        const char* set = std::getenv("HM_TEST_TEXT_PIECE_UNITS");
        const long n = set ? std::strtol(set, nullptr, 10) : 0;
        return n > 0 ? uint32_t(n) : uint32_t(0);
    }();
    return units;
}
