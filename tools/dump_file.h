// dump_file.h - reads the binary dump that `cblparse --read-binary` was given,
// never more than kMaxDumpBytes of it.
//
// Contract:
// - ReadDumpFile opens `path` as named and gives its bytes in one C-heap
//   block, owned by the result.
// - A regular file larger than kMaxDumpBytes is refused from its size without
//   a byte read; from anything else (a pipe, a FIFO, a device) at most
//   kMaxDumpBytes + 1 bytes are read, so an endless stream ends the read too.
// - Never throws; `status` tells a file that cannot be read (with the
//   system's reason) from one that is too big.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

struct DumpFile {
    enum class Status { kRead, kUnreadable, kTooBig };
    Status status = Status::kUnreadable;
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes{nullptr, &std::free};
    std::size_t size = 0;
    std::string reason;  // kUnreadable: why
};

DumpFile ReadDumpFile(const std::string& path);
