// script_gen.h - seeded, deterministic scripts for the parser benchmarks.
//
// Contract:
// - MakeScript gives the UTF-8 text (CR LF line ends, no byte-order mark) of a
//   script shaped like the game's data scripts: keyword declarations and a few
//   constants at the top, then entity blocks nested two to four levels deep
//   with every value type (ints, floats, strings with blanks and now and then
//   an escape or a non-ASCII letter, vec3, vec4), constants used by name and
//   comments every few statements. It stops after the first entity block that
//   reaches `target_bytes`, so the text is a little longer than asked.
// - The same target and seed give the same bytes on every platform: the
//   generator has its own random source and formats every number itself.
// - The script parses without a report (no variables are used).
// - MakeScriptSet draws the content once and writes it three ways: the script
//   exactly as MakeScript writes it, a JSON document and a libconfig file, so
//   other parsers can be timed on the same content. Each keyword call is one
//   node with its name, its values in order and its children in order:
//     JSON       [{"k":"transform","v":[[1.0, 2.0, 3.0], 1.5],"c":[...]}, ...]
//     libconfig  nodes = ( { k = "transform"; v = ([1.0, 2.0, 3.0], 1.5); c = (...); }, ... );
//   with "c" only for a call that has a block. Ints stay integers (libconfig's
//   beyond 32 bits carry an L), floats always have a '.' so they stay floats,
//   strings keep their text under each syntax's escapes, vectors are arrays of
//   floats, and a constant used by name is written as its value. Declarations
//   and constant definitions have no counterpart; JSON drops the comments,
//   libconfig keeps them. CR LF line ends and the script's indentation keep
//   the three sizes comparable.
// - ToUtf16LeWithBom gives the same text as UTF-16LE bytes after FF FE.
// - WriteIncludeTree writes `dir`/main.ini, which declares one keyword,
//   defines `constants` int constants and then includes `includes` small files
//   `dir`/inc/fNNNNN.ini, each calling the keyword with one constant by name.
//   Every include hands the whole constant list to the included file and back
//   (the model copies it back), and each call walks it to find its constant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench_gen {

// What a generated script holds, as the parser should see it.
struct ScriptCounts {
    std::size_t keywords = 0;  // keyword calls, at every level
    std::size_t values = 0;    // parameter values of those calls
};

constexpr uint64_t kDefaultSeed = 20240611;

std::string MakeScript(std::size_t target_bytes, uint64_t seed, ScriptCounts* counts = nullptr);

// The same content in the three syntaxes; `counts` holds for each of them.
struct ScriptSet {
    std::string script;
    std::string json;
    std::string config;  // libconfig
    ScriptCounts counts;
};

ScriptSet MakeScriptSet(std::size_t target_bytes, uint64_t seed);

std::string ToUtf16LeWithBom(const std::string& utf8);

// False (with `why`) when a file cannot be written.
bool WriteIncludeTree(const std::string& dir, int includes, int constants, std::string* why);

// The text of a script that defines `names` names and uses each once: int
// constants ("$cNNNNNNN(i, N)", then "k(cNNNNNNN)" for each) or declared
// keywords ("!kNNNNNNN(i)", then "kNNNNNNN(N)" for each). Its parse time shows
// whether a lookup's cost grows with the names defined.
enum class NameKind { kConstants, kKeywords };
std::string MakeNamesScript(NameKind kind, int names);

// Writes `bytes` to `path` whole; false (with `why`) on failure.
bool WriteFile(const std::string& path, const std::string& bytes, std::string* why);

}  // namespace bench_gen
