// block_heap_test.cpp - the small-block heap behind cblparse's malloc: sizes,
// alignment, reuse, and telling its blocks from anyone else's. Where the build
// gives cblparse the heap (HM_BLOCK_HEAP: glibc, no sanitizer), this test
// process runs on the replaced malloc too, so GoogleTest and the C++ library
// run on it throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/block_heap.h"
#include "tools/cblparse_limits.h"

namespace {

std::uintptr_t Address(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block);
}

// Enough blocks of each size to fill several runs.
constexpr std::size_t kBlocksPerSize = 3 * kBlockRunBytes / 16;

TEST(BlockHeap, BlocksHoldTheirSizeAlignedAndApartThenComeBackOnReuse) {
    struct Case {
        std::size_t bytes;
        std::size_t class_size;
        std::size_t alignment;
    };
    const Case cases[] = {
        {1, 8, 8},    {8, 8, 8},   {9, 16, 16}, {16, 16, 16}, {24, 24, 8},    {40, 40, 8},
        {41, 48, 16}, {56, 56, 8}, {72, 72, 8}, {80, 80, 16}, {255, 256, 16}, {256, 256, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<unsigned char*> blocks;
        for (std::size_t i = 0; i < kBlocksPerSize; ++i) {
            auto* block = static_cast<unsigned char*>(block_heap_alloc(c.bytes));
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(block_heap_size(block), c.class_size);
            ASSERT_EQ(Address(block) % c.alignment, 0u);
            std::memset(block, int(i & 0xFF), c.class_size);
            blocks.push_back(block);
        }
        // No two blocks share a byte: every block still holds its own pattern.
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const unsigned char* block = blocks[i];
            ASSERT_TRUE(std::all_of(block, block + c.class_size,
                                    [&](unsigned char b) { return b == (i & 0xFF); }))
                << "block " << i;
        }
        // Every other block freed comes back, and only those. (The lists are
        // sized first: in this process their own blocks may come from here.)
        std::vector<std::uintptr_t> freed, again;
        freed.reserve(blocks.size());
        again.reserve(blocks.size());
        for (std::size_t i = 0; i < blocks.size(); i += 2) {
            ASSERT_TRUE(block_heap_free(blocks[i]));
            freed.push_back(Address(blocks[i]));
        }
        for (std::size_t i = 0; i < freed.size(); ++i)
            again.push_back(Address(block_heap_alloc(c.bytes)));
        std::sort(freed.begin(), freed.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, freed);
        for (std::uintptr_t block : again) block_heap_free(reinterpret_cast<void*>(block));
        for (std::size_t i = 1; i < blocks.size(); i += 2) block_heap_free(blocks[i]);
    }
}

TEST(BlockHeap, OtherPointersAreNotItsOwn) {
    void* big = std::malloc(kMaxSmallBlock + 1);  // always the C library's
    int on_stack = 0;
    static int in_data = 0;
    const void* others[] = {nullptr, big, &on_stack, &in_data};
    for (const void* other : others) {
        EXPECT_EQ(block_heap_size(other), 0u);
        EXPECT_FALSE(block_heap_free(const_cast<void*>(other)));
    }
    std::free(big);
}

// Through the process's malloc family: with the heap in place, small blocks are
// its own; either way the functions keep their contracts.
TEST(BlockHeap, MallocFamilyKeepsItsContract) {
    // realloc keeps the contents while growing across classes and into the C
    // library's heap, and back.
    char* text = static_cast<char*>(std::malloc(3));
    ASSERT_NE(text, nullptr);
    std::memcpy(text, "ab", 3);
    std::string expected = "ab";
    for (std::size_t bytes : {16u, 100u, 300u, 5000u, 40u}) {
        char* grown = static_cast<char*>(std::realloc(text, bytes));
        ASSERT_NE(grown, nullptr);
        text = grown;
        const std::size_t keep = std::min(bytes - 1, expected.size());
        expected.resize(keep);
        text[keep] = 0;
        EXPECT_EQ(std::string(text), expected) << bytes;
        expected.append(bytes - 1 - keep, 'x');
        std::memset(text + keep, 'x', bytes - 1 - keep);
        text[bytes - 1] = 0;
    }
    std::free(text);

    // calloc clears a recycled block, and refuses a product that overflows.
    for (int round = 0; round < 2; ++round) {
        auto* zeroed = static_cast<unsigned char*>(std::calloc(6, 8));
        ASSERT_NE(zeroed, nullptr);
        EXPECT_TRUE(std::all_of(zeroed, zeroed + 48, [](unsigned char b) { return b == 0; }));
        std::memset(zeroed, 0xAB, 48);
        std::free(zeroed);
    }
    // (A sanitizer's calloc stops the process on it instead: checked only on
    // the tool's own.)
    void* probe = std::malloc(8);
    const bool replaced = block_heap_size(probe) != 0;
    std::free(probe);
    if (replaced) {
        volatile std::size_t huge_count = SIZE_MAX / 2;  // hidden from the compiler's own check
        EXPECT_EQ(std::calloc(huge_count, 4), nullptr);
    }

    // realloc to zero frees; free of null is nothing.
    EXPECT_EQ(std::realloc(std::malloc(24), 0), nullptr);
    std::free(nullptr);
}

}  // namespace
