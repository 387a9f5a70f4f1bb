// block_heap.cpp - size-class runs for small blocks, cut from the C heap.
#include "tools/block_heap.h"

#include <cstdint>

#include "tools/cblparse_limits.h"

extern "C" void* __libc_malloc(std::size_t bytes);

namespace {

static_assert((kBlockRunBytes & (kBlockRunBytes - 1)) == 0, "runs are aligned to their size");
static_assert((kBlockRunSlots & (kBlockRunSlots - 1)) == 0, "the run table is a power of two");
static_assert(kMaxSmallBlock % kBlockGrain == 0 && kBlockGrain >= sizeof(void*),
              "a free block holds its link");
static_assert(kBlockPieceBytes >= 2 * kBlockRunBytes, "a piece holds an aligned run");

constexpr std::size_t kClassCount = kMaxSmallBlock / kBlockGrain;
constexpr std::uintptr_t kRunMask = kBlockRunBytes - 1;
constexpr std::size_t kMaxRuns = kBlockRunSlots / 4 * 3;

struct FreeBlock {
    FreeBlock* next;
};

// A class hands out its free blocks first, then bumps through its run.
struct SizeClass {
    FreeBlock* free;
    char* cursor;
    char* end;
};

// All zero at start: the heap serves blocks before any constructor runs.
SizeClass classes[kClassCount];
// Run base | class index + 1; 0 is an empty slot. A base has its low bits
// clear, so the class rides in them.
std::uintptr_t runs[kBlockRunSlots];
std::size_t run_count;
// What is left of the last piece, in whole aligned runs.
char* piece_cursor;
char* piece_end;

std::size_t ClassOf(std::size_t bytes) {
    return (bytes - 1) / kBlockGrain;
}
std::size_t SizeOf(std::size_t class_index) {
    return (class_index + 1) * kBlockGrain;
}

std::size_t SlotOf(std::uintptr_t base) {
    // Fibonacci hashing of the run number: neighbouring runs spread out.
    constexpr unsigned kSlotBits = __builtin_ctzll(kBlockRunSlots);
    return std::size_t(((base / kBlockRunBytes) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

// The slot that holds the run at `base`, or the empty slot where it would go.
std::size_t FindSlot(std::uintptr_t base) {
    std::size_t slot = SlotOf(base);
    while (runs[slot] != 0 && (runs[slot] & ~kRunMask) != base) {
        slot = (slot + 1) & (kBlockRunSlots - 1);
    }
    return slot;
}

// The run entry for the run that would hold `block`, or 0.
std::uintptr_t RunOf(const void* block) {
    return runs[FindSlot(reinterpret_cast<std::uintptr_t>(block) & ~kRunMask)];
}

// The next aligned run from the current piece, taking a new piece when it is
// used up; null when the table is full or the C heap has nothing.
char* TakeRun() {
    if (run_count >= kMaxRuns) return nullptr;
    if (piece_end - piece_cursor < std::ptrdiff_t(kBlockRunBytes)) {
        char* piece = static_cast<char*>(__libc_malloc(kBlockPieceBytes));
        if (!piece) return nullptr;
        // Only the aligned runs inside the piece are used; the ends are never
        // touched.
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(piece);
        const std::uintptr_t first = (start + kRunMask) & ~kRunMask;
        const std::uintptr_t last = (start + kBlockPieceBytes) & ~kRunMask;
        piece_cursor = piece + (first - start);
        piece_end = piece + (last - start);
    }
    char* run = piece_cursor;
    piece_cursor += kBlockRunBytes;
    return run;
}

// The first block of a new run for the class; null when there is none. Out
// of line and reached by a tail call, so that block_heap_alloc's common path
// saves no registers.
[[gnu::noinline, gnu::cold]] void* AllocFromNewRun(std::size_t class_index) {
    char* run = TakeRun();
    if (!run) return nullptr;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(run);
    runs[FindSlot(base)] = base | (class_index + 1);
    ++run_count;
    classes[class_index].cursor = run + SizeOf(class_index);
    classes[class_index].end = run + kBlockRunBytes;
    return run;
}

}  // namespace

void* block_heap_alloc(std::size_t bytes) {
    const std::size_t class_index = ClassOf(bytes);
    SizeClass& size_class = classes[class_index];
    if (FreeBlock* block = size_class.free) {
        size_class.free = block->next;
        return block;
    }
    const std::size_t size = SizeOf(class_index);
    if (size_class.end - size_class.cursor < std::ptrdiff_t(size))
        return AllocFromNewRun(class_index);
    void* block = size_class.cursor;
    size_class.cursor += size;
    return block;
}

std::size_t block_heap_size(const void* block) {
    const std::uintptr_t entry = RunOf(block);
    return entry ? SizeOf((entry & kRunMask) - 1) : 0;
}

bool block_heap_free(void* block) {
    const std::uintptr_t entry = RunOf(block);
    if (!entry) return false;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    SizeClass& size_class = classes[(entry & kRunMask) - 1];
    freed->next = size_class.free;
    size_class.free = freed;
    return true;
}
