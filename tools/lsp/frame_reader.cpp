// frame_reader.cpp - Content-Length framing, read side.
#include "tools/lsp/frame_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "tools/lsp/lsp_limits.h"

namespace {

// Only `a` is lowered, so `b` must be given in lower case.
bool EqualsNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// A decimal length, digits only; false for anything else or a value above
// what a size holds.
bool ReadLength(const std::string& text, std::uint64_t* out) {
    // Nineteen digits at most: the largest such number is below 2^64, so the sum in the loop
    // cannot overflow. Leading zeros count towards the limit.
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

// Appends one read from the source to the buffer; false at the end of the stream. The buffer is
// emptied first only when all of it was handed out, so unread bytes are never lost.
bool FrameReader::Fill() {
    if (at_ > 0 && at_ == buffer_.size()) {
        buffer_.clear();
        at_ = 0;
    }
    char chunk[4096];
    const std::size_t n = source_(chunk, sizeof chunk);
    if (n == 0) return false;
    buffer_.append(chunk, n);
    return true;
}

// Takes bytes from the buffer and refills it as needed, so a line may span several reads. A bare
// LF ends a line as well as CR LF. At the end of the stream a line without its LF is not reported
// as a line.
bool FrameReader::ReadLine(std::string* line, bool* too_long) {
    line->clear();
    *too_long = false;
    for (;;) {
        while (at_ < buffer_.size()) {
            const char c = buffer_[at_++];
            if (c == '\n') {
                if (!line->empty() && line->back() == '\r') line->pop_back();
                return true;
            }
            // Allows one byte over the limit, so that the CR after a line of exactly 1024
            // characters still fits and is then removed. Later bytes are dropped but still
            // consumed up to the LF.
            if (line->size() <= lsp_limits::kMaxHeaderLineLength) {
                line->push_back(c);
            } else {
                *too_long = true;
            }
        }
        if (!Fill()) return false;
    }
}

bool FrameReader::Resynchronise() {
    static const char kHeader[] = "content-length:";
    constexpr std::size_t kLength = sizeof kHeader - 1;
    for (;;) {
        // Tries each position, not just line starts, because the bytes being skipped need not end
        // in a line break.
        for (std::size_t i = at_; i + kLength <= buffer_.size(); ++i) {
            std::size_t n = 0;
            while (n < kLength &&
                   std::tolower(static_cast<unsigned char>(buffer_[i + n])) == kHeader[n]) {
                ++n;
            }
            if (n == kLength) {
                at_ = i;
                return true;
            }
        }
        // Keep what could be the start of a header cut by the read.
        if (buffer_.size() - at_ >= kLength) at_ = buffer_.size() - (kLength - 1);
        // At most 14 bytes, one less than the header name with its colon, are carried over to the
        // next read, so skipping a long body does not make the buffer grow.
        buffer_.erase(0, at_);
        at_ = 0;
        char chunk[4096];
        const std::size_t got = source_(chunk, sizeof chunk);
        if (got == 0) return false;
        buffer_.append(chunk, got);
    }
}

// Reads one header block and its body. `body` is filled only for kMessage. After a bad or oversize
// header the skipping is left to the next call, so the problem is returned without waiting for
// more input.
FrameResult FrameReader::Next(std::string* body, std::string* problem) {
    body->clear();
    problem->clear();
    if (resync_) {
        resync_ = false;
        if (!Resynchronise()) return FrameResult::kEnd;
    }
    bool have_length = false;
    // Once set it stays set: the rest of the block is still read up to its blank line, and a valid
    // length in it does not save the message.
    bool bad = false;
    std::uint64_t length = 0;
    std::size_t lines = 0;
    std::string line;
    for (;;) {
        bool too_long = false;
        if (!ReadLine(&line, &too_long)) return FrameResult::kEnd;
        if (line.empty() && !too_long) {
            // A blank line before any header is stray: read on.
            if (lines == 0) continue;
            break;
        }
        if (++lines > lsp_limits::kMaxHeaderLines) {
            bad = true;
            *problem = "too many header lines";
            continue;
        }
        // The second test catches a line of 1025 characters ended by a bare LF, which ReadLine
        // stores whole without setting `too_long`.
        if (too_long || line.size() > lsp_limits::kMaxHeaderLineLength) {
            bad = true;
            *problem = "header line too long";
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            bad = true;
            *problem = "header line without ':'";
            continue;
        }
        const std::string name = Trim(line.substr(0, colon));
        // Other headers are ignored, but they have already been counted and must have had a colon.
        if (!EqualsNoCase(name, "content-length")) continue;
        if (!ReadLength(Trim(line.substr(colon + 1)), &length)) {
            bad = true;
            *problem = "Content-Length is not a number";
            continue;
        }
        have_length = true;
    }
    if (bad || !have_length) {
        if (!bad) *problem = "no Content-Length header";
        // What follows a broken header is no message: read on to the next
        // header that can start one.
        resync_ = true;
        return FrameResult::kBadHeader;
    }
    // Must come before the body is read: it bounds how far the buffer can grow and keeps the later
    // casts to size_t in range.
    if (length > lsp_limits::kMaxContentLength) {
        *problem = "Content-Length " + std::to_string(length) + " exceeds the limit of " +
                   std::to_string(lsp_limits::kMaxContentLength) + " bytes; the message is skipped";
        // Its body is never read in: the next header starts the next message.
        resync_ = true;
        return FrameResult::kOversize;
    }
    // Compares unread bytes only, which stays right when Fill resets the buffer. A length of 0
    // skips the loop and gives an empty message.
    while (buffer_.size() - at_ < length) {
        if (!Fill()) return FrameResult::kEnd;
    }
    body->assign(buffer_, at_, std::size_t(length));
    // Bytes past the body already belong to the next message and stay in the buffer.
    at_ += std::size_t(length);
    // Keep the buffer from holding every message read so far.
    if (at_ > lsp_limits::kReadBufferSlack) {
        // Moves the unread rest to the front. Doing so only past the slack avoids shifting the
        // buffer after each small message.
        buffer_.erase(0, at_);
        at_ = 0;
    }
    return FrameResult::kMessage;
}
