// folder_check.cpp - IsFolder, through the ...A call on Windows: the standard
// library's path would widen a narrow name byte for code point there.
#include "tools/folder_check.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

bool IsFolder(const std::string& name) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    std::error_code ec;
    return std::filesystem::is_directory(name, ec);
#endif
}
