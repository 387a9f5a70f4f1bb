// directive_words.h - the words after '!' that are directives rather than
// declarations, and the comparisons of a conditional include: the
// operators' texts and codes, and when each holds.
//
// Contract:
// - Directive words are compared lower-cased and whole; any other word after
//   '!' declares a keyword of that name.
// - An operator is one of the six texts below, read with nothing between its
//   characters. CompareOperatorOf tells, from the first two characters, which
//   one stands there and how many characters it takes.
// - CompareInt compares signed 32-bit values, CompareFloat 32-bit IEEE
//   values: with a NaN operand only NOT_EQUAL holds. A code outside 1 to 6
//   never holds. Both are plain functions without state (directive_words.cpp).
#pragma once

#include <cstdint>

constexpr char kIncludeWord[] = "include";
constexpr char kIncludeIfIntWord[] = "include_if_int";
constexpr char kIncludeIfFloatWord[] = "include_if_float";

enum CBLPARSE_COMPARE : int32_t {
    NONE = 0,
    EQUAL = 1,
    NOT_EQUAL = 2,
    GREATER = 3,
    LESS = 4,
    GREATER_EQUAL = 5,
    LESS_EQUAL = 6,
};

struct CompareOperator {
    const char* text;
    CBLPARSE_COMPARE code;
};

// Every operator, longest first where two begin alike.
inline constexpr CompareOperator kCompareOperators[] = {
    {"==", EQUAL},      {"!=", NOT_EQUAL}, {">=", GREATER_EQUAL},
    {"<=", LESS_EQUAL}, {">", GREATER},    {"<", LESS},
};

// The operator that begins with `c1`, `c2`: its code and, in `*length`, how
// many of the two characters it takes (1 or 2). NONE when no operator
// begins so, with `*length` 2: a single '=' or '!' is no operator.
inline CBLPARSE_COMPARE CompareOperatorOf(int c1, int c2, int* length) {
    *length = 2;
    for (const CompareOperator& op : kCompareOperators) {
        if (c1 != op.text[0]) continue;
        if (op.text[1] == 0) {
            *length = 1;
            return op.code;
        }
        if (c2 == op.text[1]) return op.code;
    }
    return NONE;
}

bool CompareInt(CBLPARSE_COMPARE op, int32_t left, int32_t right);
bool CompareFloat(CBLPARSE_COMPARE op, float left, float right);
