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
inline std::size_t wstr_len(const wchar16* s) {
    const wchar16* p = s;
    while (*p) ++p;
    return static_cast<std::size_t>(p - s);
}
