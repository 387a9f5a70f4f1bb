// memory_byte_stream.h - a file's bytes held in memory as a byte stream, for
// the streamed reader's tests and fuzz target. Views the bytes it is given;
// does not own them. Reads like fread (short only at the end), and can be
// told to fail its n-th read (1 = the first).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/standins/filesystem/streamed_text.h"

namespace test_stream {

class MemoryByteStream final : public fs_src::ByteStream {
public:
    MemoryByteStream(const void* data, std::size_t size, std::size_t failing_read = 0)
        : data_(static_cast<const unsigned char*>(data)),
          size_(size),
          failing_read_(failing_read) {}

    bool read(unsigned char* into, std::size_t want, std::size_t* got) override {
        *got = 0;
        if (++reads_ == failing_read_) return false;
        *got = std::min(want, size_ - at_);
        if (*got) std::memcpy(into, data_ + at_, *got);
        at_ += *got;
        return true;
    }

    std::size_t reads() const { return reads_; }
    std::size_t bytes_read() const { return at_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t failing_read_;
    std::size_t reads_ = 0;
    std::size_t at_ = 0;
};

}  // namespace test_stream
