// string_dup.cpp - exact-size heap copies of C strings.
#include <cstring>

#include "support/heap.h"
#include "support/string_base.h"

// Both functions measure the text with its terminator, allocate exactly that much and copy it in
// one step; null comes back for null input and also when memory runs out, so callers must check.
char* str_dup(const char* text) {
    if (!text) return nullptr;
    const std::size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(heap_alloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

wchar16* wstr_dup(const wchar16* text) {
    if (!text) return nullptr;
    const std::size_t units = wstr_len(text) + 1;
    auto* copy = static_cast<wchar16*>(heap_alloc(units * sizeof(wchar16)));
    if (copy) std::memcpy(copy, text, units * sizeof(wchar16));
    return copy;
}
