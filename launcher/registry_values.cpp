// registry_values.cpp - opening the launcher's key and reading text values.
#include "launcher/registry_values.h"

#include <cstring>

bool OpenLauncherKey(HKEY* key) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLauncherRegistryKey, 0, KEY_QUERY_VALUE, key) ==
           ERROR_SUCCESS;
}

bool QueryTextValue(HKEY key, const char* name, char* buffer, DWORD size) {
    // Goes in as the buffer's capacity and comes back as the number of bytes stored.
    DWORD got = size;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &got);
    if (result == ERROR_SUCCESS && got <= size) {
        if (got < size) {
            buffer[got] = '\0';  // data stored without its NUL
            return true;
        }
        // A full buffer has no room for an added NUL, so with size 260, 260 bytes pass only if one
        // is among them.
        if (std::memchr(buffer, '\0', size)) return true;
    }
    std::memset(buffer, 0, size);
    return false;
}
