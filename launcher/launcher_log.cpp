// launcher_log.cpp - formatting the launcher's error lines.
#include "launcher/launcher_log.h"

#include <cstdarg>
#include <cstdio>

#include "imports/filesystem_api.h"
#include "launcher/launcher_limits.h"
#include "support/log_text.h"

void LogLauncherError(const char* format, ...) {
    const unsigned level = _CLFilter(kChannelERRR);
    if (!level) return;
    char line[kLogLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The formats hold no control bytes; the paths and names in them may.
    char shown[kLogLineSize * kLogEscapeBytes];
    escape_log_text(line, shown, sizeof shown);
    _CLog(kChannelERRR, level, "launcher: %s\n", shown);
}
