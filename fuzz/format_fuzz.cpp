// Fuzzes the layout of scripts (FormatScript, cblparse/format.h) as
// `cblparse --format` runs it.
//
// Input: the bytes of a script file, its mark telling the encoding
// (tools/script_encoding.h); the indentation is the input's length modulo
// kMaxFormatIndent + 1.
//
// Properties: no crash, leak, hang or out-of-bounds read; bytes that decode
// encode back to themselves; a refusal names a place inside the text, with
// its line and column; a layout keeps the tokens and comments in order, has
// one form of line break, and lays out to itself again
// (tests/syntax/format_check.h); the text with its blanks redrawn lays out
// the same; and where the script parses, its layout parses to the same
// binary dump.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cblparse/cblparse.h"
#include "cblparse/format.h"
#include "fuzz/fuzz_scripts.h"
#include "fuzz/quiet_log.h"
#include "platform/standins/filesystem/memory_source.h"
#include "tests/common/binary_form.h"
#include "tests/syntax/format_check.h"
#include "tools/script_encoding.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "format_fuzz: %s\n", what.c_str());
    std::abort();
}

// The dump of the tree the file parses to; nothing when it does not parse.
std::optional<std::vector<unsigned char>> Dump(std::string_view bytes) {
    static int varlist;
    fs_mem::clear();
    fs_mem::add_file("main.ini", bytes.data(), bytes.size());
    const CBLPARSE_CALLBACKS callbacks = fuzz_scripts::kFuzzCallbacks;
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    CBLPARSE_KEYWORD* tree = ParseScriptFileWith("main.ini", false, &varlist, callbacks, &outcome);
    fs_mem::clear();
    if (outcome != CBLPARSE_OUTCOME::PARSED) {
        delete tree;
        return std::nullopt;
    }
    std::vector<unsigned char> dump = TreeBytes(tree);
    delete tree;
    return dump;
}

void CheckRefusal(const CBLPARSE_TEXT& text, const CBLPARSE_FORMAT_RESULT& result) {
    if (!result.text.empty() || result.message.empty()) Fail("a refusal without its reason");
    if (result.offset >= text.size()) Fail("a refusal past the text's end");
    uint32_t line = 0, column = 0;
    for (uint32_t i = 0; i < result.offset; ++i) {
        ++column;
        if (text[i] == '\n') {
            ++line;
            column = 0;
        }
    }
    if (result.position.line != line || result.position.column != column) {
        Fail("a refusal's line and column are not its offset's");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ScriptText script = DecodeScript(bytes);
    if (!script.ok) return 0;
    if (EncodeScript(script.text, script.encoding) != bytes)
        Fail("decoded bytes come back otherwise");

    CBLPARSE_FORMAT_OPTIONS options;
    options.indent = uint32_t(size % (kMaxFormatIndent + 1));
    const CBLPARSE_FORMAT_RESULT laid = FormatScript(script.text, options);
    if (!laid.ok) {
        CheckRefusal(script.text, laid);
        return 0;
    }
    const std::string problem = format_check::CheckLayout(script.text, laid.text, options);
    if (!problem.empty()) Fail(problem);
    for (uint64_t seed = 1; seed <= 2; ++seed) {
        const auto reblanked =
            format_check::Reblank(script.text, seed * 0x9E3779B97F4A7C15ull ^ size);
        if (!reblanked) continue;
        const CBLPARSE_FORMAT_RESULT again = FormatScript(*reblanked, options);
        if (!again.ok || again.text != laid.text) Fail("other blanks, another layout");
    }

    const std::string laid_bytes = EncodeScript(laid.text, script.encoding);
    const auto before = Dump(bytes);
    if (!before) return 0;
    const auto after = Dump(laid_bytes);
    if (!after) Fail("the layout does not parse");
    if (*after != *before) Fail("the layout dumps another tree");
    return 0;
}
