// string_base.h - byte and UTF-16 string records shared by the launcher, the
// parser and the file-system library.
//
// Contract:
// - The record is three words: data, length, capacity. `data` is a C-heap block
//   of capacity + 1 units holding the text and a 0, or null for the empty text.
// - The record has no destructor: whoever holds one frees `data` with free()
//   (string_free / wstring_free do exactly that). Records are never shared.
// - Blocks are sized exactly; nothing grows by doubling.
// - Out of memory is not reported: an operation that cannot allocate leaves the
//   record as it was, or yields the empty record.
#pragma once

#include <cstdint>

#include "support/wide_char.h"

struct string_base {
    char* data = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;

    string_base() = default;
    // Copy of a C string (not null); the empty C string gives the empty record.
    explicit string_base(const char* text);

    // Grows by zero-padding (always leaving a terminator) or shrinks in place.
    void resize(uint32_t n);
    // Makes room for `n` characters; never changes the text.
    void reserve(uint32_t n);
    // Index of the first occurrence of `needle` (byte-exact), or -1. The empty
    // record gives -1 for every needle; an empty needle matches at 0.
    int32_t find(const char* needle) const;
    // The text, never null.
    const char* c_str() const { return data ? data : ""; }
};

struct wstring_base {
    wchar16* data = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;

    wstring_base() = default;
    explicit wstring_base(const wchar16* text);

    void resize(uint32_t n);
    void reserve(uint32_t n);
    const wchar16* c_str() const;
};

// Counts passed to substr: -1 (all bits set) means "up to the end".
constexpr uint32_t kWholeRest = 0xFFFFFFFFu;

// New string: the first operand's text followed by `tail`; neither changes.
string_base concat(const string_base& head, const char* tail);
// New string of at most `count` characters of `source` from `start`.
string_base substr(const string_base& source, uint32_t start, uint32_t count);

// Releases the record's block and leaves it empty.
void string_free(string_base& s);
void wstring_free(wstring_base& s);

// Heap copies (strlen + 1 bytes, or length + 1 units); null for null.
char* str_dup(const char* text);
wchar16* wstr_dup(const wchar16* text);
