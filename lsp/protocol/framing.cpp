// framing.cpp - Content-Length framing: the reader and the frame of a body.
#include "lsp/protocol/framing.h"

#include <algorithm>

namespace {

constexpr char kLengthHeader[] = "content-length:";
// The size leaves out the terminating NUL that sizeof counts, so it is 15, the bytes of
// "content-length:".
constexpr std::size_t kLengthHeaderSize = sizeof kLengthHeader - 1;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Folds just the first argument, so the second must already be in lower case.
bool EqualsNoCase(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != lower[i]) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal length, digits only; false for anything else or more digits than
// a 64-bit value is sure to hold.
bool ReadLength(std::string_view text, std::uint64_t* out) {
    // Nineteen digits give at most 9999999999999999999, which is below 2^64, so the sum below
    // cannot overflow. Leading zeros count towards the limit too.
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + std::uint64_t(c - '0');
    }
    *out = value;
    return true;
}

}  // namespace

// Grows the buffer, lets the source write into the new room, then cuts it back to what came. The
// growth may move the storage, so callers keep offsets across a call, not pointers or views.
bool FrameReader::Fill() {
    const std::size_t old = buffer_.size();
    buffer_.resize(old + protocol_limits::kReadChunk);
    const std::size_t n = source_(&buffer_[old], protocol_limits::kReadChunk);
    buffer_.resize(old + n);
    return n > 0;
}

void FrameReader::Compact() {
    if (at_ == 0) return;
    // Erasing moves the unread bytes to the front, so it waits until nothing is left to move or a
    // whole chunk has been consumed. A run of small messages then does not shift the buffer once
    // per message.
    if (at_ == buffer_.size() || at_ >= protocol_limits::kReadChunk) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
}

bool FrameReader::Skip() {
    for (;;) {
        // Buffered bytes go first, then new reads: with 100 to skip and 30 buffered, 30 are
        // dropped, Fill runs, and 70 remain. The minimum is taken in 64 bits because the declared
        // length may not fit a size_t.
        const std::size_t drop = std::size_t(std::min<std::uint64_t>(skip_, buffer_.size() - at_));
        at_ += drop;
        skip_ -= drop;
        Compact();
        if (skip_ == 0) return true;
        if (!Fill()) return false;
    }
}

bool FrameReader::Search() {
    for (;;) {
        for (std::size_t i = at_; i + kLengthHeaderSize <= buffer_.size(); ++i) {
            if (Lower(buffer_[i]) != 'c') continue;
            if (EqualsNoCase(std::string_view(buffer_).substr(i, kLengthHeaderSize),
                             kLengthHeader)) {
                at_ = i;
                // Cleared only on a hit, with at_ on the header's first letter so that ReadHeader
                // parses the whole line.
                searching_ = false;
                return true;
            }
        }
        // Keep what could be the start of a header cut by the read.
        if (buffer_.size() - at_ >= kLengthHeaderSize) {
            // Keeps the last 14 bytes, one short of a full header: with at_ at 0 and 100 bytes
            // scanned without a hit, at_ becomes 86. A header split between two reads is thus
            // still matched after Fill.
            at_ = buffer_.size() - (kLengthHeaderSize - 1);
        }
        buffer_.erase(0, at_);
        at_ = 0;
        if (!Fill()) return false;
    }
}

