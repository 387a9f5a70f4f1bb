// Fuzzes an open document's edits and positions over arbitrary text.
//
// Input: a text, a 0xFF byte, then edits of five bytes each (start line and
// column, end line and column, a length of inserted text taken from the
// text itself).
//
// Properties: no crash, leak, hang or out-of-bounds read; a position made
// from an offset turns back into an offset at or before it (the start of its
// character); after the edits the document's line index agrees with one made
// afresh from its text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/workspace/open_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\xFF');
    const std::string text(input.substr(0, cut));
    std::string_view edits = cut == std::string_view::npos ? "" : input.substr(cut + 1);
    OpenDocument doc(text, 1);
    const std::size_t step = text.size() > 4096 ? text.size() / 1024 : 1;
    for (std::size_t offset = 0; offset <= text.size(); offset += step) {
        const TextPoint p = doc.PointOf(offset);
        const std::size_t back = doc.OffsetOf(p);
        if (back > offset) std::abort();
        const TextPoint again = doc.PointOf(back);
        if (again.line != p.line || again.column > p.column) std::abort();
    }
    if (doc.OffsetOf({doc.LineCount() + 5, 0}) != text.size()) std::abort();
    std::vector<TextChange> changes;
    while (edits.size() >= 5) {
        TextChange c;
        c.start = {uint8_t(edits[0]) % 8u, uint8_t(edits[1]) % 40u};
        c.end = {uint8_t(edits[2]) % 8u, uint8_t(edits[3]) % 40u};
        c.text =
            std::string(text.substr(0, std::min<std::size_t>(uint8_t(edits[4]) % 16, text.size())));
        changes.push_back(std::move(c));
        edits.remove_prefix(5);
    }
    doc.Apply(changes);
    OpenDocument fresh(doc.Text(), 1);
    if (doc.LineCount() != fresh.LineCount()) std::abort();
    for (uint32_t line = 0; line <= fresh.LineCount(); ++line) {
        if (doc.OffsetOf({line, 3}) != fresh.OffsetOf({line, 3})) std::abort();
    }
    return 0;
}
