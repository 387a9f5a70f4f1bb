// modules.cpp - the program's module, and the few system modules the
// documents-folder lookup asks for.
#include <shlobj.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "platform/win32_posix/src/win32_limits.h"
#include "platform/win32_posix/src/win32_posix.h"

namespace {

struct Module {
    const char* name;  // lower case, without ".dll"
    bool exports_shell_folder;
    bool loaded;  // GetModuleHandleA finds only loaded modules
};

// The address of an entry serves as its module handle, so the entries must stay where they are
// while handles are in use.
Module g_modules[] = {
    {"shell32", true, true},
    {"kernel32", false, true},
    {"user32", false, true},
    {"shfolder", true, false},
};

// The program's own instance: any distinct address will do.
char g_program_instance_tag;

Module* find_module(const char* name) {
    if (!name) return nullptr;
    // Compare the base name, any case, with or without ".dll".
    char base[win32_posix::kModuleNameSize];
    std::size_t n = 0;
    for (const char* p = name; *p; ++p) {
        // Keeps one byte for the terminator. A name that does not fit is not found, rather than
        // cut short and matched by its beginning.
        if (n + 1 >= sizeof base) return nullptr;
        base[n++] = char(std::tolower(static_cast<unsigned char>(*p)));
    }
    base[n] = '\0';
    // "SHELL32.DLL" has become "shell32.dll" by now and is cut to "shell32"; a bare ".dll" stays
    // as it is.
    if (n > 4 && std::strcmp(base + n - 4, ".dll") == 0) base[n - 4] = '\0';
    for (Module& m : g_modules)
        if (std::strcmp(m.name, base) == 0) return &m;
    return nullptr;
}

// Compares addresses only and never reads through the handle, so a null or foreign handle simply
// gives null.
Module* module_of(HMODULE handle) {
    for (Module& m : g_modules)
        if (reinterpret_cast<HMODULE>(&m) == handle) return &m;
    return nullptr;
}

}  // namespace

namespace win32_posix {
HINSTANCE program_instance() {
    return reinterpret_cast<HINSTANCE>(&g_program_instance_tag);
}
}  // namespace win32_posix

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module && module != win32_posix::program_instance()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    char path[PATH_MAX];
    // readlink writes no terminator, only returns the byte count; both copies below add their own.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const DWORD length = DWORD(n);
    // Equal lengths do not fit either: a 5-byte path with size 5 yields 4 bytes and the
    // terminator, and returns 5.
    if (length >= size) {
        std::memcpy(buffer, path, size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    // Clears any older error, so that the last error tells a full copy from a truncated one.
    SetLastError(ERROR_SUCCESS);
    return length;
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return win32_posix::program_instance();
    Module* m = find_module(name);
    if (!m || !m->loaded) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(m);
}

HMODULE LoadLibraryA(LPCSTR name) {
    Module* m = find_module(name);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // From here on GetModuleHandleA finds the module too; "shfolder" starts out unloaded and needs
    // this call first.
    m->loaded = true;
    return reinterpret_cast<HMODULE>(m);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    // The program's own instance is not in the table, so a lookup in it ends in
    // ERROR_PROC_NOT_FOUND.
    const Module* m = module_of(module);
    if (m && m->exports_shell_folder && name && std::strcmp(name, "SHGetFolderPathA") == 0) {
        // Through void(*)() so that the compiler accepts the change of type.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SHGetFolderPathA));
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
