// os_path.h - a narrow file name as the operating system's file calls take it.
//
// Narrow names in this library are the bytes the callers hand over: on
// Windows they are in the code page of the file calls (the ANSI code page,
// unless a process switched its file calls to the OEM one), on POSIX they are
// plain bytes. A std::filesystem::path made from a narrow string is not
// widened with that code page, so every disk query of this library takes its
// path from os_path instead: on Windows the name is widened with the file
// calls' code page, as the ...A calls and the C library's fopen widen it, so
// that all of them mean the same file; on POSIX the bytes pass unchanged.
//
// A name that cannot be converted (longer than the conversion call takes)
// gives an empty path, which names no file: the lookups then find nothing.
// Nothing here touches the disk or allocates beyond the returned path.
#pragma once

#include <bitset>
#include <filesystem>
#include <string_view>

namespace fs_os {

std::filesystem::path os_path(std::string_view narrow);

// The bytes that open a two-byte character in the file calls' code page
// (cp932, 936, 949 and 950 have them, and their second byte may be 0x5C, the
// '\' of a path), asked of the system on every call since a process may
// switch its file calls' code page. None on POSIX, where names are bytes.
std::bitset<256> lead_bytes();

}  // namespace fs_os
