// Fuzzes the decoding of a script file read in pieces against the same bytes
// decoded whole.
//
// Input: one byte choosing the piece size (1 to 64), then the file's bytes.
//
// Properties: no crash, leak or read outside the input; the streamed text is
// the whole text, unit for unit, within the units the size allows; a stream
// one byte shorter or longer than its size gives no text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/standins/filesystem/decode.h"
#include "platform/standins/filesystem/streamed_text.h"
#include "tests/common/memory_byte_stream.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

// Reads `stream`, told it holds `size` bytes; the text, or null.
wchar16* Streamed(test_stream::MemoryByteStream stream, std::size_t size, std::size_t piece) {
    wchar16* text = nullptr;
    const fs_src::ReadResult result = fs_src::read_streamed_text(stream, size, piece, &text);
    Check((result == fs_src::ReadResult::kOk) == (text != nullptr));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    const unsigned char* bytes = data + 1;
    const std::size_t n = size - 1;

    wchar16* whole = fs_decode::decode_script(bytes, n);
    wchar16* streamed = Streamed(test_stream::MemoryByteStream(bytes, n), n, piece);
    Check(whole && streamed);
    const std::size_t units = wstr_len(whole);
    const fs_decode::Mark mark = fs_decode::read_mark(bytes, n);
    Check(units <= fs_decode::most_units(mark.encoding, n - mark.length));
    Check(std::memcmp(whole, streamed, (units + 1) * sizeof(wchar16)) == 0);
    delete[] whole;
    delete[] streamed;

    if (n) {
        Check(!Streamed(test_stream::MemoryByteStream(bytes, n - 1), n, piece));
        Check(!Streamed(test_stream::MemoryByteStream(bytes, n), n - 1, piece));
    }
    return 0;
}
