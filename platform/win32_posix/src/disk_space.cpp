// disk_space.cpp - free space on the file system that holds a path.
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win32_posix/src/error_codes.h"
#include "platform/win32_posix/src/win32_posix.h"

namespace {

// WIN32_FREE_DISK_BYTES as a number; false when unset or not a plain decimal.
bool free_bytes_override(uint64_t& bytes) {
    const char* v = win32_posix::env("WIN32_FREE_DISK_BYTES");
    // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge
    // number; requiring a digit first rules that out, and the empty string too.
    if (!v || *v < '0' || *v > '9') return false;
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so an old error
    // would look like a failure.
    errno = 0;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    bytes = n;
    return true;
}

void put(PULARGE_INTEGER out, uint64_t value) {
    // A caller may pass null for a figure it does not want.
    if (out) out->QuadPart = value;
}

}  // namespace

BOOL GetDiskFreeSpaceExA(LPCSTR path, PULARGE_INTEGER available, PULARGE_INTEGER total,
                         PULARGE_INTEGER total_free) {
    uint64_t bytes = 0;
    if (free_bytes_override(bytes)) {
        put(available, bytes);
        put(total, bytes);
        put(total_free, bytes);
        return TRUE;
    }
    const std::string p = path ? win32_posix::posix_path(path) : std::string(".");
    struct statvfs st;
    if (statvfs(p.c_str(), &st) != 0) {
        SetLastError(win32_posix::error_from_errno(errno));
        return FALSE;
    }
    // f_bavail leaves out blocks reserved for privileged users, f_bfree includes them. The cast
    // makes the product 64 bits wide.
    put(available, uint64_t(st.f_bavail) * st.f_frsize);
    put(total, uint64_t(st.f_blocks) * st.f_frsize);
    put(total_free, uint64_t(st.f_bfree) * st.f_frsize);
    return TRUE;
}
