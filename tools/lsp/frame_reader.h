// frame_reader.h - reads Content-Length framed messages (the base protocol of
// the Language Server Protocol) from a byte stream.
//
// Contract:
// - Next() reads header lines up to the blank line, then exactly
//   Content-Length bytes of body, and hands back the body. Header names are
//   compared without regard to case; headers other than Content-Length are
//   read over.
// - A header block without a valid Content-Length, or with a line too long,
//   too many lines, is kBadHeader: its bytes are dropped, and the next call
//   first reads over everything up to the next "Content-Length:" (the
//   stream resynchronises at the next header).
// - A Content-Length above lsp_limits::kMaxContentLength is kOversize: its body
//   is never stored; the reader resynchronises at the next header as for a
//   bad one, so a hostile length costs nothing.
// - kEnd when the stream ends (inside a message too: a cut message is dropped).
// - The reader owns nothing but its buffer; the source function is borrowed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

enum class FrameResult { kMessage, kBadHeader, kOversize, kEnd };

class FrameReader {
public:
    // Reads up to `room` bytes into `out`; 0 only at the end of the stream.
    using Source = std::function<std::size_t(char* out, std::size_t room)>;

    explicit FrameReader(Source source) : source_(std::move(source)) {}

    // The next message's body into `body`; `problem` says what was wrong with
    // a bad or oversize one.
    FrameResult Next(std::string* body, std::string* problem);

private:
    bool Fill();
    // Drops the bytes before the next "Content-Length:"; false at the end.
    bool Resynchronise();
    // One header line without its CR LF; false at the end of the stream.
    // `too_long` when the line passed kMaxHeaderLineLength (the rest of it is
    // read over).
    bool ReadLine(std::string* line, bool* too_long);

    Source source_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool resync_ = false;
};
