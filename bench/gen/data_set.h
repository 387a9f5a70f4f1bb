// data_set.h - the files the benchmarks read, by name, and their generation.
//
// Contract:
// - Every input lives in one data folder: script_<N>mb.ini (UTF-8),
//   script_<N>mb_utf16.ini (UTF-16LE with a byte-order mark, only for sizes
//   up to kLargestUtf16Mb), the same content for other parsers as
//   script_<N>mb.json and script_<N>mb.cfg (libconfig; see MakeScriptSet),
//   script_<N>mb.counts ("KEYWORDS VALUES" and a line break: what each of the
//   three holds), includes_<I>x<C>/ (see WriteIncludeTree) and the lookup
//   scripts names_*_<N>.ini (see NamesPath).
// - EnsureDataSet writes whatever is missing or was written by another
//   version of the generator (a stamp file records the version and seed), so
//   repeated runs reuse the files. Sizes are MiB.
#pragma once

#include <string>
#include <vector>

namespace bench_gen {

// The UTF-16 variant doubles the file; beyond this size it only costs disk.
constexpr int kLargestUtf16Mb = 16;

struct IncludeShape {
    int includes;
    int constants;
};

// The include shapes the suite measures: 1 000 includes x 1 000 constants and
// two with a quarter of either side, so that a cost growing with the product
// shows against one growing with either side alone.
const std::vector<IncludeShape>& IncludeShapes();

std::string ScriptPath(const std::string& dir, int megabytes, bool utf16);
// script_<N>mb`extension` beside the script: ".json", ".cfg" or ".counts".
std::string PeerPath(const std::string& dir, int megabytes, const char* extension);
std::string IncludeMainPath(const std::string& dir, const IncludeShape& shape);

// The name counts of the lookup scripts: names_constants_<N>.ini and
// names_keywords_<N>.ini (see MakeNamesScript).
const std::vector<int>& NameCounts();
std::string NamesPath(const std::string& dir, bool keywords, int names);

// False (with `why`) when a file cannot be written.
bool EnsureDataSet(const std::string& dir, const std::vector<int>& sizes_mb, std::string* why);

}  // namespace bench_gen
