// bounded_text.cpp - bounded composition and small comparisons.
#include "launcher/bounded_text.h"

#include <cstring>

// Composes texts in two passes: the first only measures, so a refusal comes before any byte of out
// changes. A 4-byte buffer takes "abc" but refuses "abcd".
bool ComposeText(char* out, std::size_t size, std::initializer_list<const char*> parts) {
    std::size_t total = 0;
    for (const char* part : parts) {
        if (part) total += std::strlen(part);
        if (total >= size) return false;  // no room for the NUL
    }
    std::size_t at = 0;
    for (const char* part : parts) {
        if (!part) continue;
        const std::size_t n = std::strlen(part);
        std::memcpy(out + at, part, n);
        at += n;
    }
    out[at] = '\0';
    return true;
}

bool StartsWith(const char* text, const char* prefix) {
    // A text shorter than the prefix differs at its NUL.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
