// floor_main.cpp - bench_floor FILE: the floor as a whole process, so the
// benchmark script can time it beside the cblparse process.
#include <cstdio>

#include "bench/floor.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_floor FILE\n");
        return 2;
    }
    bench_floor::Scan scan;
    if (!bench_floor::ReadDecodeScan(argv[1], &scan)) {
        std::fprintf(stderr, "bench_floor: cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu bytes, %zu units, %zu lines, digest %08x\n", scan.bytes, scan.units,
                scan.lines, unsigned(scan.digest));
    return 0;
}
