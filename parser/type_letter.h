// type_letter.h - the type letters shared by keyword declarations ('!name(...)')
// and constant definitions ('$name(...)').
//
// Contract:
// - 'i', 'I', 'n', 'N' name INT; 'f', 'F' FLOAT; 's', 'S' STRING; 'v' or 'V'
//   followed at once (no blanks skipped) by '3' VEC3, by '4' VEC4.
// - ReadTypeLetter gets the character already read; for 'v'/'V' it reads the
//   digit with GetChar alone. It returns false for any other character and for a
//   'v' without its digit (that character stays consumed).
#pragma once

#include "parser/script_parser.h"

// type = 'i' | 'n' | 'f' | 's' | 'v3' | 'v4' (letters in either case).
inline bool ReadTypeLetter(CBLParse& parser, int c, CBLPARSE_TYPE* type) {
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
            const int digit = parser.GetChar();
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
