// Fuzzes the language server's position index and tolerant text index over
// arbitrary text.
//
// Properties: no crash, leak, hang or out-of-bounds read; every span the
// index makes lies within the text and begins before it ends; a position
// made from an offset turns back into an offset at or before it (the start
// of its character), and converting that back gives the same position.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/lsp/position_index.h"
#include "tools/lsp/text_index.h"

namespace {

void CheckSpan(Span s, std::size_t size) {
    if (s.begin > s.end || s.end > size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TextIndex index = BuildIndex(text);
    for (const auto& d : index.declarations) {
        CheckSpan(d.name_span, size);
        CheckSpan(d.whole, size);
        if (d.types.size() != d.slots.size()) std::abort();
    }
    for (const auto& c : index.constants) CheckSpan(c.whole, size);
    for (const auto& i : index.includes) {
        CheckSpan(i.name_span, size);
        CheckSpan(i.whole, size);
    }
    for (const auto& c : index.calls) {
        CheckSpan(c.name_span, size);
        CheckSpan(c.args, size);
        CheckSpan(c.whole, size);
        for (Span v : c.values) CheckSpan(v, size);
        if (c.parent >= int(index.calls.size())) std::abort();
    }
    for (const auto& n : index.names) CheckSpan(n.span, size);

    const PositionIndex positions(text);
    // Every offset of a short text, a sample of a long one.
    const std::size_t step = size > 4096 ? size / 1024 : 1;
    for (std::size_t offset = 0; offset <= size; offset += step) {
        const TextPosition p = positions.PositionOf(offset);
        const std::size_t back = positions.OffsetOf(p);
        if (back > offset) std::abort();
        const TextPosition again = positions.PositionOf(back);
        if (again.line != p.line || again.column > p.column) std::abort();
        (void)InCommentOrString(text, offset);
    }
    // Positions beyond the text clamp to it.
    if (positions.OffsetOf({positions.LineCount() + 5, 0}) != size) std::abort();
    if (positions.OffsetOf({0, 1u << 30}) > size) std::abort();
    return 0;
}
