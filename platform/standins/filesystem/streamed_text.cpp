// streamed_text.cpp - reading a text in pieces and decoding each as it comes.
#include "platform/standins/filesystem/streamed_text.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/standins/filesystem/decode.h"
#include "platform/standins/filesystem/filesystem_limits.h"
#include "support/heap.h"

namespace fs_src {

namespace {

// Reads the next piece, asking for one byte more than the text has left so
// that a stream longer than `size` shows. False when it failed, or when
// the stream turned out longer or shorter than `size`.
bool read_piece(ByteStream& stream, unsigned char* into, std::size_t want, std::size_t size,
                std::size_t* total, std::size_t* got, bool* end) {
    want = std::min(want, size - *total + 1);
    if (!stream.read(into, want, got) || *got > want) return false;
    *total += *got;
    *end = *got < want;
    return *total <= size && (!*end || *total == size);
}

}  // namespace

ReadResult read_streamed_text(ByteStream& stream, std::size_t size, std::size_t piece,
                              wchar16** text) {
    if (size > fs_limits::kMaxScriptBytes) return ReadResult::kTooLarge;
    piece = std::max<std::size_t>(piece, 1);
    const std::size_t capacity = std::max(piece, fs_decode::kLongestMark);
    const std::unique_ptr<unsigned char, void (*)(void*)> buffer(
        static_cast<unsigned char*>(heap_alloc(capacity)), heap_free);
    if (!buffer) return ReadResult::kFailed;

    std::size_t total = 0, got = 0;
    bool end = false;
    if (!read_piece(stream, buffer.get(), capacity, size, &total, &got, &end)) {
        return ReadResult::kFailed;
    }
    const fs_decode::Mark mark = fs_decode::read_mark(buffer.get(), got);
    const std::size_t room = fs_decode::most_units(mark.encoding, size - mark.length);
    // Sized for the most units the file can give: the part the text leaves
    // unused is never touched, so it costs no memory page.
    std::unique_ptr<wchar16[]> out(new (std::nothrow) wchar16[room + 1]);
    if (!out) return ReadResult::kFailed;
    fs_decode::StreamDecoder decoder(mark.encoding, out.get(), room);

    const unsigned char* p = buffer.get() + mark.length;
    std::size_t n = got - mark.length;
    while (decoder.feed(p, n, end)) {
        if (end) {
            *text = out.release();
            return ReadResult::kOk;
        }
        if (!read_piece(stream, buffer.get(), piece, size, &total, &got, &end)) break;
        p = buffer.get(), n = got;
    }
    return ReadResult::kFailed;
}

ReadResult decode_whole(ReadResult read, const FileBytes& bytes, wchar16** text) {
    if (read == ReadResult::kOk) *text = fs_decode::decode_script(bytes.data(), bytes.size());
    return read;
}

}  // namespace fs_src
