// ascii.h - the case rules of names and configuration keys: only A-Z and a-z
// are told apart from each other, whatever the locale; every other byte
// compares as it is. (Which characters make a script's names is the
// language's: language/lexical.h.)
#pragma once

inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Lower-cases A-Z of a NUL-terminated text in place.
inline void ascii_lower_in_place(char* text) {
    for (; *text; ++text) *text = ascii_lower(*text);
}

inline bool ascii_equal_no_case(const char* a, const char* b) {
    for (; *a && ascii_lower(*a) == ascii_lower(*b); ++a, ++b) {
    }
    return ascii_lower(*a) == ascii_lower(*b);
}
