// memory_zip_bytes.h - an archive held in memory, for the zip reader's
// tests and fuzz target. Views the bytes it is given; does not own them.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/standins/filesystem/zip_archive.h"

namespace test_zip {

class MemoryZipBytes final : public fs_zip::ZipBytes {
public:
    MemoryZipBytes(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read_at(std::uint64_t offset, unsigned char* out, std::size_t count) const override {
        if (offset > size_ || count > size_ - offset) return false;
        if (count) std::memcpy(out, data_ + offset, count);
        return true;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
};

}  // namespace test_zip
