// process_heap_test.cpp - the C heap of a process built as cblparse is (its
// small-block heap linked in): malloc is the C library's own, not one of
// ours; and what SetUpProcessHeap does to glibc's malloc: big blocks from the
// heap, a heap never trimmed, and the up-front growth advised for huge pages.
// Sanitizer builds bring their own malloc, so there the heap settings have
// nothing to look at and are skipped; scripts/test.sh runs them in the
// release build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/support_limits.h"
#include "tools/process_heap.h"

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HM_MALLOC_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define HM_MALLOC_REPLACED 1
#endif
#endif

namespace {

#if defined(__GLIBC__)

// The shared object that defines `symbol` as this process resolves it.
std::string DefinerOf(const char* symbol) {
    Dl_info info{};
    void* address = dlsym(RTLD_DEFAULT, symbol);
    if (!address || !dladdr(address, &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

// Nothing linked into the program replaces the allocator: each function of the
// malloc family resolves in a shared library (glibc's, or a sanitizer's
// runtime), never in the program itself, whose dladdr name is its own path
// or, for the main program, empty.
TEST(ProcessHeap, MallocIsNotTheProgramsOwn) {
    Dl_info self{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&DefinerOf), &self));
    for (const char* symbol : {"malloc", "free", "calloc", "realloc", "malloc_usable_size"}) {
        SCOPED_TRACE(symbol);
        const std::string definer = DefinerOf(symbol);
        EXPECT_NE(definer, "");
        EXPECT_NE(definer, self.dli_fname ? self.dli_fname : "");
    }
#if !defined(HM_MALLOC_REPLACED)
    // Without sanitizers it is the C library's own: glibc's definition, found
    // in libc.so.6 itself, is the one every caller gets.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr);
    EXPECT_EQ(dlsym(libc, "malloc"), reinterpret_cast<void*>(&std::malloc));
    EXPECT_EQ(dlsym(libc, "free"), reinterpret_cast<void*>(&std::free));
    dlclose(libc);
#endif
}

#endif

#if defined(__GLIBC__) && !defined(HM_MALLOC_REPLACED)

// Whether the mapping of /proc/self/smaps that holds `address` carries the
// huge-page advice ("hg" among its VmFlags).
bool AdvisedForHugePages(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line.find(" hg") != std::string::npos;
    }
    return false;
}

bool HugePagesNeverAllowed() {
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string setting;
    std::getline(enabled, setting);
    return setting.empty() || setting.find("[never]") != std::string::npos;
}

TEST(ProcessHeap, BigBlocksComeFromOneUntrimmedHeapAdvisedForHugePages) {
    constexpr std::uintmax_t kScriptBytes = 8u << 20;  // reserve: 80 MiB
    SetUpProcessHeap(kScriptBytes);

    // A block far above glibc's usual mmap threshold, as a script's text is.
    constexpr std::size_t kTextBytes = 48u << 20;
    const std::size_t mapped_before = mallinfo2().hblkhd;
    void* text = std::malloc(kTextBytes);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "the text got a mapping of its own";
    if (!HugePagesNeverAllowed()) {
        EXPECT_TRUE(AdvisedForHugePages(static_cast<char*>(text) + kHugePageBytes * 2));
    }
    std::free(text);

    // Released, it stays in the heap for the tree's blocks to reuse.
    EXPECT_GE(mallinfo2().arena, kTextBytes);
    void* again = std::malloc(kTextBytes);
    EXPECT_EQ(again, text) << "the released block was not reused in place";
    std::free(again);
}

#else

TEST(ProcessHeap, BigBlocksComeFromOneUntrimmedHeapAdvisedForHugePages) {
    GTEST_SKIP() << "malloc is not glibc's own in this build";
}

#endif

}  // namespace
