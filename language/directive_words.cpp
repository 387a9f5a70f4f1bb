// directive_words.cpp - the comparisons of a conditional include.
#include "language/directive_words.h"

namespace {

// One comparison for both operand types. For floats these are the IEEE
// comparisons: with a NaN operand only NOT_EQUAL holds.
template <typename T>
bool Compare(CBLPARSE_COMPARE op, T left, T right) {
    switch (op) {
        case EQUAL:
            return left == right;
        case NOT_EQUAL:
            return left != right;
        case GREATER:
            return left > right;
        case LESS:
            return left < right;
        case GREATER_EQUAL:
            return left >= right;
        case LESS_EQUAL:
            return left <= right;
        default:
            return false;
    }
}

}  // namespace

bool CompareInt(CBLPARSE_COMPARE op, int32_t left, int32_t right) {
    return Compare(op, left, right);
}

bool CompareFloat(CBLPARSE_COMPARE op, float left, float right) {
    return Compare(op, left, right);
}