FrameReader::Block FrameReader::ReadHeader(std::uint64_t* length, std::string* problem) {
    // These are offsets because Fill may move the buffer. at_ itself stays put until the block is
    // accepted or refused.
    std::size_t block_start = at_;
    std::size_t line_start = at_;
    std::size_t lines = 0;
    bool have_length = false;
    auto bad = [&](const char* why) {
        *problem = why;
        // The search starts inside the refused block: a header glued to junk
        // before it is found there.
        at_ = block_start + 1;
        // Starting one byte further on also guarantees progress: from block_start itself, a block
        // opening with "Content-Length: x" would be found and refused again without end.
        searching_ = true;
        return Block::kBad;
    };
    for (;;) {
        const std::size_t newline = buffer_.find('\n', line_start);
        if (newline == std::string::npos) {
            // One more byte than a line may hold: its CR.
            if (buffer_.size() - line_start > protocol_limits::kMaxHeaderLineLength + 1) {
                return bad("header line too long");
            }
            if (!Fill()) return Block::kEnd;
            continue;
        }
        std::size_t end = newline;
        // The CR is optional, so a line ended by a bare LF is read the same way.
        if (end > line_start && buffer_[end - 1] == '\r') --end;
        const std::string_view line(buffer_.data() + line_start, end - line_start);
        line_start = newline + 1;
        if (line.size() > protocol_limits::kMaxHeaderLineLength) {
            return bad("header line too long");
        }
        if (line.empty()) {
            if (lines > 0) break;
            block_start = line_start;  // a stray blank line before a header
            continue;
        }
        if (++lines > protocol_limits::kMaxHeaderLines) return bad("too many header lines");
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return bad("header line without ':'");
        // Other headers still count towards the line limit. A repeated Content-Length overwrites
        // the value read before it, so the last one counts.
        if (!EqualsNoCase(Trim(line.substr(0, colon)), "content-length")) continue;
        if (!ReadLength(Trim(line.substr(colon + 1)), length)) {
            return bad("Content-Length is not a number");
        }
        have_length = true;
    }
    if (!have_length) return bad("no Content-Length header");
    at_ = line_start;
    return Block::kMessage;
}

FrameResult FrameReader::Next(std::string* body, std::string* problem) {
    body->clear();
    problem->clear();
    Compact();
    // Work left over from the previous call comes first: the rest of an oversize body, or the
    // search after a bad header. kOversize and kBadHeader therefore leave the reader usable, and
    // the caller just calls again.
    if (skip_ > 0 && !Skip()) return FrameResult::kEnd;
    if (searching_ && !Search()) return FrameResult::kEnd;
    std::uint64_t length = 0;
    switch (ReadHeader(&length, problem)) {
        case Block::kEnd:
            return FrameResult::kEnd;
        case Block::kBad:
            return FrameResult::kBadHeader;
        case Block::kMessage:
            break;
    }
    if (length > max_content_length_) {
        *problem = "Content-Length " + std::to_string(length) + " exceeds the limit of " +
                   std::to_string(max_content_length_) + " bytes; the message is skipped";
        // Nothing is dropped yet; the next call does it, so the problem is reported without
        // waiting for the body to arrive.
        skip_ = length;
        return FrameResult::kOversize;
    }
    // The bound checked above is a size_t, so this narrowing loses nothing.
    const std::size_t size = std::size_t(length);
    // With a length of 10 and 4 bytes buffered, 4 are copied here and 6 come from the source
    // below. Reading past the buffer keeps the byte order, because the loop runs only once the
    // buffer is used up.
    const std::size_t buffered = std::min(size, buffer_.size() - at_);
    body->assign(buffer_, at_, buffered);
    at_ += buffered;
    // The rest straight from the source into the body, grown as it arrives:
    // a length announced but never sent costs no more than what came.
    while (body->size() < size) {
        const std::size_t filled = body->size();
        // Each pass asks for as much as is already there, or one chunk if that is more, but not
        // beyond the announced size. The next message's bytes stay in the source.
        const std::size_t room =
            std::min(size - filled, std::max(filled, protocol_limits::kReadChunk));
        body->resize(filled + room);
        const std::size_t n = source_(&(*body)[filled], room);
        body->resize(filled + n);
        if (n == 0) {
            body->clear();
            return FrameResult::kEnd;
        }
    }
    return FrameResult::kMessage;
}

std::string FrameOf(std::string_view body) {
    // The length counts bytes, not characters, and must match the body exactly for the other side
    // to find the next header.
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame.append(body);
    return frame;
}
