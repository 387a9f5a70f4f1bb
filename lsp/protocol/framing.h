// framing.h - the base protocol of the Language Server Protocol: messages as
// header lines, a blank line and a body of Content-Length bytes, read from a
// byte stream and written to one.
//
// Contract of the reader:
// - Next() reads header lines up to the blank line that ends them, then
//   exactly Content-Length bytes of body, and hands back the body. Header
//   names are compared without regard to case; headers other than
//   Content-Length are read over; blank lines before a header are stray and
//   read over.
// - A valid message is never lost to junk around it. The rule: a body read
//   by its length is never searched for headers, and a header block that does
//   not parse (a line without ':', too long, too many lines, a length that is
//   no number, no Content-Length at all) is kBadHeader, after which the reader
//   looks for the next "Content-Length:" (any case) from the byte after the
//   one that block began with, inside its own lines too. So a stray byte or
//   line after a body, or a body longer than its header said, costs at most
//   a kBadHeader report: the next message's header is found where it is,
//   even glued to the junk ("xContent-Length: 2").
// - A Content-Length above the reader's bound is kOversize: its body is read
//   over by its declared length, never stored and never searched, so a body
//   holding the text "Content-Length:" does not start a message.
// - kEnd when the stream ends (inside a message too: a cut message is dropped).
// - The body is read straight into the caller's string: a large message is
//   held once. The reader owns nothing but its buffer; the source is borrowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lsp/protocol/protocol_limits.h"

enum class FrameResult { kMessage, kBadHeader, kOversize, kEnd };

class FrameReader {
public:
    // Reads up to `room` bytes into `out`; 0 only at the end of the stream.
    using Source = std::function<std::size_t(char* out, std::size_t room)>;

    explicit FrameReader(Source source,
                         std::size_t max_content_length = protocol_limits::kMaxContentLength)
        : source_(std::move(source)), max_content_length_(max_content_length) {}

    // The next message's body into `body`; `problem` says what was wrong with
    // a bad or oversize one.
    FrameResult Next(std::string* body, std::string* problem);

private:
    enum class Block { kMessage, kBad, kEnd };
    // Appends what the source has; false at the end of the stream.
    bool Fill();
    // Drops the bytes before the next "Content-Length:"; false at the end.
    bool Search();
    // Drops `skip_` bytes; false at the end.
    bool Skip();
    // Parses the header block at `at_`; on kMessage `length` is its length and
    // `at_` stands at the body.
    Block ReadHeader(std::uint64_t* length, std::string* problem);
    void Compact();

    Source source_;
    std::size_t max_content_length_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool searching_ = false;
    std::uint64_t skip_ = 0;
};

// The frame of one body: "Content-Length: N\r\n\r\n" and the body.
std::string FrameOf(std::string_view body);
