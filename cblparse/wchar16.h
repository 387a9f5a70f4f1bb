// wchar16.h - the UTF-16 code unit in which scripts and the tree's wide texts
// are held.
//
// Script text is UTF-16 on every platform. On Windows that is wchar_t;
// elsewhere wchar_t is 32 bits wide, so the code unit is char16_t.
#pragma once

#if defined(_WIN32)
using wchar16 = wchar_t;
#else
using wchar16 = char16_t;
#endif
static_assert(sizeof(wchar16) == 2, "UTF-16 code units are 16 bits");
