// file_bytes.h - the bytes of one file while it is decoded.
//
// Either a view of bytes that live elsewhere (the in-memory file set) or a
// block of the C heap that this holder frees. One owner, no copies.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "support/heap.h"

namespace fs_src {

enum class ReadResult {
    kOk,
    kMissing,   // no such file: the caller tries elsewhere or gives up quietly
    kTooLarge,  // over fs_limits::kMaxScriptBytes
    kFailed,    // exists but cannot be read (I/O error, no memory)
    kRefused,   // exists but is damaged or unsupported; the source logged why
};

class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { heap_free(owned_); }

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    void view(const unsigned char* data, std::size_t size) {
        reset();
        data_ = data;
        size_ = size;
    }
    // Takes a heap block holding `size` bytes (null only when size is 0).
    void adopt(unsigned char* block, std::size_t size) {
        reset();
        owned_ = block;
        data_ = block;
        size_ = size;
    }

private:
    void reset() {
        heap_free(owned_);
        owned_ = nullptr;
        data_ = nullptr;
        size_ = 0;
    }
    unsigned char* owned_ = nullptr;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Reads a whole disk file (a name the disk understands) into one exact block.
ReadResult read_disk_file(const std::string& path, FileBytes& out);
// True when `path` names an existing regular file.
bool is_disk_file(const std::string& path);
// Opens `path` for binary reading when it is a regular file, else null. It
// never waits: a FIFO or a device swapped in after a check is not read.
FILE* open_regular_file(const std::string& path);
// Why what stands at `path` can be neither a folder source nor an archive (a
// FIFO, a device, a socket, a symbolic link loop), or null when it is a
// folder, a regular file or nothing at all.
const char* unusable_disk_entry(const std::string& path);

}  // namespace fs_src
