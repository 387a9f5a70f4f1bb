// protocol_limits.h - every bound of the language server's protocol layer,
// each with its reason.
#pragma once

#include <cstddef>

namespace protocol_limits {

// Largest message body (Content-Length) the server reads. A message carries at
// most one document's whole text; the biggest script the game is known to use
// is 64 MiB, and JSON escapes may double it. A larger body is never stored: it
// is read over by its declared length, with a line on standard error.
constexpr std::size_t kMaxContentLength = std::size_t(128) << 20;

// Longest header line ("Content-Length: 123", "Content-Type: ..."). Real
// headers are a few dozen bytes; a longer line is no header and is refused.
constexpr std::size_t kMaxHeaderLineLength = 1024;

// Most header lines before the blank line that ends them; the protocol knows
// two. More means the stream is not framed messages.
constexpr std::size_t kMaxHeaderLines = 32;

// Bytes asked of the input at once, and read bytes the frame reader keeps
// before it drops those already handed out.
constexpr std::size_t kReadChunk = std::size_t(64) << 10;

// Most bytes of a method name or other client text repeated in an error
// answer or a line on standard error: a hostile 100 MB name costs no more
// than its own message.
constexpr std::size_t kMaxEchoedText = 200;

}  // namespace protocol_limits
