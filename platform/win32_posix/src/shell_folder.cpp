// shell_folder.cpp - SHGetFolderPathA for the documents folder.
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32_posix/src/win32_limits.h"
#include "platform/win32_posix/src/win32_posix.h"

namespace {

// XDG_DOCUMENTS_DIR from "$XDG_CONFIG_HOME/user-dirs.dirs" (or
// "$HOME/.config/user-dirs.dirs"): a line XDG_DOCUMENTS_DIR="$HOME/Docs" or
// with an absolute path. Empty when there is none.
std::string documents_from_user_dirs(const std::string& home) {
    const char* config = win32_posix::env("XDG_CONFIG_HOME");
    std::string file = (config && *config) ? std::string(config) : home + "/.config";
    file += "/user-dirs.dirs";
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return {};
    std::string result;
    char line[win32_posix::kUserDirsLineSize];
    constexpr const char* kKey = "XDG_DOCUMENTS_DIR=\"";
    while (std::fgets(line, sizeof line, f)) {
        // The match includes the opening quote and must begin at the first column, so comment
        // lines and indented lines drop out here.
        if (std::strncmp(line, kKey, std::strlen(kKey)) != 0) continue;
        std::string value = line + std::strlen(kKey);
        const std::size_t quote = value.find('"');
        if (quote == std::string::npos) continue;
        value.resize(quote);
        // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs": substr(5) drops the five
        // characters of "$HOME". Without a home the line cannot be resolved and is passed over.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        // Only absolute paths count. The loop does not stop at a match, so the last usable line
        // wins.
        if (!value.empty() && value[0] == '/') result = value;
    }
    std::fclose(f);
    return result;
}

// Tries the environment variable, then user-dirs.dirs, then "Documents" under the home directory.
// A relative XDG_DOCUMENTS_DIR is ignored, not resolved; empty means that no source gave a path.
std::string documents_folder() {
    const char* direct = win32_posix::env("XDG_DOCUMENTS_DIR");
    if (direct && direct[0] == '/') return direct;
    const char* home_env = win32_posix::env("HOME");
    const std::string home = (home_env && *home_env) ? home_env : "";
    std::string from_file = documents_from_user_dirs(home);
    if (!from_file.empty()) return from_file;
    if (home.empty()) return {};
    return home + "/Documents";
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
    // The mask keeps the folder number and drops flag bits such as CSIDL_FLAG_CREATE, so a request
    // with flags is still recognised; the flags have no effect here.
    if (!path || (folder & 0xFF) != CSIDL_PERSONAL) return E_FAIL;
    // WIN32_SHELL_FOLDER_S_FALSE=1: the answer of a shell module that reports
    // success with S_FALSE and leaves the buffer as it was.
    const char* s_false = win32_posix::env("WIN32_SHELL_FOLDER_S_FALSE");
    if (s_false && std::strcmp(s_false, "1") == 0) return S_FALSE;
    const std::string docs = documents_folder();
    // The caller's buffer is taken to hold MAX_PATH (260) bytes, so the longest path is 259
    // characters plus the NUL copied below.
    if (docs.empty() || docs.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, docs.c_str(), docs.size() + 1);
    return S_OK;
}
