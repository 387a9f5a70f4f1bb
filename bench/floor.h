// floor.h - the least work any parser over UTF-16 text must do with a file:
// read it, decode it to UTF-16 and look at every code unit once.
//
// Contract:
// - ReadDecodeScan reads the whole file into one exact C-heap block, decodes
//   it (its mark read as the file-system library reads it: FF FE UTF-16LE,
//   FE FF UTF-16BE, otherwise UTF-8, an EF BB BF mark skipped) into one
//   block with the support library's decoder, then makes one pass over the
//   units that the compiler cannot drop, and frees both blocks.
// - It returns false when the file cannot be read. `units` and `lines` say
//   what the pass saw, so callers can check it against the parser.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench_floor {

struct Scan {
    std::size_t bytes = 0;  // file size
    std::size_t units = 0;  // UTF-16 code units decoded
    std::size_t lines = 0;  // LF units seen
    uint32_t digest = 0;    // folds every unit, so the pass cannot be skipped
};

bool ReadDecodeScan(const char* path, Scan* scan);

}  // namespace bench_floor
