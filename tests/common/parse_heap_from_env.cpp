// parse_heap_from_env.cpp - linked into the parser's test programs: with
// HM_TEST_PARSE_HEAP=block, every parse, tree and copy of the program takes
// its blocks from the cblparse tool's small-block heap (tools/block_heap.h),
// installed as the parse's allocator before anything is parsed, so that the
// same expectations must hold on the heap the tool ships with.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cblparse/cblparse.h"
#include "tools/block_heap.h"

namespace {

const bool kBlockHeapInstalled = [] {
    const char* heap = std::getenv("HM_TEST_PARSE_HEAP");
    if (!heap || std::strcmp(heap, "block") != 0) return false;
    if (!SetParseAllocator(BlockHeapAllocator())) {
        std::fputs("HM_TEST_PARSE_HEAP: the block heap could not be installed\n", stderr);
        std::abort();
    }
    return true;
}();

}  // namespace
