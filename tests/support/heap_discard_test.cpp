// heap_discard: whole pages inside the range go back to the system; partial
// pages at either end, and everything outside the range, keep their bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/heap.h"

namespace {

struct DiscardCase {
    const char* name;
    double from_pages;    // start of the range, in pages from the block's first page boundary
    double length_pages;  // its length, in pages
};

std::ostream& operator<<(std::ostream& os, const DiscardCase& c) {
    return os << c.name;
}

class HeapDiscardTest : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(HeapDiscardTest, KeepsEverythingButWholePagesInside) {
    const DiscardCase& c = GetParam();
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t size = 12 * page;
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, size);

    // Offsets count from the first page boundary inside the block.
    const std::size_t base = (page - reinterpret_cast<std::uintptr_t>(block) % page) % page;
    const std::size_t from = base + std::size_t(c.from_pages * double(page));
    const std::size_t length = std::size_t(c.length_pages * double(page));
    heap_discard(block + from, length);

    const std::size_t first = (from + page - 1 - base) / page * page + base;  // whole pages
    const std::size_t end = (from + length - base) / page * page + base;      // [first, end)
    std::size_t kept_changed = 0;
    std::size_t dropped_nonzero = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const bool inside = end > first && i >= first && i < end;
        if (!inside && block[i] != 0xAB) ++kept_changed;
        if (inside && block[i] != 0) ++dropped_nonzero;
    }
    EXPECT_EQ(kept_changed, 0u);
#if defined(__linux__)
    // Anonymous pages handed back read as zero: the pages really went.
    EXPECT_EQ(dropped_nonzero, 0u);
#endif
    // The block stays whole and writable.
    std::memset(block, 0x5A, size);
    EXPECT_EQ(block[first], 0x5A);
    std::free(block);
}

INSTANTIATE_TEST_SUITE_P(Ranges, HeapDiscardTest,
                         ::testing::Values(DiscardCase{"AlignedPages", 2, 3},
                                           DiscardCase{"PartialPagesAtBothEnds", 1.5, 5},
                                           DiscardCase{"LessThanAPage", 3.25, 0.5},
                                           DiscardCase{"SpanningOneBoundaryOnly", 3.5, 1},
                                           DiscardCase{"Empty", 4, 0}),
                         [](const ::testing::TestParamInfo<DiscardCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
