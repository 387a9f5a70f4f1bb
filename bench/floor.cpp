// floor.cpp - read, decode, one pass: the yardstick of the parser benchmarks.
#include "bench/floor.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/whole_file.h"
#include "platform/standins/filesystem/decode.h"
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
    const fs_decode::Mark mark = fs_decode::read_mark(bytes, size);
    const unsigned char* text = bytes + mark.length;
    const std::size_t length = size - mark.length;
    if (mark.encoding == fs_decode::Encoding::kUtf16Le ||
        mark.encoding == fs_decode::Encoding::kUtf16Be) {
        count = length / 2;
        units = static_cast<wchar16*>(std::malloc((count + 1) * sizeof(wchar16)));
        if (units && mark.encoding == fs_decode::Encoding::kUtf16Le) {
            std::memcpy(units, text, count * sizeof(wchar16));  // little-endian host
        } else if (units) {
            for (std::size_t i = 0; i < count; ++i) {
                units[i] = wchar16(text[2 * i] << 8 | text[2 * i + 1]);
            }
        }
    } else {
        // One unit per byte at most: decode in one pass into the upper bound.
        units = static_cast<wchar16*>(std::malloc((length + 1) * sizeof(wchar16)));
        if (units) {
            count = ansi_to_utf16(reinterpret_cast<const char*>(text), length, units, length);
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
