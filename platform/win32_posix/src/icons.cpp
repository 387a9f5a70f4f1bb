// icons.cpp - images: a POSIX program carries no resources, so none loads.
#include <windows.h>

HANDLE LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL DestroyIcon(HICON icon) {
    if (!icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
