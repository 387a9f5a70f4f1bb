// code_page.h - conversions between the system's ANSI code page and UTF-16.
//
// On Windows the ANSI code page is CP_ACP through MultiByteToWideChar and
// WideCharToMultiByte. Everywhere else it is UTF-8, whatever the locale: the
// result is deterministic and every character survives the round trip.
// Invalid UTF-8 decodes to U+FFFD; an unpaired surrogate encodes as '?'.
//
// Both return a new record owned by the caller; an empty or failed conversion
// gives the empty record (null data).
#pragma once

#include <cstddef>

#include "support/string_base.h"

wstring_base ansi_to_wide(const char* text);
wstring_base ansi_to_wide_n(const char* text, std::size_t count);
string_base wide_to_ansi(const wchar16* text);
string_base wide_to_ansi_n(const wchar16* text, std::size_t count);

// Raw conversion primitives over explicit lengths, the one place a platform
// swaps. With `out` null they only count. They return the number of units
// (bytes) produced.
std::size_t ansi_to_utf16(const char* in, std::size_t count, wchar16* out, std::size_t room);
std::size_t utf16_to_ansi(const wchar16* in, std::size_t count, char* out, std::size_t room);
