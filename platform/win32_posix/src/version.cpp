// version.cpp - the version query; the reported version can be set for tests.
#include <cstdio>
#include <cstring>

#include "platform/win32_posix/src/win32_posix.h"

namespace {
// Fills the caller's version structure with a fixed build number and a major and minor version
// that WIN32_VERSION can replace.
constexpr DWORD kDefaultMajor = 10;
constexpr DWORD kDefaultMinor = 0;
constexpr DWORD kBuild = 19045;
}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    // The caller must set the size field first: it says which of the two structures was passed,
    // and so whether the extended tail may be written below.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    unsigned major = kDefaultMajor, minor = kDefaultMinor;
    if (const char* v = win32_posix::env("WIN32_VERSION")) {
        unsigned a = 0, b = 0;
        char tail = 0;
        // The extra %c catches trailing text: "6.1" converts two items and is used, while "6"
        // gives one and "6.1x" three, and both keep the defaults.
        if (std::sscanf(v, "%u.%u%c", &a, &b, &tail) == 2) major = a, minor = b;
    }
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        ex->wServicePackMajor = ex->wServicePackMinor = ex->wSuiteMask = 0;
        ex->wProductType = 1;  // workstation
        ex->wReserved = 0;
    }
    return TRUE;
}
