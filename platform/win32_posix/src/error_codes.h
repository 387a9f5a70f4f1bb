// error_codes.h - errno to Win32 error codes, for the file calls.
//
// Only translates: the caller hands the result to SetLastError. An errno not
// listed becomes ERROR_ACCESS_DENIED, the answer a caller treats as "may not".
#pragma once

#include <windows.h>

#include <cerrno>

namespace win32_posix {

inline DWORD error_from_errno(int e) {
    switch (e) {
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOENT:
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG:
            return ERROR_INVALID_PARAMETER;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

}  // namespace win32_posix
