// Fuzzes the syntax trees over any text and any construct events.
//
// Input: the text, as UTF-16 units of two bytes each (little-endian, a last
// odd byte dropped), so that lone surrogates, U+FFFF and control characters
// come as often as script characters. The construct events come from a
// generator seeded by the input: opens of any kind and closes, at positions
// anywhere in the text and past it, in any order.
//
// The same bytes are then a script, "main.ini" in the file system's
// in-memory set (decoded as any script is), analysed by the observed parse,
// and its meaning read.
//
// Properties: no crash, leak, hang or out-of-bounds read; the tokens' texts
// joined give the text back unit for unit; every node lies on token
// boundaries, inside its parent, after its elder sibling, in pre-order
// (tests/syntax/syntax_check.h); every offset turns into a position and back
// within its line, and the node at it holds it. For the parse: every tree
// keeps the same promises, every report's place lies in its file's text and
// names a file entry or none, and every include site a node of its file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/quiet_log.h"
#include "platform/standins/filesystem/memory_source.h"
#include "syntax/tree_builder.h"
#include "tests/common/xorshift.h"
#include "tests/syntax/syntax_check.h"

namespace {

void CheckSite(const CBLPARSE_ANALYSIS& a, const CBLPARSE_INCLUDE_SITE& site) {
    if (site.file == kNoSyntaxIndex) return;
    if (site.file >= a.files.size()) std::abort();
    if (site.node >= a.files[site.file].tree.Nodes().size()) std::abort();
}

void CheckAnalysis(const uint8_t* data, size_t size) {
    fs_mem::clear();
    fs_mem::add_file("main.ini", data, size);
    const CBLPARSE_ANALYSIS a = AnalyzeScript("main.ini", {});
    for (const CBLPARSE_ANALYZED_FILE& f : a.files) {
        if (!syntax_check::CheckTree(f.tree).empty()) std::abort();
        if (syntax_check::JoinTokens(f.tree) != f.tree.Text()) std::abort();
        for (const CBLPARSE_INCLUDE_SITE& site : f.chain) CheckSite(a, site);
    }
    for (const CBLPARSE_DIAGNOSTIC& d : a.diagnostics) {
        if (d.file != kNoSyntaxIndex) {
            if (d.file >= a.files.size()) std::abort();
            if (d.begin > d.end || d.end > a.files[d.file].tree.Length()) std::abort();
        }
        for (const CBLPARSE_INCLUDE_SITE& site : d.chain) CheckSite(a, site);
    }
    (void)MeaningOf(a, {});
    fs_mem::clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckAnalysis(data, size);
    CBLPARSE_TEXT text;
    text.reserve(size / 2);
    uint64_t seed = 1469598103934665603ull;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text += wchar16(data[i] | (data[i + 1] << 8));
        seed = (seed ^ data[i] ^ (uint64_t(data[i + 1]) << 8)) * 1099511628211ull;
    }
    const uint32_t length = uint32_t(text.size());
    CBLPARSE_TREE_BUILDER builder("fuzz.ini", text.data(), length);
    // The events of one input are always the same.
    xorshift::Xorshift64 g(seed);
    const uint32_t events = g.Next(2 * length + 8);
    uint32_t pos = 0;
    for (uint32_t e = 0; e < events; ++e) {
        // Mostly forward, as a parse goes; now and then anywhere.
        pos = g.Next(8) == 0 ? g.Next(length + 4) : pos + g.Next(4);
        if (g.Next(2)) {
            builder.Open(CBLPARSE_NODE(g.Next(13)), CBLPARSE_TYPE(g.Next(5)), pos);
        } else {
            builder.Close(pos);
        }
    }
    const CBLPARSE_SYNTAX_TREE tree = builder.Finish();
    if (syntax_check::JoinTokens(tree) != text) std::abort();
    if (!syntax_check::CheckTree(tree).empty()) std::abort();
    for (uint32_t offset = 0; offset <= length; ++offset) {
        const CBLPARSE_TEXT_POSITION p = tree.PositionOf(offset);
        const uint32_t back = tree.OffsetOf(p);
        if (back > offset || back < tree.LineStart(p.line)) std::abort();
        const CBLPARSE_SYNTAX_NODE& node = tree.Node(tree.NodeAt(offset));
        if (tree.NodeAt(offset) != 0 && !(node.begin <= offset && offset < node.end)) std::abort();
    }
    // Valid UTF-8 whatever the units: no byte sequence decodes to U+FFFD
    // unless it is U+FFFD's own.
    const std::string utf8 = tree.Utf8(0, length);
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (b >= 0x80 && (b < 0xC2 || b > 0xF4)) std::abort();
        if (i + n > utf8.size()) std::abort();
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) std::abort();
        }
        if (n == 3 && b == 0xED && static_cast<unsigned char>(utf8[i + 1]) >= 0xA0) std::abort();
        i += n;
    }
    return 0;
}
