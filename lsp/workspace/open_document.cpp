// open_document.cpp - a document's text, edits and line index.
#include "lsp/workspace/open_document.h"

#include <algorithm>
#include <cstring>

#include "lsp/workspace/workspace_limits.h"

namespace {

// The length of the valid UTF-8 sequence at `at` (1 when there is none) and
// the UTF-16 units it stands for.
std::size_t SequenceAt(std::string_view text, std::size_t at, uint32_t* units) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A lead byte of 0xE2 announces three bytes. A continuation byte with no lead (0x80 to 0xBF)
    // and bytes from 0xF8 up count as one, so a walk over the text moves on at every step.
    std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (n > 1) {
        // A sequence cut off by the text's end counts byte by byte, so a step never passes the
        // end.
        if (at + n > text.size()) {
            n = 1;
        } else {
            for (std::size_t i = 1; i < n; ++i) {
                if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                    n = 1;
                    break;
                }
            }
        }
    }
    *units = n == 4 ? 2 : 1;
    return n;
}

// `unit` is the size of one element and turns the byte allowance into a number of elements. The
// slack on top of twice the size keeps small edits from reallocating each time.
template <typename T>
void GiveBackSpare(T& storage, std::size_t unit) {
    const std::size_t spare = workspace_limits::kSpareTextBytes / unit;
    if (storage.capacity() > 2 * storage.size() + spare) storage.shrink_to_fit();
}

}  // namespace

OpenDocument::OpenDocument(std::string text, int64_t version)
    : text_(std::move(text)), version_(version) {
    IndexAll();
}

void OpenDocument::IndexTo(uint32_t line) {
    // The search goes on from the last known start, so lines already indexed are not scanned
    // again. `starts_` always holds at least the 0 of the first line, which makes back() valid.
    while (!complete_ && starts_.size() <= line) {
        const std::size_t from = starts_.back();
        // After a final LF the last start equals the text's size: "a\n" has the starts 0 and 2,
        // thus two lines, the second empty.
        const void* found = from < text_.size()
                                ? std::memchr(text_.data() + from, '\n', text_.size() - from)
                                : nullptr;
        if (!found) {
            complete_ = true;
            break;
        }
        starts_.push_back(std::size_t(static_cast<const char*>(found) - text_.data()) + 1);
    }
}

uint32_t OpenDocument::LineCount() {
    IndexAll();
    return uint32_t(starts_.size());
}

std::size_t OpenDocument::LineEnd(uint32_t line) {
    // `line` must already be indexed; the next line's start is needed to find this one's end. In
    // "ab\r\ncd" the next start is 4, so the end is 3, and the CR moves it to 2. A CR at the end
    // of the text with no LF stays part of the line.
    IndexTo(line + 1);
    std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
    if (end > starts_[line] && text_[end - 1] == '\r' && end < text_.size() && text_[end] == '\n') {
        --end;
    }
    return end;
}

std::size_t OpenDocument::OffsetOf(TextPoint point) {
    IndexTo(point.line);
    if (point.line >= starts_.size()) return text_.size();
    const std::size_t end = LineEnd(point.line);
    std::size_t at = starts_[point.line];
    uint32_t column = 0;
    while (at < end && column < point.column) {
        uint32_t units = 0;
        const std::size_t n = SequenceAt(text_, at, &units);
        // With one plain character and then a four-byte one, column 2 falls inside the pair: 1+2 >
        // 2, so the offset stays at 1.
        if (column + units > point.column) break;  // inside a pair: its start
        at += n;
        column += units;
    }
    return std::min(at, end);
}

TextPoint OpenDocument::PointOf(std::size_t offset) {
    IndexAll();
    offset = std::min(offset, text_.size());
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const uint32_t line = uint32_t(it - starts_.begin() - 1);
    uint32_t column = 0;
    for (std::size_t at = starts_[line]; at < offset;) {
        uint32_t units = 0;
        at += SequenceAt(text_, at, &units);
        if (at > offset) break;
        column += units;
    }
    return {line, column};
}

// Needs begin <= end <= the text's size, which Apply ensures through OffsetOf's clamping and its
// swap.
void OpenDocument::Replace(std::size_t begin, std::size_t end, const std::string& text) {
    text_.replace(begin, end - begin, text);
    // Lines that start at or before the change keep their starts; the rest
    // are indexed again when asked for.
    const auto keep = std::upper_bound(starts_.begin(), starts_.end(), begin);
    // A start equal to `begin` stays, since the LF that makes it lies before the change. The start
    // 0 always survives.
    starts_.erase(keep, starts_.end());
    complete_ = false;
}

void OpenDocument::Apply(std::vector<TextChange>& changes) {
    for (TextChange& change : changes) {
        if (change.whole) {
            // The swap uses up the caller's change: it is left holding the old text.
            text_.swap(change.text);
            starts_.assign(1, 0);
            complete_ = false;
            continue;
        }
        std::size_t begin = OffsetOf(change.start);
        std::size_t end = OffsetOf(change.end);
        if (begin > end) std::swap(begin, end);
        Replace(begin, end, change.text);
    }
    GiveBackSpare(text_, 1);
    // The index is completed before its spare storage is judged; a half-built one would be shrunk
    // and then grow again.
    IndexAll();
    GiveBackSpare(starts_, sizeof(std::size_t));
}

std::size_t OpenDocument::Footprint() const {
    return text_.capacity() + starts_.capacity() * sizeof(std::size_t);
}
