// current_directory.cpp - the current directory and directory creation.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/win32_posix/src/error_codes.h"
#include "platform/win32_posix/src/win32_posix.h"

// Answers two Win32 directory calls with getcwd and mkdir; when one fails, its errno becomes the
// last error and the result is zero.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        SetLastError(win32_posix::error_from_errno(errno));
        return 0;
    }
    const std::size_t length = std::strlen(cwd);
    // The size asked for counts the terminator, the size returned on success does not: "/tmp"
    // needs 5, and a successful copy returns 4.
    if (length + 1 > size || !buffer) return DWORD(length + 1);
    std::memcpy(buffer, cwd, length + 1);
    return DWORD(length);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    const std::string p = win32_posix::posix_path(path);
    if (p.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(p.c_str(), 0777) != 0) {
        SetLastError(win32_posix::error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}
