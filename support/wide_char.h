// wide_char.h - the UTF-16 code unit and the few C-library helpers it lacks.
//
// Script text is UTF-16 on every platform. On Windows that is wchar_t; elsewhere
// wchar_t is 32 bits wide, so the code unit is char16_t and the length/copy
// helpers below stand in for wcslen/wcscpy.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
using wchar16 = wchar_t;
#else
using wchar16 = char16_t;
#endif
static_assert(sizeof(wchar16) == 2, "UTF-16 code units are 16 bits");

// Number of code units before the terminating 0.
inline std::size_t wstr_len(const wchar16* s) {
    const wchar16* p = s;
    while (*p) ++p;
    return static_cast<std::size_t>(p - s);
}
