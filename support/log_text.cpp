// log_text.cpp - control bytes escaped for the log.
#include "support/log_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The escape of a control byte, or the byte itself; gives its length.
std::size_t shown(unsigned char c, char out[kLogEscapeBytes]) {
    if (!is_log_control(c)) {
        out[0] = char(c);
        return 1;
    }
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHexDigits[c >> 4];
    out[3] = kHexDigits[c & 0xF];
    return kLogEscapeBytes;
}

}  // namespace

std::size_t escape_log_text(std::string_view text, char* out, std::size_t room) {
    if (room == 0) return 0;
    std::size_t length = 0;
    for (const char c : text) {
        char piece[kLogEscapeBytes];
        const std::size_t n = shown(static_cast<unsigned char>(c), piece);
        if (room - 1 - length < n) break;
        for (std::size_t i = 0; i < n; ++i) out[length++] = piece[i];
    }
    out[length] = '\0';
    return length;
}

void append_log_text(std::string& out, std::string_view text) {
    for (const char c : text) {
        char piece[kLogEscapeBytes];
        out.append(piece, shown(static_cast<unsigned char>(c), piece));
    }
}
