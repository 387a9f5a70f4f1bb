// filesystem_limits.h - the file-system library's limits, each with its reason.
#pragma once

#include <cstddef>

namespace fs_limits {

// Largest file load_wide_string takes. Four times the biggest script the
// game is known to use (64 MiB), and small enough that the unit count and
// the parser's text + scratch copies stay well inside 32-bit sizes.
constexpr std::size_t kMaxScriptBytes = std::size_t(256) << 20;

}  // namespace fs_limits
