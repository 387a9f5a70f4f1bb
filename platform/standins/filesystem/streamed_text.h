// streamed_text.h - a script's text decoded piece by piece as its bytes are
// read, so that a file's bytes never sit in memory whole.
//
// Contract:
// - read_streamed_text reads a text of `size` bytes from a ByteStream into
//   one reused block of `piece` bytes (the first read takes at least
//   fs_decode::kLongestMark, to see the mark), decodes each piece as it comes
//   (decode.h), and gives the text in one `new (std::nothrow) wchar16[]`
//   block sized by fs_decode::most_units, which the caller frees with
//   delete[]. The units past the NUL are never written.
// - The stream must hold exactly `size` bytes: fewer or more (a file that
//   shrank or grew after its size was taken) or a read error give kFailed;
//   at most size + 1 bytes are read. A size over fs_limits::kMaxScriptBytes
//   gives kTooLarge before anything is read; no memory gives kFailed.
// - *text is set only with kOk.
// - decode_whole decodes a file read whole (the sources without a stream).
// - load_disk_text gives a disk file's text: streamed in pieces of
//   fs_limits::kDiskReadChunkBytes where narrow text may be decoded in pieces
//   (fs_decode::kNarrowTextInPieces), else read whole and decoded at once.
#pragma once

#include <cstddef>
#include <string>

#include "platform/standins/filesystem/file_bytes.h"
#include "support/wide_char.h"

namespace fs_src {

// The bytes of one file, front to back.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to `want` bytes into `into` and sets *got; fewer than asked
    // only at the stream's end. False on a read error.
    virtual bool read(unsigned char* into, std::size_t want, std::size_t* got) = 0;
};

ReadResult read_streamed_text(ByteStream& stream, std::size_t size, std::size_t piece,
                              wchar16** text);

// Reads and decodes the disk file `path` (a name the disk understands).
ReadResult load_disk_text(const std::string& path, wchar16** text);

// The text of a file read whole: `read` is how reading `bytes` went; with
// kOk *text is set to their decoding (null when memory ran out).
ReadResult decode_whole(ReadResult read, const FileBytes& bytes, wchar16** text);

}  // namespace fs_src
