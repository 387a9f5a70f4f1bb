// parse_heap.cpp - the parse's allocator: the program's, or the C heap.
#include "parser/parse_heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/heap.h"
#include "support/wide_char.h"

namespace {

void* CHeapAllocate(void*, std::size_t bytes) {
    return std::malloc(bytes);
}
void CHeapRelease(void*, void* block) {
    std::free(block);
}

// kOpen: an allocator may still be installed. kInstalling: one is being
// written. kSealed: a block has been asked for or a parser made; the
// allocator stays as it is.
enum State : int { kOpen, kInstalling, kSealed };
std::atomic<int> g_state{kOpen};
// Written only while kInstalling, read only once kSealed.
CBLPARSE_ALLOCATOR g_allocator{CHeapAllocate, CHeapRelease, nullptr};

[[gnu::noinline, gnu::cold]] void Seal() {
    int seen = kOpen;
    while (!g_state.compare_exchange_weak(seen, kSealed, std::memory_order_acq_rel)) {
        if (seen == kSealed) return;
        // An install is under way on another thread: a few stores.
        seen = kOpen;
        std::this_thread::yield();
    }
}

}  // namespace

void parse_heap_seal() {
    if (g_state.load(std::memory_order_acquire) != kSealed) Seal();
}

void* parse_alloc(std::size_t bytes) {
    parse_heap_seal();
#if defined(HM_HEAP_FAULTS)
    if (heap_fault_due()) return nullptr;
#endif
    return g_allocator.allocate(g_allocator.context, bytes);
}

void parse_free(void* block) {
    if (block) g_allocator.release(g_allocator.context, block);
}

char* parse_str_dup(const char* text) {
    if (!text) return nullptr;
    const std::size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(parse_alloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

wchar16* parse_wstr_dup(const wchar16* text) {
    if (!text) return nullptr;
    const std::size_t units = wstr_len(text) + 1;
    auto* copy = parse_alloc_array<wchar16>(units);
    if (copy) std::memcpy(copy, text, units * sizeof(wchar16));
    return copy;
}

bool SetParseAllocator(const CBLPARSE_ALLOCATOR& allocator) {
    if (!allocator.allocate || !allocator.release) return false;
    int seen = kOpen;
    if (!g_state.compare_exchange_strong(seen, kInstalling, std::memory_order_acquire)) {
        return false;  // sealed, or another thread is installing right now
    }
    g_allocator = allocator;
    g_state.store(kOpen, std::memory_order_release);
    return true;
}

void* ParseAllocate(std::size_t bytes) {
    return parse_alloc(bytes ? bytes : 1);
}

void ParseRelease(void* block) {
    parse_free(block);
}
