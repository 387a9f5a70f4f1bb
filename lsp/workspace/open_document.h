// open_document.h - one document the editor has open: its text as the
// editor sends it (UTF-8), its version, and the index of its lines that
// turns protocol positions (0-based line, UTF-16 column) into byte offsets.
//
// Contract:
// - Lines end at LF; a CR before it belongs to the line's end. Positions
//   beyond the text are clamped: a line past the last gives the text's end,
//   a column past the line's end that end (before a CR LF). A column inside a
//   surrogate pair or a UTF-8 sequence counts as that character's start. A
//   range whose end comes before its start is taken the other way round.
// - Invalid UTF-8 counts one unit a byte; a four-byte sequence two units.
// - Apply() applies the changes of one notification in order, each on the
//   text the previous one left. The line index is not rebuilt per change:
//   the lines before a change stay indexed, those after it are indexed again
//   only as far as a later change needs them, and once at the end.
// - Memory follows the text: after an edit the text and the index give back
//   storage beyond twice what they hold (workspace_limits::kSpareTextBytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextPoint {
    uint32_t line = 0;
    uint32_t column = 0;  // UTF-16 units

    bool operator==(const TextPoint&) const = default;
};

struct TextChange {
    bool whole = false;  // no range: the text is replaced whole
    TextPoint start;
    TextPoint end;
    std::string text;
};

class OpenDocument {
public:
    OpenDocument(std::string text, int64_t version);

    const std::string& Text() const { return text_; }
    int64_t Version() const { return version_; }
    void SetVersion(int64_t version) { version_ = version; }

    void Apply(std::vector<TextChange>& changes);

    // The byte offset of a point, clamped as the contract says.
    std::size_t OffsetOf(TextPoint point);
    TextPoint PointOf(std::size_t offset);
    uint32_t LineCount();
    // What the document holds in memory, its text and index.
    std::size_t Footprint() const;

private:
    // Indexes lines until `line` is known or the text ends.
    void IndexTo(uint32_t line);
    void IndexAll() { IndexTo(UINT32_MAX); }
    std::size_t LineEnd(uint32_t line);
    void Replace(std::size_t begin, std::size_t end, const std::string& text);

    std::string text_;
    int64_t version_ = 0;
    // Starts of lines 0 .. size-1, every one valid; more follow unindexed
    // until `complete_`.
    std::vector<std::size_t> starts_{0};
    bool complete_ = false;
};
