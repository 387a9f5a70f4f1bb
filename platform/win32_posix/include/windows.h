// windows.h - the subset of the Win32 API that the launcher and the demo
// engine use, implemented for POSIX by the `win32_posix` library.
//
// Contract:
// - Names, types, constants and signatures are those of the real header, so
//   the same sources build against it on Windows; only what is used is here.
// - Every path taken (directory creation, free space, the registry file) treats
//   '\' and '/' alike as separators; strings handed back are not rewritten.
// - Differences from Windows that a POSIX user sees, and their test hooks,
//   are noted at each function (environment variables WIN32_*).
// - One thread: the message queue belongs to the process's main thread.
#pragma once

#if defined(_WIN32)
#error "platform/win32_posix/include is the POSIX stand-in; use the real windows.h on Windows"
#endif

#include <cstdint>

#define WINAPI
#define APIENTRY
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef DWORD REGSAM;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef void* LPVOID;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// Opaque handles: distinct pointer types, as with STRICT.
typedef void* HANDLE;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HICON__* HICON;
typedef struct HWND__* HWND;
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef INT_PTR(WINAPI* FARPROC)();

typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    uint64_t QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA;

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// Error codes (GetLastError, registry results).
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)

// Messages.
#define WM_QUIT 0x0012
#define WM_USER 0x0400
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define SW_SHOWDEFAULT 10

// Message boxes.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ICONERROR 0x00000010L
#define MB_ICONWARNING 0x00000030L
#define IDOK 1
#define IDCANCEL 2

// Images.
#define IMAGE_ICON 1
#define LR_DEFAULTCOLOR 0x00000000

// Registry.
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define KEY_QUERY_VALUE 0x0001
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define VER_PLATFORM_WIN32_NT 2

// _splitpath component sizes (stdlib.h on Windows).
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// The program's entry point, defined by the program; the POSIX `main` of the
// win32_posix_main library calls it with the argument string and SW_SHOWDEFAULT.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show_command);

// Kernel --------------------------------------------------------------------

DWORD GetLastError();
void SetLastError(DWORD error);

// The whole command line: the program name (argv[0]), then every argument,
// joined by single blanks. No quoting is added.
LPSTR GetCommandLineA();

// The running executable's path (from /proc/self/exe) for null or the
// program's own instance; a longer path is cut to size - 1 characters and a
// NUL, returning `size` with ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// Null gives the program's instance. "shell32.dll", "kernel32.dll" and
// "user32.dll" (any case, ".dll" optional) count as loaded; others give null.
HMODULE GetModuleHandleA(LPCSTR name);
// The modules above and "SHFolder.dll"; never unloaded.
HMODULE LoadLibraryA(LPCSTR name);
// "SHGetFolderPathA" from shell32.dll or SHFolder.dll; otherwise null.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Reports 10.0 (NT). WIN32_VERSION="major.minor" reports another version, so
// tests can walk the pre-Windows-2000 branch. Takes the size 148 or 156.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

// Length without NUL when it fits, else the size needed with NUL; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// Creates the last component only; ERROR_ALREADY_EXISTS when it exists.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
// Bytes available to the caller on the file system holding `path` (statvfs).
// WIN32_FREE_DISK_BYTES=<decimal> answers that number for every path instead.
BOOL GetDiskFreeSpaceExA(LPCSTR path, PULARGE_INTEGER available, PULARGE_INTEGER total,
                         PULARGE_INTEGER total_free);

// A named mutex is an advisory lock (flock) on the file
// "$XDG_RUNTIME_DIR/win32-mutex-<name>" (else "/tmp/win32-mutex-<uid>-<name>"),
// held until the process ends, so a crash leaves no stale lock. When another
// live process holds it, the handle comes with ERROR_ALREADY_EXISTS. An
// unnamed mutex is a plain handle.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);

// Flushes standard streams and ends the process at once: no atexit handlers,
// no destructors, as with the Windows call.
[[noreturn]] void ExitProcess(UINT exit_code);

// Drive, folder (with its last separator), file name and extension of `path`.
// Either separator counts. Null component pointers are skipped.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// User interface -------------------------------------------------------------

// The thread's message queue. Posted messages come out in order; the quit
// message (PostQuitMessage, or SIGINT/SIGTERM once the entry point has run)
// comes out only when no posted message is left. A signal quits with
// 128 + the signal number.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// With no window the message goes to the thread's queue.
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

// Writes the box to standard error. Answer: WIN32_MESSAGEBOX_ANSWER ("ok",
// "cancel", ... or a number) when set; else asks when standard input is a
// terminal; else the default (first) button.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// There are no resources on POSIX: always null with ERROR_FILE_NOT_FOUND.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT load);
BOOL DestroyIcon(HICON icon);

// Registry --------------------------------------------------------------------

// HKEY_LOCAL_MACHINE is read from a registry file in the .reg text format
// ("Windows Registry Editor Version 5.00" or "REGEDIT4") named by
// WIN32_REGISTRY_FILE, else "$XDG_CONFIG_HOME/win32/registry.reg" (or
// "$HOME/.config/win32/registry.reg"). A missing file is an empty registry.
LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);
// ERROR_MORE_DATA (buffer untouched, *size = bytes needed) when it does not fit.
LONG RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegCloseKey(HKEY key);
