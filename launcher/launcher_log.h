// launcher_log.h - the launcher's own error lines, on the 'ERRR' channel of
// the file-system library's log (always on). Each line starts "launcher: ".
// Control bytes of the formatted text are written escaped (support/log_text.h),
// so one call is one line whatever the paths and names in it hold.
//
// Formats into a stack buffer of kLogLineSize (a longer line is cut) and
// keeps nothing; it never fails the caller and never allocates.
#pragma once

void LogLauncherError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
