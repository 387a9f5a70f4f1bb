// heap.cpp - the fault-injecting C heap of test builds.
#include "support/heap.h"

#if defined(HM_HEAP_FAULTS)
#include <atomic>

namespace {
std::atomic<unsigned long> g_calls{0};
std::atomic<unsigned long> g_fail_at{0};  // absolute call number to fail, 0 = never
}  // namespace

void* heap_alloc(std::size_t size) {
    const unsigned long call = ++g_calls;
    const unsigned long fail_at = g_fail_at.load(std::memory_order_relaxed);
    if (fail_at != 0 && call == fail_at) return nullptr;
    return std::malloc(size);
}

void heap_fail_nth(unsigned long n) {
    g_fail_at = n == 0 ? 0 : g_calls.load() + n;
}

unsigned long heap_alloc_count() {
    return g_calls.load();
}

bool heap_fault_armed() {
    return g_fail_at.load() != 0;
}
#endif
