// guards.h - the three checks that may stop the start (steps 1, 2 and 9).
//
// Each speaks to the user through a message box; the last two take caption
// and text from the registry (registry_values.h) when present and not empty.
#pragma once

// Step 1: true when GetEngineDllVersion gives 65537; otherwise the error box.
bool CheckEngineVersion();

// Step 2: creates the named mutex "Global\Lumenforge4HMMutex" (never closed,
// so it lives as long as the process). True when the start may go on: always
// with "-ami" anywhere in the arguments; otherwise false when another instance
// holds the mutex (ERROR_ALREADY_EXISTS with a handle, ERROR_ACCESS_DENIED
// without), after the already-running box.
bool CheckSingleInstance(const char* arguments);

// Step 9: creates the write directory, then asks for the bytes free to the
// caller there. True when the query fails or at least 200 MB are free;
// otherwise shows the warning (OK/Cancel) and gives false for OK.
bool CheckFreeDiskSpace(const char* write_dir);

// True when the disk-space warning text may be used as the format of the
// message, which is given the drive and then the missing megabytes: its
// conversions are a prefix of "%s" ... "%d" (none, "%s" alone, or "%s" then
// "%d"), with any number of "%%". A text that leaves out the figures still
// reads only arguments that are there, and keeps the box in the language of
// its caption. Anything else (another conversion, flags or a width, the two
// in the other order, an extra one, a lone '%' at the end) would make the
// formatting read an argument of the wrong type or none at all, so such a text
// gives way to the default.
bool IsDiskWarningFormat(const char* text);
