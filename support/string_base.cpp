// string_base.cpp - the byte and UTF-16 string records.
#include "support/string_base.h"

#include <cstring>

#include "support/heap.h"
#include "support/support_limits.h"

namespace {

// Shared by both records: Unit is char or wchar16.
template <typename Unit, typename Record>
void resize_units(Record& s, uint32_t n) {
    // Only growth past the capacity allocates. Shrinking keeps the block and its capacity, so
    // growing back within that capacity reuses it.
    if (n > s.capacity) {
        auto* block = static_cast<Unit*>(heap_alloc((std::size_t(n) + 1) * sizeof(Unit)));
        if (!block) return;  // out of memory: the record stays as it was
        // An empty record may have null data, so nothing is copied then; the memset below fills
        // the new block from index 0, terminator included.
        if (s.length > 0) std::memcpy(block, s.data, (std::size_t(s.length) + 1) * sizeof(Unit));
        heap_free(s.data);
        s.data = block;
        s.capacity = n;
    }
    if (n > s.length) {
        // Clears the old terminator, the padding and the new terminator in one go: growing "ab"
        // from length 2 to 5 zeroes indices 2 to 5, which is 5 - 2 + 1 = 4 units.
        std::memset(s.data + s.length, 0, (std::size_t(n) - s.length + 1) * sizeof(Unit));
    } else if (n < s.length) {
        s.data[n] = 0;
    }
    s.length = n;
}

template <typename Unit, typename Record>
void reserve_units(Record& s, uint32_t n) {
    if (n <= s.capacity) return;
    auto* block = static_cast<Unit*>(heap_alloc((std::size_t(n) + 1) * sizeof(Unit)));
    if (!block) return;
    if (s.data) {
        std::memcpy(block, s.data, (std::size_t(s.length) + 1) * sizeof(Unit));
    } else {
        // c_str() hands out any non-null data as it is, so a block reserved for an empty record
        // needs its terminator at once.
        block[0] = 0;
    }
    // The old block is freed only after its text is copied, and a failed allocation has already
    // returned with the record intact.
    heap_free(s.data);
    s.data = block;
    s.capacity = n;
}

// A record of exactly `count` units copied from `text`; empty for 0.
template <typename Unit, typename Record>
Record make_exact(const Unit* text, std::size_t count) {
    Record r;
    // Null data with length 0 stands for the empty text, so no block is spent on a lone
    // terminator.
    if (count == 0 || count > kMaxRecordLength) return r;
    auto* block = static_cast<Unit*>(heap_alloc((count + 1) * sizeof(Unit)));
    if (!block) return r;
    std::memcpy(block, text, count * sizeof(Unit));
    block[count] = 0;
    r.data = block;
    r.length = r.capacity = static_cast<uint32_t>(count);
    return r;
}

}  // namespace

string_base::string_base(const char* text) {
    *this = make_exact<char, string_base>(text, std::strlen(text));
}

void string_base::resize(uint32_t n) {
    resize_units<char>(*this, n);
}
void string_base::reserve(uint32_t n) {
    reserve_units<char>(*this, n);
}

int32_t string_base::find(const char* needle) const {
    if (!data || length == 0) return -1;
    const std::size_t n = std::strlen(needle);
    if (n == 0) return 0;
    if (n > length) return -1;
    // The last start tried is length - n: with length 5 and a needle of 2, i runs from 0 to 3.
    for (uint32_t i = 0; i + n <= length; ++i) {
        if (data[i] == needle[0] && std::memcmp(data + i, needle, n) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

wstring_base::wstring_base(const wchar16* text) {
    *this = make_exact<wchar16, wstring_base>(text, wstr_len(text));
}

void wstring_base::resize(uint32_t n) {
    resize_units<wchar16>(*this, n);
}
void wstring_base::reserve(uint32_t n) {
    reserve_units<wchar16>(*this, n);
}

const wchar16* wstring_base::c_str() const {
    static const wchar16 empty[1] = {0};
    return data ? data : empty;
}

string_base concat(const string_base& head, const char* tail) {
    const std::size_t tail_len = std::strlen(tail);
    const std::size_t total = std::size_t(head.length) + tail_len;
    string_base r;
    // A result that is too long gives the empty record, not a copy of `head`.
    if (total == 0 || total > kMaxRecordLength) return r;
    auto* block = static_cast<char*>(heap_alloc(total + 1));
    if (!block) return r;
    // An empty head may have null data, which memcpy must not be given even for zero bytes.
    if (head.length) std::memcpy(block, head.data, head.length);
    std::memcpy(block + head.length, tail, tail_len);
    block[total] = 0;
    r.data = block;
    r.length = r.capacity = static_cast<uint32_t>(total);
    return r;
}

string_base substr(const string_base& source, uint32_t start, uint32_t count) {
    const uint32_t len = source.length;
    // This also catches the empty record, so the pointer arithmetic below never starts from null
    // data.
    if (start >= len) return {};
    // The cut below then trims this to the rest: with len 10 and start 4, count becomes 10, 14
    // exceeds 10, and 6 remain.
    if (count == kWholeRest) count = len;
    // Compared without wrapping: also cuts a start + count past 32 bits.
    if (uint64_t(start) + count > len) count = len - start;
    return make_exact<char, string_base>(source.data + start, count);
}

void string_free(string_base& s) {
    heap_free(s.data);
    // Nulling the pointer makes a second call harmless, since free() ignores null.
    s = string_base();
}

void wstring_free(wstring_base& s) {
    heap_free(s.data);
    s = wstring_base();
}
