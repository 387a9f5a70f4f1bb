// registry.cpp - RegOpenKeyExA and friends over the registry file.
//
// The file is read when a key is opened, so a test may change it between
// runs; an open key keeps its own copy of the values.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/win32_posix/src/reg_file.h"
#include "platform/win32_posix/src/win32_posix.h"

namespace {

// Serves registry reads from a text file. RegOpenKeyExA turns a handle and subkey into one full
// path, parses the file afresh and returns a heap copy of the matching key as the HKEY.
// RegQueryValueExA reads that copy alone, and RegCloseKey frees it. HKEY_LOCAL_MACHINE is the one
// predefined root accepted; it stands for a name, not an OpenKey, so it must not be dereferenced.
constexpr const char* kRootName = "HKEY_LOCAL_MACHINE";

struct OpenKey {
    win32_posix::RegKey key;
};

std::string registry_file_path() {
    // A variable that is set but empty still wins here; the empty path then makes RegOpenKeyExA
    // skip the file and find no key.
    if (const char* f = win32_posix::env("WIN32_REGISTRY_FILE")) return f;
    const char* config = win32_posix::env("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/win32/registry.reg";
    const char* home = win32_posix::env("HOME");
    if (home && *home) return std::string(home) + "/.config/win32/registry.reg";
    return {};
}

// Warns once per file about lines it skipped, so that a typo is seen.
void report_problems(const std::string& path, const win32_posix::RegistryFile& file) {
    static std::string reported;
    if (file.problems.empty() || reported == path) return;
    reported = path;
    for (const std::string& p : file.problems)
        std::fprintf(stderr, "win32: registry file %s, %s (skipped)\n", path.c_str(), p.c_str());
}

// Null means "not an opened key", which covers both a null handle and the root, so callers that
// treat the root differently must test for it themselves. Any other value must come from
// RegOpenKeyExA and not have been closed yet.
OpenKey* as_open_key(HKEY key) {
    if (!key || key == HKEY_LOCAL_MACHINE) return nullptr;
    return reinterpret_cast<OpenKey*>(key);
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (key == HKEY_LOCAL_MACHINE) {
        path = kRootName;
    } else if (OpenKey* parent = as_open_key(key)) {
        path = parent->key.path;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    // With a parent opened as HKEY_LOCAL_MACHINE\SOFTWARE, "Maker" gives
    // HKEY_LOCAL_MACHINE\SOFTWARE\Maker. A null or empty subkey opens the same key again, as a
    // separate handle.
    if (sub_key && *sub_key) path += std::string("\\") + sub_key;

    const std::string file_path = registry_file_path();
    win32_posix::RegistryFile file;
    if (!file_path.empty()) {
        // A failed load leaves the registry empty, so the open goes on and ends in
        // ERROR_FILE_NOT_FOUND.
        if (!win32_posix::load_reg_file(file_path, file))
            std::fprintf(stderr, "win32: registry file %s cannot be read\n", file_path.c_str());
        report_problems(file_path, file);
    }
    const win32_posix::RegKey* found = win32_posix::find_key(file, path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    // `found` points into the local `file`, which is gone on return, so the handle needs its own
    // copy.
    auto* open = new (std::nothrow) OpenKey{*found};
    if (!open) return ERROR_NOT_ENOUGH_MEMORY;
    *result = reinterpret_cast<HKEY>(open);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    OpenKey* open = as_open_key(key);
    if (!open) return ERROR_INVALID_HANDLE;
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    const win32_posix::RegValue* v =
        win32_posix::find_value(open->key, value_name ? value_name : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    const DWORD needed = DWORD(v->data.size());
    // Without a buffer this is a size query: the caller learns how much to allocate and calls
    // again.
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    // Nothing is copied when the buffer is short; the type and the needed size are still reported,
    // so the caller can retry.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // Empty data may have a null data(), which memcpy must not be given.
    if (needed) std::memcpy(data, v->data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    OpenKey* open = as_open_key(key);
    // Closing the root succeeds and frees nothing.
    if (!open) return key == HKEY_LOCAL_MACHINE ? LONG(ERROR_SUCCESS) : LONG(ERROR_INVALID_HANDLE);
    delete open;
    return ERROR_SUCCESS;
}
