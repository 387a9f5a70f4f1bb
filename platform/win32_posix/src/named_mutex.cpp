// named_mutex.cpp - named mutexes as advisory file locks.
//
// Every process that opens the mutex holds a shared flock on its lock file for
// the rest of its life (the descriptor is never closed), so the kernel drops
// it when the process ends, crashed or not. Whether the mutex already exists
// is asked by trying an exclusive lock, which fails while anyone else holds
// the shared one. The probe and the switch to the shared lock happen under a
// second, short-lived lock (the ".guard" file), so two processes starting at
// the same moment cannot both see themselves as first.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/win32_posix/src/win32_posix.h"

namespace {

// Handles of named mutexes: the lock file's descriptor above this base, so
// that no handle is null.
constexpr intptr_t kHandleBase = 0x10000;
// An unnamed mutex guards nothing here; its handle is this tag's address.
char g_unnamed_mutex_tag;

std::string lock_file_path(const char* name) {
    std::string dir;
    std::string prefix = "win32-mutex-";
    const char* runtime = win32_posix::env("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = win32_posix::posix_path(runtime);
    } else {
        dir = "/tmp";
        prefix += std::to_string(getuid()) + "-";  // /tmp is shared by all users
    }
    std::string file = prefix;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        file += plain ? c : '_';
    }
    return dir + "/" + file;
}

int open_lock_file(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// The Win32 error for a lock file that cannot be opened: a file that exists
// but may not be opened is a mutex of someone else's (ERROR_ACCESS_DENIED);
// anything else is a path problem.
DWORD open_error(const std::string& path, int e) {
    struct stat st;
    if ((e == EACCES || e == EPERM) && stat(path.c_str(), &st) == 0) return ERROR_ACCESS_DENIED;
    return ERROR_PATH_NOT_FOUND;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return &g_unnamed_mutex_tag;
    }
    const std::string path = lock_file_path(name);
    const std::string guard_path = path + ".guard";

    const int guard = open_lock_file(guard_path);
    if (guard < 0) {
        SetLastError(open_error(guard_path, errno));
        return nullptr;
    }
    while (flock(guard, LOCK_EX) != 0 && errno == EINTR) {
    }

    const int fd = open_lock_file(path);
    if (fd < 0) {
        const DWORD error = open_error(path, errno);
        close(guard);
        SetLastError(error);
        return nullptr;
    }
    const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Under the guard nobody else probes, so nobody can take the exclusive
    // lock while this one turns into a shared one.
    flock(fd, LOCK_SH | LOCK_NB);
    close(guard);
    SetLastError(alone ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return reinterpret_cast<HANDLE>(kHandleBase + fd);
}
