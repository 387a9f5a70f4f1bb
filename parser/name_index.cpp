// name_index.cpp - open addressing with linear probing over the names of a
// chain; a removal shifts the probe run back rather than leave tombstones, so
// blocks that declare and end again and again never clog the table.
#include "parser/name_index.h"

#include <cstddef>
#include <cstring>

#include "parser/parse_heap.h"
#include "parser/parser_limits.h"
#include "support/ascii.h"

static_assert(alignof(CBLPARSE_NAME_INDEX) <= kParseBlockAlignment);

namespace {

// FNV-1a over the name with bit 5 set in every byte, so that A-Z hash as a-z
// (other bytes may then share a hash, which only costs a comparison), then a
// final mix so that the low bits, which pick the slot, depend on every byte.
inline bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a == *b) {
            if (!*a) return true;
        } else if (ascii_lower(*a) != ascii_lower(*b)) {
            return false;
        }
    }
}

const CBLPARSE_KEYWORD* WalkChain(const CBLPARSE_KEYWORD* chain, const char* name) {
    for (; chain; chain = chain->next) {
        if (SameName(chain->name, name)) return chain;
    }
    return nullptr;
}

}  // namespace

CBLPARSE_NAME_INDEX::~CBLPARSE_NAME_INDEX() {
    parse_free(slots_);
    parse_free(shadowed_);
}

uint32_t CBLPARSE_NAME_INDEX::SlotOf(const char* name, uint32_t hash) const {
    uint32_t i = hash & mask_;
    while (slots_[i].node && (slots_[i].hash != hash || !SameName(slots_[i].node->name, name))) {
        i = (i + 1) & mask_;
    }
    return i;
}

const CBLPARSE_KEYWORD* CBLPARSE_NAME_INDEX::Find(const char* name) const {
    return Find(name, NameHash(name));
}

const CBLPARSE_KEYWORD* CBLPARSE_NAME_INDEX::Find(const char* name, uint32_t hash) const {
    if (slots_) {
        if (const CBLPARSE_KEYWORD* node = slots_[SlotOf(name, hash)].node) return node;
    }
    return WalkChain(base_, name);
}

bool CBLPARSE_NAME_INDEX::Grow() {
    const uint32_t old_slots = slots_ ? mask_ + 1 : 0;
    if (old_slots > kNameIndexMaxSlots / 2) return false;
    const uint32_t new_slots = old_slots ? old_slots * 2 : uint32_t(kNameIndexFirstSlots);
    Slot* fresh = parse_alloc_array<Slot>(new_slots);
    if (!fresh) return false;
    std::memset(fresh, 0, std::size_t(new_slots) * sizeof(Slot));
    Slot* old = slots_;
    slots_ = fresh;
    mask_ = new_slots - 1;
    for (uint32_t i = 0; i < old_slots; ++i) {
        if (!old[i].node) continue;
        uint32_t j = old[i].hash & mask_;
        while (slots_[j].node) j = (j + 1) & mask_;
        slots_[j] = old[i];
    }
    parse_free(old);
    return true;
}

bool CBLPARSE_NAME_INDEX::Insert(const CBLPARSE_KEYWORD* node, const CBLPARSE_KEYWORD** shadowed) {
    if (broken_) return false;
    // At most half full, so that a probe run stays short.
    if (!slots_ || (count_ + 1) * 2 > mask_ + 1) {
        if (!Grow()) {
            broken_ = true;
            return false;
        }
    }
    if (node->next != top_) {
        // A chain the index does not know below the new head: a scope cannot
        // go on from there, a growing chain starts over above it.
        if (pushed_) {
            broken_ = true;
            return false;
        }
        std::memset(slots_, 0, (std::size_t(mask_) + 1) * sizeof(Slot));
        count_ = 0;
        base_ = node->next;
    }
    const uint32_t hash = NameHash(node->name);
    Slot& slot = slots_[SlotOf(node->name, hash)];
    *shadowed = slot.node;
    if (!slot.node) ++count_;
    slot.node = node;
    slot.hash = hash;
    top_ = node;
    return true;
}

void CBLPARSE_NAME_INDEX::Bind(const CBLPARSE_KEYWORD* node) {
    const CBLPARSE_KEYWORD* shadowed;
    Insert(node, &shadowed);
}

void CBLPARSE_NAME_INDEX::Push(const CBLPARSE_KEYWORD* node) {
    if (broken_) return;
    if (pushed_ == shadowed_capacity_) {
        const uint32_t capacity =
            shadowed_capacity_ ? shadowed_capacity_ * 2 : uint32_t(kNameIndexFirstSlots);
        if (shadowed_capacity_ > kNameIndexMaxSlots / 2) {
            broken_ = true;
            return;
        }
        auto** grown = parse_alloc_array<const CBLPARSE_KEYWORD*>(capacity);
        if (!grown) {
            broken_ = true;
            return;
        }
        if (pushed_) std::memcpy(grown, shadowed_, pushed_ * sizeof(const CBLPARSE_KEYWORD*));
        parse_free(shadowed_);
        shadowed_ = grown;
        shadowed_capacity_ = capacity;
    }
    const CBLPARSE_KEYWORD* shadowed;
    if (Insert(node, &shadowed)) shadowed_[pushed_++] = shadowed;
}

void CBLPARSE_NAME_INDEX::Pop(const CBLPARSE_KEYWORD* node) {
    if (broken_ || node != top_ || pushed_ == 0) {
        // Not the head this index pushed: it no longer knows the chain.
        broken_ = true;
        return;
    }
    const CBLPARSE_KEYWORD* shadowed = shadowed_[--pushed_];
    top_ = node->next;
    if (shadowed) {
        slots_[SlotOf(node->name, NameHash(node->name))].node = shadowed;
    } else {
        Remove(node);
    }
}

void CBLPARSE_NAME_INDEX::Remove(const CBLPARSE_KEYWORD* node) {
    uint32_t i = SlotOf(node->name, NameHash(node->name));
    --count_;
    // Backward shift: every later slot of the probe run whose home does not
    // lie between the hole and itself moves into the hole.
    for (uint32_t j = (i + 1) & mask_; slots_[j].node; j = (j + 1) & mask_) {
        const uint32_t home = slots_[j].hash & mask_;
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i].node = nullptr;
}

const CBLPARSE_KEYWORD* FindNamed(const CBLPARSE_NAME_INDEX* index, const CBLPARSE_KEYWORD* head,
                                  const char* name) {
    if (index && index->Covers(head)) return index->Find(name);
    return WalkChain(head, name);
}

const CBLPARSE_KEYWORD* FindNamed(const CBLPARSE_NAME_INDEX* index, const CBLPARSE_KEYWORD* head,
                                  const char* name, uint32_t hash) {
    if (index && index->Covers(head)) return index->Find(name, hash);
    return WalkChain(head, name);
}
