// Fuzzes the registry-file reader and the launcher's reading of its values.
//
// Input: the bytes of a .reg file.
//
// Properties: no crash, leak or overflow; key paths are unique and found
// again by their own path, and value names are unique in their key (data of
// any length may carry any type, as hex(N) allows). Served as the registry, the file
// gives the launcher's text reads a terminated text or an all-zero buffer of
// the guard's size, and the disk-space warning (its caption and text from the
// file) is shown whole whatever the text holds.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/bounded_text.h"
#include "launcher/directories.h"
#include "launcher/guards.h"
#include "launcher/launcher_limits.h"
#include "platform/standins/filesystem/log_control.h"
#include "fuzz/quiet_log.h"
#include "platform/win32_posix/src/reg_file.h"
#include "launcher/registry_values.h"
#include "launcher/run_state.h"

// Present only when a sanitizer's runtime is linked in: the replay build
// (replay_main.cpp) may have none.
#pragma weak __sanitizer_set_report_fd

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string g_registry_path;
std::string g_write_dir;
std::string g_box_path;
int g_stderr = -1;  // the real standard error, where sanitizer reports go

void CheckParsed(const win32_posix::RegistryFile& file) {
    for (const win32_posix::RegKey& key : file.keys) {
        Check(win32_posix::find_key(file, key.path) == &key);
        for (const win32_posix::RegValue& value : key.values) {
            Check(win32_posix::find_value(key, value.name) == &value);
        }
    }
}

void CheckTextRead(HKEY key, const char* name, DWORD size) {
    char buffer[kDiskWarningTextSize + 1];
    std::memset(buffer, 'x', sizeof buffer);
    const bool read = QueryTextValue(key, name, buffer, size);
    Check(buffer[size] == 'x');  // nothing written past the buffer
    if (read) {
        Check(std::memchr(buffer, '\0', size) != nullptr);
    } else {
        for (DWORD i = 0; i < size; ++i) Check(buffer[i] == '\0');
    }
}

// Runs the disk-space guard with standard error sent to a file, and gives
// back what it wrote there: the warning box.
std::string DiskWarningBox() {
    std::fflush(stderr);
    const int box = open(g_box_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(box >= 0);
    dup2(box, 2);
    close(box);
    const bool go_on = CheckFreeDiskSpace(g_write_dir.c_str());
    std::fflush(stderr);
    dup2(g_stderr, 2);
    Check(go_on);  // the answer is Cancel
    std::string text;
    if (FILE* f = std::fopen(g_box_path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

void RemoveFiles() {
    unlink(g_registry_path.c_str());
    unlink(g_box_path.c_str());
    rmdir(g_write_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceLog();
    const std::string base = "/tmp/hm-fuzz-registry-" + std::to_string(getpid());
    g_registry_path = base + ".reg";
    g_write_dir = base + ".d";
    g_box_path = base + ".box";
    setenv("WIN32_REGISTRY_FILE", g_registry_path.c_str(), 1);
    setenv("WIN32_FREE_DISK_BYTES", "1048576", 1);  // 1 MB: the warning shows
    setenv("WIN32_MESSAGEBOX_ANSWER", "cancel", 1);
    g_stderr = dup(2);
    if (&__sanitizer_set_report_fd != nullptr)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(g_stderr)));
    std::atexit(RemoveFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const win32_posix::RegistryFile parsed = win32_posix::parse_reg_text(bytes);
    CheckParsed(parsed);
    // The launcher's reads need the file on disk; they are worth the time only
    // when it holds the launcher's key.
    if (!win32_posix::find_key(parsed, std::string("HKEY_LOCAL_MACHINE\\") + kLauncherRegistryKey))
        return 0;

    FILE* f = std::fopen(g_registry_path.c_str(), "wb");
    Check(f != nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    HKEY key;
    if (OpenLauncherKey(&key)) {
        CheckTextRead(key, "WriteDir", kPathSize);
        CheckTextRead(key, "AlreadyRunningCaption", kAlreadyRunningTextSize);
        CheckTextRead(key, "AlreadyRunningText", kAlreadyRunningTextSize);
        CheckTextRead(key, "FreeDiskSpaceWarningCaption", kDiskWarningTextSize);
        CheckTextRead(key, "FreeDiskSpaceWarningText", kDiskWarningTextSize);
        RegCloseKey(key);
    }

    RunState state;
    ReadWriteDirValue(state);
    Check(std::memchr(state.write_dir_value, '\0', kPathSize) != nullptr);
    ComposeText(state.base_dir, {"/tmp/"});
    ChooseWriteDirectory(state);
    Check(std::memchr(state.write_dir, '\0', kPathSize) != nullptr);

    const std::string box = DiskWarningBox();
    constexpr std::string_view kEnd =
        "\n==== buttons: OK/Cancel, icon: warning; answer: Cancel ====\n";
    Check(box.rfind("==== ", 0) == 0 && box.size() >= kEnd.size() &&
          box.compare(box.size() - kEnd.size(), kEnd.size(), kEnd) == 0);
    return 0;
}
