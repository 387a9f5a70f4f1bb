// gen_main.cpp - bench_gen: writes the benchmark inputs into a folder.
//
// Usage: bench_gen DIR [MB ...]   (sizes in MiB; 1 16 64 when none are given)
// Prints the path of every script it made sure of (and of the same content in
// JSON and libconfig, and its counts).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/gen/data_set.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_gen DIR [MB ...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long mb = std::strtol(argv[i], &end, 10);
        if (!end || *end || mb < 1 || mb > 200) {
            std::fprintf(stderr, "bench_gen: size '%s' is not 1..200 MiB\n", argv[i]);
            return 2;
        }
        sizes.push_back(int(mb));
    }
    if (sizes.empty()) sizes = {1, 16, 64};

    std::string why;
    if (!bench_gen::EnsureDataSet(dir, sizes, &why)) {
        std::fprintf(stderr, "bench_gen: %s\n", why.c_str());
        return 1;
    }
    for (int mb : sizes) {
        std::printf("%s\n", bench_gen::ScriptPath(dir, mb, false).c_str());
        if (mb <= bench_gen::kLargestUtf16Mb) {
            std::printf("%s\n", bench_gen::ScriptPath(dir, mb, true).c_str());
        }
        for (const char* extension : {".json", ".cfg", ".counts"}) {
            std::printf("%s\n", bench_gen::PeerPath(dir, mb, extension).c_str());
        }
    }
    for (const auto& shape : bench_gen::IncludeShapes()) {
        std::printf("%s\n", bench_gen::IncludeMainPath(dir, shape).c_str());
    }
    for (int names : bench_gen::NameCounts()) {
        for (bool keywords : {false, true}) {
            std::printf("%s\n", bench_gen::NamesPath(dir, keywords, names).c_str());
        }
    }
    return 0;
}
