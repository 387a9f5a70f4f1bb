// bounded_text.h - composing texts into fixed buffers without overflow.
//
// The launcher's rule for a composed path or copied value that does not fit
// its buffer: it is refused whole, never cut, so that no cut path ever names
// another file or folder. The caller keeps the buffer's previous content and
// decides what follows (each case is noted where it happens).
#pragma once

#include <cstddef>
#include <initializer_list>

// Writes the concatenation of `parts` (null parts count as empty) and a NUL
// into out[0..size) when it fits; otherwise leaves `out` as it was and
// returns false. No part may overlap `out`.
bool ComposeText(char* out, std::size_t size, std::initializer_list<const char*> parts);

template <std::size_t N>
bool ComposeText(char (&out)[N], std::initializer_list<const char*> parts) {
    return ComposeText(out, N, parts);
}

// True when `text` starts with `prefix` (byte-exact).
bool StartsWith(const char* text, const char* prefix);
