// whole_file.cpp - a benchmark input read whole.
#include "bench/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench_io {

// Takes the size from fstat, then reads once; `size` is set only on success, `why` only on
// failure.
char* ReadWholeFile(const char* path, std::size_t* size, std::string* why) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *why = std::strerror(errno);
        return nullptr;
    }
    struct stat info;
    // Asks the open stream, not the path, so the size belongs to the file being read.
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = "not a regular file";
        std::fclose(f);
        return nullptr;
    }
    const auto length = std::size_t(info.st_size);
    // An empty file still asks for 1 byte, so null here means failure.
    char* bytes = static_cast<char*>(std::malloc(length + 1));
    if (!bytes) {
        *why = "out of memory";
        std::fclose(f);
        return nullptr;
    }
    const std::size_t got = std::fread(bytes, 1, length, f);
    std::fclose(f);
    // Catches a file that shrank after fstat; one that grew passes, cut to `length`.
    if (got != length) {
        *why = "short read";
        std::free(bytes);
        return nullptr;
    }
    bytes[got] = '\0';
    *size = got;
    return bytes;
}

}  // namespace bench_io
