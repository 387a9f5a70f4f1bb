// log_text.h - bytes from outside (names, paths, reasons) made fit for one
// log line.
//
// Every control byte - C0 (0x00 to 0x1F) and DEL (0x7F) - becomes the four
// characters "\xNN" (two lower-case hex digits), so that a name cannot end a
// line, forge the next one or drive a terminal. Every other byte passes
// unchanged, the ANSI code page's 0x80 to 0xFF and '\' included: a text
// without control bytes comes out byte for byte as it went in.
// Nothing here allocates except append_log_text, which grows its string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes one input byte takes at most once escaped ("\xNN").
constexpr std::size_t kLogEscapeBytes = 4;

inline bool is_log_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Writes `text` escaped into `out` (room for `room` bytes, NUL included) and
// gives the length written. A text that does not fit is cut before the first
// byte whose escape would not fit whole; `room` 0 writes nothing.
std::size_t escape_log_text(std::string_view text, char* out, std::size_t room);

// Appends `text` escaped to `out`.
void append_log_text(std::string& out, std::string_view text);
