// launcher_log.h - the launcher's own error lines, on the 'ERRR' channel of
// the file-system library's log (always on). Each line starts "launcher: ".
#pragma once

void LogLauncherError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
