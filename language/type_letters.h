// type_letters.h - the letters that name a value type in keyword
// declarations ('!name(i, f, ...)') and constant definitions
// ('$name(i, ...)'), and each type's name and letters for display.
//
// Contract:
// - 'i', 'I', 'n', 'N' name INT; 'f', 'F' FLOAT; 's', 'S' STRING; 'v' or 'V'
//   followed at once (no blanks between) by '3' VEC3, by '4' VEC4. Nothing
//   else names a type.
// - TypeName and TypeLetters answer for the five types, "?" otherwise.
// - Inline and without state.
#pragma once

#include "cblparse/cblparse.h"

// The type that `c` names by itself, into `*type`; false for a 'v' (which
// needs its digit: VectorTypeOfDigit) and for every other character.
inline bool TypeOfLetter(int c, CBLPARSE_TYPE* type) {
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
        default:
            return false;
    }
}

// The letter that, with the digit right after it, names a vector type.
inline bool IsVectorLetter(int c) {
    return c == 'v' || c == 'V';
}

// The vector type the digit after a 'v' names, into `*type`; false for any
// other character.
inline bool VectorTypeOfDigit(int digit, CBLPARSE_TYPE* type) {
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

// The type's name as scripts and messages spell it.
inline const char* TypeName(CBLPARSE_TYPE type) {
    switch (type) {
        case INT:
            return "int";
        case FLOAT:
            return "float";
        case STRING:
            return "string";
        case VEC3:
            return "vec3";
        case VEC4:
            return "vec4";
    }
    return "?";
}

// The shortest letters that name the type in a declaration.
inline const char* TypeLetters(CBLPARSE_TYPE type) {
    switch (type) {
        case INT:
            return "i";
        case FLOAT:
            return "f";
        case STRING:
            return "s";
        case VEC3:
            return "v3";
        case VEC4:
            return "v4";
    }
    return "?";
}
