// block_heap.cpp - size-class runs for small blocks, cut from the C heap.
#include "tools/block_heap.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tools/cblparse_limits.h"

#if defined(__SANITIZE_ADDRESS__)
#define HM_BLOCK_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HM_BLOCK_HEAP_POISON 1
#endif
#endif
#if defined(HM_BLOCK_HEAP_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace {

static_assert((kBlockRunBytes & (kBlockRunBytes - 1)) == 0, "runs are aligned to their size");
static_assert((kBlockRunSlots & (kBlockRunSlots - 1)) == 0, "the run table is a power of two");
static_assert(kMaxSmallBlock % kBlockGrain == 0 && kBlockGrain >= sizeof(void*),
              "a free block holds its link");
static_assert(kBlockPieceBytes >= 2 * kBlockRunBytes, "a piece holds an aligned run");
// Runs start on a 16 KiB boundary and a class's blocks follow each other, so
// a block lies at a multiple of its class size from there: 16-aligned in the
// classes that are multiples of 16, 8-aligned in the others, which is what
// the parser's allocator owes (cblparse.h).
static_assert(kBlockRunBytes % 16 == 0 && kBlockGrain % kParseBlockAlignment == 0,
              "blocks are aligned as the parser's allocator must align them");

#if defined(HM_BLOCK_HEAP_POISON)
// A block that is handed out has its first byte open; a free one is poisoned
// whole.
bool IsHandedOut(const void* block) {
    return !__asan_address_is_poisoned(block);
}
void Poison(const void* block, std::size_t bytes) {
    ASAN_POISON_MEMORY_REGION(block, bytes);
}
void Unpoison(const void* block, std::size_t bytes) {
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
}
#else
bool IsHandedOut(const void*) {
    return true;
}
void Poison(const void*, std::size_t) {}
void Unpoison(const void*, std::size_t) {}
#endif

// The one thread that may use the heap: the first to call it.
std::atomic<bool> g_owned{false};
thread_local bool t_owner = false;

[[gnu::noinline, gnu::cold]] void ClaimForThisThread() {
    if (!g_owned.exchange(true, std::memory_order_acq_rel)) {
        t_owner = true;
        return;
    }
    std::fputs("block heap: called from a second thread; it serves one thread only\n", stderr);
    std::abort();
}

inline void CheckThread() {
    if (!t_owner) [[unlikely]]
        ClaimForThisThread();
}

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

// All zero at start: the heap needs no constructor to run first.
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
        char* piece = static_cast<char*>(std::malloc(kBlockPieceBytes));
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
    Poison(run, kBlockRunBytes);  // each block is opened as it is handed out
    return run;
}

// The first block of a new run for the class; null when there is none. Out
// of line and reached by a tail call, so that block_heap_alloc's common path
// saves no registers.
[[gnu::noinline, gnu::cold]] void* AllocFromNewRun(std::size_t class_index, std::size_t bytes) {
    char* run = TakeRun();
    if (!run) return nullptr;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(run);
    runs[FindSlot(base)] = base | (class_index + 1);
    ++run_count;
    classes[class_index].cursor = run + SizeOf(class_index);
    classes[class_index].end = run + kBlockRunBytes;
    Unpoison(run, bytes);
    return run;
}

// The common paths, inlined into both the heap's own functions and the
// parser's allocator, so that a parse's block costs one call.
[[gnu::always_inline]] inline void* AllocSmall(std::size_t bytes) {
    const std::size_t class_index = ClassOf(bytes);
    SizeClass& size_class = classes[class_index];
    if (FreeBlock* block = size_class.free) {
        Unpoison(block, sizeof(FreeBlock));
        size_class.free = block->next;
        Unpoison(block, bytes);
        return block;
    }
    const std::size_t size = SizeOf(class_index);
    if (size_class.end - size_class.cursor < std::ptrdiff_t(size))
        return AllocFromNewRun(class_index, bytes);
    void* block = size_class.cursor;
    size_class.cursor += size;
    Unpoison(block, bytes);
    return block;
}

[[gnu::always_inline]] inline bool FreeSmall(void* block) {
    const std::uintptr_t entry = RunOf(block);
    if (!entry) return false;
    if (!IsHandedOut(block)) {
        std::fputs("block heap: a block freed that is not in use (freed twice?)\n", stderr);
        std::abort();
    }
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    const std::size_t class_index = (entry & kRunMask) - 1;
    SizeClass& size_class = classes[class_index];
    Unpoison(freed, sizeof(FreeBlock));
    freed->next = size_class.free;
    size_class.free = freed;
    Poison(freed, SizeOf(class_index));
    return true;
}

// The parser's allocator over the heap (BlockHeapAllocator).
void* AllocateForParse(void*, std::size_t bytes) {
    CheckThread();
    if (bytes - 1 < kMaxSmallBlock) {
        if (void* block = AllocSmall(bytes)) return block;
    }
    return std::malloc(bytes);
}

void ReleaseForParse(void*, void* block) {
    CheckThread();
    if (!FreeSmall(block)) std::free(block);
}

}  // namespace

void* block_heap_alloc(std::size_t bytes) {
    CheckThread();
    return AllocSmall(bytes);
}

std::size_t block_heap_size(const void* block) {
    CheckThread();
    const std::uintptr_t entry = RunOf(block);
    return entry ? SizeOf((entry & kRunMask) - 1) : 0;
}

bool block_heap_free(void* block) {
    CheckThread();
    return FreeSmall(block);
}

CBLPARSE_ALLOCATOR BlockHeapAllocator() {
    CBLPARSE_ALLOCATOR allocator;
    allocator.allocate = AllocateForParse;
    allocator.release = ReleaseForParse;
    return allocator;
}
