// type_letter.h - the type letters shared by keyword declarations ('!name(...)')
// and constant definitions ('$name(...)'), for the parser and the syntax layer.
//
// Contract:
// - 'i', 'I', 'n', 'N' name INT; 'f', 'F' FLOAT; 's', 'S' STRING; 'v' or 'V'
//   followed at once (no blanks skipped) by '3' VEC3, by '4' VEC4.
// - TypeOfLetters is the rule itself: `c` is the letter, and `next` gives the
//   unit after it, asked for only after a 'v'/'V' (so a reader consumes the
//   digit exactly when the rule looks at it). False for any other letter and
//   for a 'v' without its digit.
// - ReadTypeLetter gets the character already read; for 'v'/'V' it reads the
//   digit with GetChar alone (that character stays consumed on failure).
#pragma once

#include "parser/script_parser.h"

// type = 'i' | 'n' | 'f' | 's' | 'v3' | 'v4' (letters in either case).
template <typename Next>
inline bool TypeOfLetters(int c, Next next, CBLPARSE_TYPE* type) {
    switch (c) {
        case 'i':
        case 'I':
        case 'n':
        case 'N':
            *type = INT;
            return true;
        case 'f':
        case 'F':
            *type = FLOAT;
            return true;
        case 's':
        case 'S':
            *type = STRING;
            return true;
        case 'v':
        case 'V': {
            const int digit = next();
            if (digit == '3') {
                *type = VEC3;
                return true;
            }
            if (digit == '4') {
                *type = VEC4;
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

inline bool ReadTypeLetter(CBLParse& parser, int c, CBLPARSE_TYPE* type) {
    return TypeOfLetters(
        c, [&parser] { return parser.GetChar(); }, type);
}
