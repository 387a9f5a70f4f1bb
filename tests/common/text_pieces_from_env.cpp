// text_pieces_from_env.cpp - linked into the parser's test programs: with
// HM_TEST_TEXT_PIECE_UNITS set, every text they load is held in pieces of that
// many units, so that piece ends fall inside every kind of token and comment,
// and the same expectations must hold.
#include <cstdlib>

#include "parser/script_parser.h"

namespace {

const bool kPieceUnitsSet = [] {
    const char* units = std::getenv("HM_TEST_TEXT_PIECE_UNITS");
    const long n = units ? std::strtol(units, nullptr, 10) : 0;
    if (n > 0) g_text_piece_units = uint32_t(n);
    return n > 0;
}();

}  // namespace
