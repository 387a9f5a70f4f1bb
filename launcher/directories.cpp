// directories.cpp - the executable, base and write directories.
#include "launcher/directories.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>

#include "launcher/bounded_text.h"
#include "launcher/launcher_log.h"
#include "launcher/registry_values.h"

namespace {

constexpr char kGameDirOption[] = "-game_dir=";
// Its value starts this many characters after it.
constexpr uint32_t kGameDirOptionLength = sizeof kGameDirOption - 1;
// OSVERSIONINFOEXA: the size the version query is asked with.
constexpr DWORD kVersionInfoSize = 156;
// Windows 2000 and later have SHGetFolderPathA in shell32.dll.
constexpr DWORD kShell32FolderMajorVersion = 5;

}  // namespace

void FindExecutableDirectory(RunState& state) {
    char module_path[kPathSize];
    const DWORD length = GetModuleFileNameA(nullptr, module_path, kPathSize);
    state.executable_dir[0] = '\0';
    if (length == 0 || length >= kPathSize) {
        LogLauncherError(
            "the executable's path cannot be read whole; its directory is taken "
            "as the current directory");
        return;
    }
    // Each part of a path shorter than kPathSize fits a kPathSize buffer.
    char drive[kPathSize];
    char folder[kPathSize];
    _splitpath(module_path, drive, folder, nullptr, nullptr);
    ComposeText(state.executable_dir, {drive, folder});
}

void FindBaseDirectory(RunState& state) {
    ComposeText(state.base_dir, {state.executable_dir});
    const char* arguments = state.arguments ? state.arguments : "";
    if (std::strstr(arguments, "--wd")) {
        char current[kPathSize];
        const DWORD length = GetCurrentDirectoryA(kPathSize, current);
        if (length == 0 || length >= kPathSize || !ComposeText(state.base_dir, {current, "\\"}))
            LogLauncherError(
                "--wd: the current directory cannot be read into %u bytes; the "
                "base directory stays \"%s\"",
                unsigned(kPathSize), state.base_dir);
    }

    state.argument_copy = string_base(arguments);
    // Out of memory gives an empty copy; say so rather than lose the option unseen.
    if (state.argument_copy.length != std::strlen(arguments))
        LogLauncherError("the argument string cannot be copied; -game_dir= is not looked for");
    const int32_t at = state.argument_copy.find(kGameDirOption);
    if (at >= 0) {
        const uint32_t start = uint32_t(at) + kGameDirOptionLength;
        string_base value = substr(state.argument_copy, start, kWholeRest);
        // A short copy is out of memory, not an empty value: an empty base
        // directory would mount every source from the current directory.
        if (value.length != state.argument_copy.length - start) {
            LogLauncherError("-game_dir= value cannot be copied; the base directory stays \"%s\"",
                             state.base_dir);
        } else {
            const int32_t blank = value.find(" ");
            if (blank >= 0) value.resize(uint32_t(blank));
            if (!ComposeText(state.base_dir, {value.c_str()}))
                LogLauncherError("-game_dir= value is too long; the base directory stays \"%s\"",
                                 state.base_dir);
        }
        string_free(value);
    }
}

void ReadWriteDirValue(RunState& state) {
    std::memset(state.write_dir_value, 0, sizeof state.write_dir_value);
    state.write_dir_value_read = false;
    HKEY key;
    if (!OpenLauncherKey(&key)) return;
    state.write_dir_value_read =
        QueryTextValue(key, "WriteDir", state.write_dir_value, sizeof state.write_dir_value);
    RegCloseKey(key);
}

SHGetFolderPathAFunction LoadSHGetFolderPath() {
    // The extended record, so that the size the query is given is the size of
    // the record it writes.
    OSVERSIONINFOEXA info = {};
    static_assert(sizeof info == kVersionInfoSize, "OSVERSIONINFOEXA is 156 bytes");
    info.dwOSVersionInfoSize = kVersionInfoSize;
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) return nullptr;
    const HMODULE module = info.dwMajorVersion >= kShell32FolderMajorVersion
                               ? GetModuleHandleA("shell32.dll")
                               : LoadLibraryA("SHFolder.dll");  // never freed
    if (!module) return nullptr;
    // Through void(*)() so that the compiler accepts the change of type.
    return reinterpret_cast<SHGetFolderPathAFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "SHGetFolderPathA")));
}

namespace {

// The documents folder into `documents`; false when there is none. The
// buffer is cleared first: S_FALSE (an older shell module's answer) counts as
// success yet may leave it unwritten, and an empty answer is no folder.
bool FindDocumentsFolder(char (&documents)[kPathSize]) {
    std::memset(documents, 0, sizeof documents);
    const SHGetFolderPathAFunction get_folder = LoadSHGetFolderPath();
    if (!get_folder ||
        !SUCCEEDED(get_folder(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
        return false;
    documents[kPathSize - 1] = '\0';
    return documents[0] != '\0';
}

}  // namespace

void ChooseWriteDirectory(RunState& state) {
    if (state.write_dir_value_read && state.write_dir_value[0] != '\0') {
        char documents[kPathSize];
        if (FindDocumentsFolder(documents)) {
            if (ComposeText(state.write_dir, {documents, "\\", state.write_dir_value})) {
                state.write_dir_mode = kWriteDirInDocuments;
                return;
            }
            LogLauncherError("write directory \"%s\\%s\" is too long; using the base directory",
                             documents, state.write_dir_value);
        }
    }
    state.write_dir_mode = kWriteDirUnderBase;
    if (!ComposeText(state.write_dir, {state.base_dir, state.game_name, "\\out"})) {
        state.write_dir[0] = '\0';
        LogLauncherError("write directory \"%s%s\\out\" is too long; none is used", state.base_dir,
                         state.game_name);
    }
}
