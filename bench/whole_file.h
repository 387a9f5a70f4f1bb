// whole_file.h - a benchmark input read whole, the one way every timed
// program of the bench reads its file, so their reads cost alike.
//
// Contract:
// - ReadWholeFile gives the regular file `path` in one malloc block of its
//   size + 1 (a NUL after the bytes), freed by the caller with free(), and
//   sets *size. Null, with `why`, when the file cannot be opened, is no
//   regular file, is cut short while read, or memory runs out.
#pragma once

#include <cstddef>
#include <string>

namespace bench_io {

char* ReadWholeFile(const char* path, std::size_t* size, std::string* why);

}  // namespace bench_io
