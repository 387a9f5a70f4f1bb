// wide_char.h - the UTF-16 code unit and the few C-library helpers it lacks.
//
// Script text is UTF-16 on every platform. The code unit, wchar16, is part of
// the parser's public face (cblparse/wchar16.h); off Windows wchar_t is 32 bits
// wide, so the length/copy helpers below stand in for wcslen/wcscpy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cblparse/wchar16.h"

// Number of code units before the terminating 0.
// Four units a round (a whole script's text goes through here): the tests
// are cheap, the loop's own step and branch are not. Nothing past the 0 is
// read.
inline std::size_t wstr_len(const wchar16* s) {
    const wchar16* p = s;
    for (;; p += 4) {
        if (!p[0]) break;
        if (!p[1]) return static_cast<std::size_t>(p + 1 - s);
        if (!p[2]) return static_cast<std::size_t>(p + 2 - s);
        if (!p[3]) return static_cast<std::size_t>(p + 3 - s);
    }
    return static_cast<std::size_t>(p - s);
}
