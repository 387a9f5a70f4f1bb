// registry_values.h - the launcher's registry key and its text values.
//
// Values live under HKEY_LOCAL_MACHINE "SOFTWARE\Brevantor\Harrowmere" and
// are read with KEY_QUERY_VALUE, with no type check (the bytes are taken as
// text).
#pragma once

#include <windows.h>

constexpr const char* kLauncherRegistryKey = "SOFTWARE\\Brevantor\\Harrowmere";

// True when the key opened; the caller closes it with RegCloseKey.
bool OpenLauncherKey(HKEY* key);

// Reads the value `name` into buffer[0..size). True when the query succeeded
// and left a NUL-terminated text. Any failure - a missing value, one that does
// not fit (ERROR_MORE_DATA, whose buffer contents Windows leaves undefined),
// or data filling the buffer without a NUL - leaves the buffer all zero, so
// that the caller sees an empty text and takes its default.
bool QueryTextValue(HKEY key, const char* name, char* buffer, DWORD size);
