// filesystem_limits.h - the file-system library's limits, each with its
// reason. Constants only: nothing here allocates, reads or decides.
#pragma once

#include <cstddef>

namespace fs_limits {

// Largest file load_wide_string takes. Four times the biggest script the
// game is known to use (64 MiB), and small enough that the unit count and
// the parser's text + scratch copies stay well inside 32-bit sizes.
constexpr std::size_t kMaxScriptBytes = std::size_t(256) << 20;

// Longest text root_path hands back: a string record counts in 32 bits, and
// its block holds the text and one more unit for the NUL.
constexpr std::size_t kMaxRootPathLength = 0xFFFFFFFEu;

// Largest UTF-8 text converted by the Windows call, which takes the byte
// count as an int (above kMaxScriptBytes, so a script never meets it).
constexpr std::size_t kMaxWindowsConvertBytes = 0x7FFFFFFF;

// Longest narrow file name widened for the Windows file calls: the
// conversion call takes the byte count as an int. Far above any name the
// file system accepts, so a real name never meets it.
constexpr std::size_t kMaxWindowsPathConvertBytes = 0x7FFFFFFF;

}  // namespace fs_limits
