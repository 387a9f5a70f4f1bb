// reg_file.h - the registry text format (.reg files) read into memory.
//
// Contract:
// - The text starts with "Windows Registry Editor Version 5.00" or
//   "REGEDIT4" (after an optional UTF-8 or UTF-16LE byte-order mark; UTF-16LE
//   text is read as such); without it nothing is read.
// - "[KEY\PATH]" opens (or reopens) a key, "[-KEY\PATH]" deletes it with its
//   subkeys; "HKLM" and the other short root names are spelled out.
// - Values: "name"="text" (escapes \\ and \"), @= for the unnamed value,
//   dword:XXXXXXXX, hex:..., hex(N):... (lists may continue on the next line
//   after a trailing '\'), and "name"=- to delete. hex(2) and hex(7) data of a
//   version 5.00 file are UTF-16LE and are kept in the narrow code page, which
//   is what the A functions hand out. ';' starts a comment line.
// - A line that cannot be read is skipped and noted in `problems`.
// - Key paths and value names compare case-insensitively (ASCII).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win32_posix {

struct RegValue {
    std::string name;  // empty for the unnamed value
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;  // REG_SZ data ends with its NUL, as on Windows
};

struct RegKey {
    std::string path;  // e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\Maker\Product"
    std::vector<RegValue> values;
};

struct RegistryFile {
    std::vector<RegKey> keys;
    std::vector<std::string> problems;  // "line N: what"
};

RegistryFile parse_reg_text(std::string_view bytes);
// Reads and parses `path`; a missing file is an empty registry. False (and an
// empty registry) when it exists but cannot be read, or is larger than
// kMaxRegistryFileSize (win32_limits.h).
bool load_reg_file(const std::string& path, RegistryFile& out);

// The key of that full path, or null.
const RegKey* find_key(const RegistryFile& file, std::string_view path);
// The value of that name in `key`, or null.
const RegValue* find_value(const RegKey& key, std::string_view name);

}  // namespace win32_posix
