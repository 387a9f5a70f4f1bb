// floor.cpp - read, decode, one pass: the yardstick of the parser benchmarks.
#include "bench/floor.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/whole_file.h"
#include "support/code_page.h"
#include "support/wide_char.h"

namespace bench_floor {

bool ReadDecodeScan(const char* path, Scan* scan) {
    std::size_t size = 0;
    std::string why;
    auto* bytes = reinterpret_cast<unsigned char*>(bench_io::ReadWholeFile(path, &size, &why));
    if (!bytes) return false;

    wchar16* units = nullptr;
    std::size_t count = 0;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        count = (size - 2) / 2;
        units = static_cast<wchar16*>(std::malloc((count + 1) * sizeof(wchar16)));
        if (units) std::memcpy(units, bytes + 2, count * sizeof(wchar16));  // little-endian host
    } else {
        std::size_t skip = 0;
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
        // One unit per byte at most: decode in one pass into the upper bound.
        units = static_cast<wchar16*>(std::malloc((size - skip + 1) * sizeof(wchar16)));
        if (units) {
            count = ansi_to_utf16(reinterpret_cast<const char*>(bytes + skip), size - skip, units,
                                  size - skip);
        }
    }
    std::free(bytes);
    if (!units) return false;

    std::size_t lines = 0;
    uint32_t digest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const wchar16 c = units[i];
        lines += c == '\n';
        digest += c;  // a sum, not a hash: the floor must stay a floor
    }
    std::free(units);

    scan->bytes = size;
    scan->units = count;
    scan->lines = lines;
    scan->digest = digest;
    return true;
}

}  // namespace bench_floor
