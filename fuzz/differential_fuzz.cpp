// Fuzzes the syntax layer against the game's parse: what AnalyzeScript and
// MeaningOf make of a script against what ParseScriptFileWith makes of it
// (tests/common/differential_check.h).
//
// Input: the text of "main.ini", then any number of further files, each
// introduced by a line "@@@ NAME" (fuzz/fuzz_scripts.h), all in the file
// system's in-memory set. The first byte's low bit gives variables (the
// shared fuzz callbacks), its next bit the debug flag.
//
// Properties: no crash, leak, hang or out-of-bounds read; where the game
// parses the script, the meaning's calls are its tree, its constants the
// game's, no taken ERROR is reported and the taken includes are the files
// entered; where the game stops, the analysis's reports up to its first taken
// ERROR are the game's, with the same file, line and message.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_scripts.h"
#include "fuzz/quiet_log.h"
#include "platform/standins/filesystem/memory_source.h"
#include "tests/common/differential_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fs_mem::clear();
    fuzz_scripts::AddScriptFiles(std::string_view(reinterpret_cast<const char*>(data), size));
    const fuzz_scripts::ParseSettings s = fuzz_scripts::SettingsOf(data, size);
    const differential::Verdict verdict =
        differential::Check("main.ini", s.debug, s.varlist, s.callbacks);
    fs_mem::clear();
    if (!verdict.disagreement.empty()) {
        std::fprintf(stderr, "differential: %s", verdict.disagreement.c_str());
        std::abort();
    }
    return 0;
}
