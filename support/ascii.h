// ascii.h - the characters of script names, and the case rules of names and
// configuration keys: only A-Z and a-z are told apart from each other,
// whatever the locale; every other byte compares as it is.
#pragma once

// Which ASCII characters are word characters: letters, digits and '_'. A
// table, since the parser asks for every character of every word.
inline constexpr struct ascii_word_chars {
    bool is[128] = {};
    constexpr ascii_word_chars() {
        for (int c = 0; c < 128; ++c) {
            is[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_';
        }
    }
} kAsciiWordChars;

// A character of a name (a keyword, a constant, a variable): A-Z, a-z, 0-9
// and '_', whatever the locale. Takes a byte or a UTF-16 unit.
inline bool ascii_is_word_char(int c) {
    return c >= 0 && c < 128 && kAsciiWordChars.is[c];
}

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
