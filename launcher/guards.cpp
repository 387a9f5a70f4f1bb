// guards.cpp - engine version, single instance, free disk space.
#include "launcher/guards.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "imports/engine_api.h"
#include "launcher/bounded_text.h"
#include "launcher/launcher_limits.h"
#include "launcher/registry_values.h"

namespace {

constexpr const char* kMutexName = "Global\\Lumenforge4HMMutex";
constexpr const char* kAllowMultipleInstances = "-ami";

constexpr const char* kDefaultAlreadyRunningCaption = "Harrowmere Error";
constexpr const char* kDefaultAlreadyRunningText = "Harrowmere is already running";
constexpr const char* kDefaultDiskWarningCaption = "Free disk space warning";
constexpr const char* kDefaultDiskWarningText =
    "You have insufficient disk space on drive %s\nPlease free up %d MB of disk space and run "
    "this game again.";

// Reads two text values of the launcher's key; each stays empty when it
// cannot be read.
void ReadBoxTexts(const char* caption_name, char* caption, const char* text_name, char* text,
                  DWORD size) {
    std::memset(caption, 0, size);
    std::memset(text, 0, size);
    HKEY key;
    if (!OpenLauncherKey(&key)) return;
    QueryTextValue(key, caption_name, caption, size);
    QueryTextValue(key, text_name, text, size);
    RegCloseKey(key);
}

void UseDefaultIfEmpty(char* buffer, std::size_t size, const char* fallback) {
    if (buffer[0] == '\0') ComposeText(buffer, size, {fallback});
}

}  // namespace

bool CheckEngineVersion() {
    if (GetEngineDllVersion() == kExpectedEngineVersion) return true;
    MessageBoxA(nullptr, "Invalid engine dll version!", "Error...", MB_ICONERROR);
    return false;
}

bool CheckSingleInstance(const char* arguments) {
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutexName);
    const DWORD error = GetLastError();
    if (arguments && std::strstr(arguments, kAllowMultipleInstances)) return true;
    const bool another_runs = mutex ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
    if (!another_runs) return true;

    char caption[kAlreadyRunningTextSize];
    char text[kAlreadyRunningTextSize];
    ReadBoxTexts("AlreadyRunningCaption", caption, "AlreadyRunningText", text,
                 kAlreadyRunningTextSize);
    UseDefaultIfEmpty(caption, sizeof caption, kDefaultAlreadyRunningCaption);
    UseDefaultIfEmpty(text, sizeof text, kDefaultAlreadyRunningText);
    MessageBoxA(nullptr, text, caption, MB_ICONERROR);
    return false;
}

bool IsDiskWarningFormat(const char* text) {
    int conversions = 0;  // 0: none yet, 1: "%s" seen, 2: "%s" then "%d"
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        if (*p == 's' && conversions == 0) {
            conversions = 1;
        } else if (*p == 'd' && conversions == 1) {
            conversions = 2;
        } else {
            return false;  // anything else, a lone '%' at the end included
        }
    }
    return true;  // a prefix of "%s" ... "%d": only arguments that are given are read
}

bool CheckFreeDiskSpace(const char* write_dir) {
    CreateDirectoryA(write_dir, nullptr);
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(write_dir, &available, nullptr, nullptr)) return true;
    const uint64_t free_megabytes = available.QuadPart / kBytesPerMegabyte;
    if (free_megabytes >= kRequiredFreeMegabytes) return true;

    char caption[kDiskWarningTextSize];
    char text[kDiskWarningTextSize];
    ReadBoxTexts("FreeDiskSpaceWarningCaption", caption, "FreeDiskSpaceWarningText", text,
                 kDiskWarningTextSize);
    UseDefaultIfEmpty(caption, sizeof caption, kDefaultDiskWarningCaption);
    if (!IsDiskWarningFormat(text)) text[0] = '\0';
    UseDefaultIfEmpty(text, sizeof text, kDefaultDiskWarningText);

    // Below the line, so at least 1.
    const int missing_megabytes = int(kRequiredFreeMegabytes - free_megabytes);
    char message[kDiskWarningTextSize];
    // The text was checked above: at most "%s", then "%d", so it reads only the
    // arguments given (an unread one is harmless). A longer message is cut to
    // the buffer.
    std::snprintf(message, sizeof message, text, write_dir, missing_megabytes);
    return MessageBoxA(nullptr, message, caption, MB_OKCANCEL | MB_ICONWARNING) != IDOK;
}
