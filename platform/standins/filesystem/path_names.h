// path_names.h - the file-name rules of the source list.
//
// Names arrive with '\' and '/' mixed (the launcher appends "/Data" to a
// base directory that ends in '\'). Both count as separators everywhere;
// lookups work on normalised copies while the given strings are kept for
// tracing and for root_path. Comparison of a name with a source root is exact
// on POSIX and ignores ASCII case on Windows, like the file systems there.
#pragma once

#include <string>
#include <string_view>

namespace fs_names {

inline bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// '\' becomes '/', runs of separators become one (a leading "//" stays, for
// network names) and a trailing separator goes, unless it is all there is.
std::string normalise(std::string_view name);

// True for names that do not hang off the current directory: a leading
// separator or a drive ("C:").
bool is_absolute(std::string_view normalised);

// When `normalised` lies inside the source root `root` (both normalised),
// stores the part after the root and its separator in `inside`.
bool split_rooted(std::string_view normalised, std::string_view root, std::string_view* inside);

// Resolves "." and ".." in a relative normalised name. False when the name is
// empty, or climbs above its start (a source never hands out files outside
// its root).
bool clean_relative(std::string_view relative, std::string* out);

// The name as the disk wants it: on POSIX every '\' becomes '/'.
std::string disk_name(std::string_view name);

// ASCII lower case, for the case-blind names inside archives.
std::string lower_ascii(std::string_view name);

}  // namespace fs_names
