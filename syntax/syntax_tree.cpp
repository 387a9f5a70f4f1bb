// syntax_tree.cpp - positions, lookups and UTF-8 text of a syntax tree.
#include <algorithm>

#include "cblparse/syntax.h"
#include "support/unicode.h"

uint32_t CBLPARSE_SYNTAX_TREE::LineStart(uint32_t line) const {
    return line < line_starts_.size() ? line_starts_[line] : Length();
}

uint32_t CBLPARSE_SYNTAX_TREE::LineEnd(uint32_t line) const {
    if (line >= line_starts_.size()) return Length();
    if (line + 1 == line_starts_.size()) return Length();
    uint32_t end = line_starts_[line + 1] - 1;  // the LF
    if (end > line_starts_[line] && text_[end - 1] == '\r') --end;
    return end;
}

CBLPARSE_TEXT_POSITION CBLPARSE_SYNTAX_TREE::PositionOf(uint32_t offset) const {
    offset = std::min(offset, Length());
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const uint32_t line = uint32_t(after - line_starts_.begin() - 1);
    return {line, offset - line_starts_[line]};
}

uint32_t CBLPARSE_SYNTAX_TREE::OffsetOf(CBLPARSE_TEXT_POSITION position) const {
    if (position.line >= line_starts_.size()) return Length();
    const uint32_t start = line_starts_[position.line];
    const uint32_t end = LineEnd(position.line);
    return position.column >= end - start ? end : start + position.column;
}

uint32_t CBLPARSE_SYNTAX_TREE::TokenAt(uint32_t offset) const {
    if (offset >= Length()) return uint32_t(tokens_.size());
    // The last token that begins at or before the offset.
    const auto after =
        std::upper_bound(tokens_.begin(), tokens_.end(), offset,
                         [](uint32_t at, const CBLPARSE_SYNTAX_TOKEN& t) { return at < t.begin; });
    return uint32_t(after - tokens_.begin() - 1);
}

uint32_t CBLPARSE_SYNTAX_TREE::NodeAt(uint32_t offset) const {
    // In pre-order the begins never decrease: the last node beginning at or
    // before the offset lies inside the innermost node holding it, which is
    // then the first of its ancestors that reaches past the offset.
    const auto after =
        std::upper_bound(nodes_.begin(), nodes_.end(), offset,
                         [](uint32_t at, const CBLPARSE_SYNTAX_NODE& n) { return at < n.begin; });
    uint32_t node = after == nodes_.begin() ? 0 : uint32_t(after - nodes_.begin() - 1);
    while (node != 0 && !(nodes_[node].begin <= offset && offset < nodes_[node].end)) {
        node = nodes_[node].parent;
    }
    return node;
}

std::string CBLPARSE_SYNTAX_TREE::Utf8(uint32_t begin, uint32_t end) const {
    end = std::min(end, Length());
    std::string out;
    if (begin >= end) return out;
    out.reserve(end - begin);
    for (uint32_t i = begin; i < end; ++i) {
        char32_t cp = text_[i];
        if (cp < 0x80) {
            out += char(cp);
            continue;
        }
        if (is_high_surrogate(cp) && i + 1 < end && is_low_surrogate(text_[i + 1])) {
            cp = combine_surrogates(cp, text_[++i]);
        } else if (is_surrogate(cp)) {
            cp = kReplacementCharacter;
        }
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), encode_utf8(cp, bytes));
    }
    return out;
}
