// block_heap_test.cpp - the small-block heap that cblparse installs as the
// parse's allocator: sizes, alignment, reuse, telling its blocks from anyone
// else's, the allocator over it, and the faults it stops at (a second thread;
// under AddressSanitizer, a freed block touched or freed again).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "cblparse/cblparse.h"
#include "tools/block_heap.h"
#include "tools/cblparse_limits.h"

#if defined(__SANITIZE_ADDRESS__)
#define HM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HM_TEST_ASAN 1
#endif
#endif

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
    // 40, 56 and 72 bytes are a value, a string and a node of the tree.
    const Case cases[] = {
        {1, 8, 8},    {8, 8, 8},   {9, 16, 16}, {16, 16, 16}, {24, 24, 8},    {40, 40, 8},
        {41, 48, 16}, {56, 56, 8}, {72, 72, 8}, {80, 80, 16}, {255, 256, 16}, {256, 256, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_GE(c.alignment, kParseBlockAlignment);
        std::vector<unsigned char*> blocks;
        for (std::size_t i = 0; i < kBlocksPerSize; ++i) {
            auto* block = static_cast<unsigned char*>(block_heap_alloc(c.bytes));
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(block_heap_size(block), c.class_size);
            ASSERT_EQ(Address(block) % c.alignment, 0u);
            std::memset(block, int(i & 0xFF), c.bytes);
            blocks.push_back(block);
        }
        // No two blocks share a byte of their class: every block still holds
        // its own pattern, and their starts lie a class size apart at least.
        std::vector<std::uintptr_t> starts;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const unsigned char* block = blocks[i];
            ASSERT_TRUE(std::all_of(block, block + c.bytes,
                                    [&](unsigned char b) { return b == (i & 0xFF); }))
                << "block " << i;
            starts.push_back(Address(block));
        }
        std::sort(starts.begin(), starts.end());
        for (std::size_t i = 1; i < starts.size(); ++i)
            ASSERT_GE(starts[i] - starts[i - 1], c.class_size);
        // Every other block freed comes back, and only those.
        std::vector<std::uintptr_t> freed, again;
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
    void* big = std::malloc(kMaxSmallBlock + 1);
    void* small = std::malloc(8);  // the C library's, whatever its size
    int on_stack = 0;
    static int in_data = 0;
    const void* others[] = {nullptr, big, small, &on_stack, &in_data};
    for (const void* other : others) {
        EXPECT_EQ(block_heap_size(other), 0u);
        EXPECT_FALSE(block_heap_free(const_cast<void*>(other)));
    }
    std::free(small);
    std::free(big);
}

// The parser's allocator over the heap: tree-sized blocks from the heap, the
// larger ones (texts) from the C heap, and each back where it came from.
TEST(BlockHeap, AllocatorServesSmallBlocksHereAndLargeOnesFromTheCHeap) {
    const CBLPARSE_ALLOCATOR heap = BlockHeapAllocator();
    ASSERT_NE(heap.allocate, nullptr);
    ASSERT_NE(heap.release, nullptr);
    struct Case {
        std::size_t bytes;
        bool from_heap;
    };
    const Case cases[] = {{1, true},    {72, true},        {kMaxSmallBlock, true},
                          {257, false}, {64 << 10, false}, {4 << 20, false}};
    std::vector<void*> blocks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        void* block = heap.allocate(heap.context, c.bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block_heap_size(block) != 0, c.from_heap);
        EXPECT_EQ(Address(block) % kParseBlockAlignment, 0u);
        if (c.bytes % 16 == 0) {
            EXPECT_EQ(Address(block) % 16, 0u);
        }
        std::memset(block, 0xA5, c.bytes);
        blocks.push_back(block);
    }
    for (void* block : blocks) heap.release(heap.context, block);
    // A released small block is the next one handed out of its class.
    void* again = heap.allocate(heap.context, 72);
    EXPECT_EQ(again, blocks[1]);
    heap.release(heap.context, again);
}

// One thread owns the heap; another one that calls it stops the process
// before it can corrupt anything.
TEST(BlockHeapDeathTest, SecondThreadStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            block_heap_free(block_heap_alloc(16));
            std::thread other([] { block_heap_alloc(16); });
            other.join();
        },
        "block heap: called from a second thread");
    // A thread that comes first owns it, and the rest may then not.
    EXPECT_DEATH(
        {
            std::thread first([] { block_heap_free(block_heap_alloc(16)); });
            first.join();
            block_heap_alloc(16);
        },
        "block heap: called from a second thread");
}

#if defined(HM_TEST_ASAN)
// Under AddressSanitizer, free blocks are poisoned: touching one, or freeing
// it again, is reported.
TEST(BlockHeapDeathTest, FreedBlocksArePoisoned) {
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(block_heap_alloc(40));
            block_heap_free(const_cast<char*>(block));
            block[8] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            void* block = block_heap_alloc(40);
            block_heap_free(block);
            block_heap_free(block);
        },
        "freed twice");
    // Past the size asked for, inside the class's block: 36 of 40.
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(block_heap_alloc(36));
            block[36] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace
