// shlobj.h - the shell folder query of the POSIX Win32 subset.
//
// SHGetFolderPathA is reached the Windows way: GetProcAddress on shell32.dll
// or SHFolder.dll. CSIDL_PERSONAL answers the user's documents folder: the
// XDG documents directory (XDG_DOCUMENTS_DIR, else the entry in
// "$XDG_CONFIG_HOME/user-dirs.dirs"), else "$HOME/Documents". Other folders,
// no home, or a path of MAX_PATH or more characters give E_FAIL.
#pragma once

#include <windows.h>

#define CSIDL_PERSONAL 0x0005
#define SHGFP_TYPE_CURRENT 0

HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
