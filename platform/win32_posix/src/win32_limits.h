// win32_limits.h - the POSIX Win32 subset's own limits, each with its reason.
// Constants only: nothing here allocates, reads or decides. The limits the
// Win32 API itself fixes (MAX_PATH) stay in <windows.h>.
#pragma once

#include <cstddef>

namespace win32_posix {

// Largest registry file read; a bigger one counts as unreadable. A registry
// file holds a few keys written by hand or by a test: this is far above any
// of them and keeps a wrong file (a disk image, a log) from being read whole.
constexpr std::size_t kMaxRegistryFileSize = std::size_t(16) << 20;

// Longest answer line read from a terminal for a message box, NUL included:
// a button name or number is a few characters; a longer line is read in
// pieces, each taken as an answer.
constexpr int kAnswerLineSize = 64;

// Longest line read from user-dirs.dirs, NUL included: a variable name and a
// quoted path, well under this.
constexpr int kUserDirsLineSize = 4096;

// Longest module name GetModuleHandleA and LoadLibraryA compare, ".dll" and
// the NUL included: longer than every module the subset knows, so a longer
// name is simply not found.
constexpr std::size_t kModuleNameSize = 32;

}  // namespace win32_posix
