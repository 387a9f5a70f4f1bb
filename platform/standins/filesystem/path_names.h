// path_names.h - the file-name rules of the source list.
//
// Names arrive with '\' and '/' mixed (the launcher appends "/Data" to a
// base directory that ends in '\'). Both count as separators everywhere;
// lookups work on normalised copies while the given strings are kept for
// tracing and for root_path. Comparison of a name with a source root is exact
// on POSIX and ignores ASCII case on Windows, like the file systems there.
//
// In a double-byte code page (cp932 and its kin, on Windows) the byte after a
// lead byte belongs to its character: it is never a separator and never a
// letter to fold, even when it is 0x5C or A-Z ("\x95\x5C" is one kanji). The
// functions that read bytes as separators or letters take the lead bytes,
// by default those of the file calls' code page (fs_os::lead_bytes: none on
// POSIX).
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "platform/standins/filesystem/os_path.h"

namespace fs_names {

using LeadBytes = std::bitset<256>;

// A single byte as a separator; for a byte inside a name, mind the lead bytes.
inline bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// '\' becomes '/', runs of separators become one (a leading "//" stays, for
// network names) and a trailing separator goes, unless it is all there is.
std::string normalise(std::string_view name, const LeadBytes& lead = fs_os::lead_bytes());

// True when the last character of `name` is a separator (not the second byte
// of a double-byte character).
bool ends_in_separator(std::string_view name, const LeadBytes& lead = fs_os::lead_bytes());

// True for names that do not hang off the current directory: a leading
// separator or a drive ("C:").
bool is_absolute(std::string_view normalised);

// When `normalised` lies inside the source root `root` (both normalised),
// stores the part after the root and its separator in `inside`.
bool split_rooted(std::string_view normalised, std::string_view root, std::string_view* inside,
                  const LeadBytes& lead = fs_os::lead_bytes());

// Resolves "." and ".." in a relative normalised name. False when the name is
// empty, or climbs above its start (a source never hands out files outside
// its root).
bool clean_relative(std::string_view relative, std::string* out);

// The name as the disk wants it: on POSIX every '\' becomes '/'.
std::string disk_name(std::string_view name);

// ASCII lower case, for the case-blind names inside archives.
std::string lower_ascii(std::string_view name, const LeadBytes& lead = fs_os::lead_bytes());

}  // namespace fs_names
