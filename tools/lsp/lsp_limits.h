// lsp_limits.h - every bound of the language server, each with its reason.
#pragma once

#include <cstddef>

namespace lsp_limits {

// Largest message body (Content-Length) the server reads. A message carries at
// most one document's whole text; the biggest script the game is known to use
// is 64 MiB, and JSON escapes may double it. A larger length is refused with a
// line on standard error and the stream read on to the next header, so a wrong
// or hostile length never makes the server allocate or wait for it.
constexpr std::size_t kMaxContentLength = std::size_t(128) << 20;

// Longest header line ("Content-Length: 123", "Content-Type: ..."). Real
// headers are a few dozen bytes; a longer line is no header and is refused.
constexpr std::size_t kMaxHeaderLineLength = 1024;

// Most header lines before the blank line that ends them; the protocol knows
// two. More means the stream is not framed messages.
constexpr std::size_t kMaxHeaderLines = 32;

// Read bytes the frame reader keeps before it drops those already handed out.
constexpr std::size_t kReadBufferSlack = std::size_t(64) << 10;

// Most documents held open at once: each holds its text and index.
constexpr std::size_t kMaxOpenDocuments = 4096;

// Most files an analysis reads from disk while it follows includes: a bound
// on the work of one change, whatever the include graph.
constexpr std::size_t kMaxFilesPerAnalysis = 4096;

// Deepest include chain the index follows (the parser stops at 64 too).
constexpr int kMaxIndexIncludeDepth = 64;

// Deepest block nesting the index tracks; deeper '{' are counted flat (the
// parser refuses more than 256 anyway).
constexpr int kMaxIndexBlockDepth = 256;

}  // namespace lsp_limits
