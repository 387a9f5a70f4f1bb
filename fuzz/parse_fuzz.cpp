// Fuzzes the whole parse of a script together with the files it may include.
//
// Input: the text of "main.ini", then any number of further files, each
// introduced by a line "@@@ NAME". The files live in the file system's
// in-memory set, so includes are fuzzed without touching the disk. Variables
// resolve through callbacks whose answers depend on the name.
//
// Properties: no crash, leak or hang; every tree the parser makes dumps, reads
// back and dumps to the same bytes; the parse gives the same tree (or none)
// with its texts held in pieces of 1 to 64 units (the input's second byte),
// so that piece ends fall anywhere in the language; and the same parse
// watched by a syntax sink keeps the sink's contract and tells what the
// game's parse did, up to its first error
// (tests/common/observed_agreement.h).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cblparse/cblparse.h"
#include "fuzz/fuzz_scripts.h"
#include "fuzz/quiet_log.h"
#include "parser/script_parser.h"
#include "platform/standins/filesystem/log_control.h"
#include "platform/standins/filesystem/memory_source.h"
#include "tests/common/binary_form.h"
#include "tests/common/observed_agreement.h"

namespace {

// The observed parse of `main.ini` against the game's.
void CheckObserved(const uint8_t* data, size_t size) {
    const fuzz_scripts::ParseSettings s = fuzz_scripts::SettingsOf(data, size);
    const observed_agreement::GameRun game =
        observed_agreement::PlayGame("main.ini", s.debug, s.varlist, s.callbacks);
    if (game.out_of_memory) return;
    const observed_agreement::ObservedRun observed =
        observed_agreement::PlayObserved("main.ini", s.debug, s.varlist, s.callbacks);
    const std::string disagreement = observed_agreement::Disagreement(game, observed);
    if (!disagreement.empty()) {
        std::fprintf(stderr, "%s\n%s", disagreement.c_str(), observed.reports.c_str());
        std::abort();
    }
}

// The dump of the tree `main.ini` parses to, after checking that it reads
// back; nothing when the parse gives no tree.
std::optional<std::vector<unsigned char>> ParseAndDump(const uint8_t* data, size_t size,
                                                       uint32_t piece_units) {
    const fuzz_scripts::ParseSettings s = fuzz_scripts::SettingsOf(data, size);
    CBLPARSE_PARSE_OPTIONS options;
    options.debug = s.debug;
    options.varlist = s.varlist;
    options.callbacks = s.callbacks;
    options.text_piece_units = piece_units;
    CBLPARSE_KEYWORD* tree = ParseScriptFileWithOptions("main.ini", options);
    if (!tree) return std::nullopt;
    const std::vector<unsigned char> bytes = TreeBytes(tree);
    BinaryReadResult back = ReadBinary(bytes.data(), bytes.size());
    if (!back.ok || !back.list || TreeBytes(back.list) != bytes) std::abort();
    delete back.list;
    delete tree;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fs_mem::clear();
    fuzz_scripts::AddScriptFiles(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto whole = ParseAndDump(data, size, 0);
    CheckObserved(data, size);
    const auto in_pieces = ParseAndDump(data, size, 1 + (size > 1 ? data[1] % 64 : 0));
    if (in_pieces != whole) std::abort();
    fs_mem::clear();
    return 0;
}
