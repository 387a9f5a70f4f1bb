// name_index.h - an index beside a keyword chain (constants, declarations):
// the newest node of each name, found in constant time however long the chain.
//
// Contract:
// - The chain stays the record; the index only points into it. It covers a
//   chain whose head is `Top()`: the nodes bound since the index was empty,
//   above `base`, the part of the chain that was there before (null in a
//   parse, which starts with empty chains). Find answers from the bound nodes
//   and walks `base` only for a name none of them has, so the answer is the
//   chain walk's: the newest node of that name.
// - Names compare as ascii_equal_no_case does. (Declarations compare exactly,
//   but both their names and the names looked up are lower-cased already.)
// - Bind puts a new head into the index; Push does the same and remembers the
//   node it shadows, so that Pop, for the head going away, brings that one
//   back. Pops come in the reverse order of the pushes, as blocks end.
// - Memory comes from the parse's allocator. When it runs out the index says so
//   (`Covers` turns false for good) and the caller walks its chain instead:
//   the same answers, only slower.
#pragma once

#include <cstdint>

#include "cblparse/cblparse.h"

// The index's hash of a name, blind to case, built a byte at a time so that
// a reader can make it while it copies the name: NameHashStep from
// kNameHashStart over the bytes, then NameHashEnd.
constexpr uint32_t kNameHashStart = 2166136261u;
inline uint32_t NameHashStep(uint32_t h, char c) {
    return (h ^ (uint8_t(c) | 0x20u)) * 16777619u;
}
inline uint32_t NameHashEnd(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h;
}
inline uint32_t NameHash(const char* name) {
    uint32_t h = kNameHashStart;
    for (; *name; ++name) h = NameHashStep(h, *name);
    return NameHashEnd(h);
}

class CBLPARSE_NAME_INDEX : public CBLPARSE_HEAP_OBJECT {
public:
    CBLPARSE_NAME_INDEX() = default;
    ~CBLPARSE_NAME_INDEX();
    CBLPARSE_NAME_INDEX(const CBLPARSE_NAME_INDEX&) = delete;
    CBLPARSE_NAME_INDEX& operator=(const CBLPARSE_NAME_INDEX&) = delete;

    // True when the index answers for the chain that starts at `head`.
    bool Covers(const CBLPARSE_KEYWORD* head) const { return !broken_ && head == top_; }
    // The newest node named `name` in the covered chain, or null.
    const CBLPARSE_KEYWORD* Find(const char* name) const;
    // The same with NameHash(name) already at hand.
    const CBLPARSE_KEYWORD* Find(const char* name, uint32_t hash) const;
    // `node` has become the chain's head (its `next` the old head).
    void Bind(const CBLPARSE_KEYWORD* node);
    // The same, for a scope that will Pop it again.
    void Push(const CBLPARSE_KEYWORD* node);
    // The head pushed last goes away; its `next` becomes the head.
    void Pop(const CBLPARSE_KEYWORD* node);

private:
    struct Slot {
        const CBLPARSE_KEYWORD* node;  // null: empty
        uint32_t hash;
    };
    // Binds `node`; its slot's previous node, or null, to `*shadowed`.
    bool Insert(const CBLPARSE_KEYWORD* node, const CBLPARSE_KEYWORD** shadowed);
    void Remove(const CBLPARSE_KEYWORD* node);
    uint32_t SlotOf(const char* name, uint32_t hash) const;
    bool Grow();

    Slot* slots_ = nullptr;
    uint32_t mask_ = 0;  // slots - 1 (a power of two), 0 before the first
    uint32_t count_ = 0;
    const CBLPARSE_KEYWORD* top_ = nullptr;
    const CBLPARSE_KEYWORD* base_ = nullptr;
    bool broken_ = false;
    // What each pushed node shadows, in push order.
    const CBLPARSE_KEYWORD** shadowed_ = nullptr;
    uint32_t pushed_ = 0;
    uint32_t shadowed_capacity_ = 0;
};

// The newest node named `name` (compared as ascii_equal_no_case does) in the
// chain at `head`, through `index` when it covers the chain.
const CBLPARSE_KEYWORD* FindNamed(const CBLPARSE_NAME_INDEX* index, const CBLPARSE_KEYWORD* head,
                                  const char* name);
// The same with NameHash(name) already at hand.
const CBLPARSE_KEYWORD* FindNamed(const CBLPARSE_NAME_INDEX* index, const CBLPARSE_KEYWORD* head,
                                  const char* name, uint32_t hash);
