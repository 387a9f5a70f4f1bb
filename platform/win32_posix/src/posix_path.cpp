// posix_path.cpp - Windows-style paths to POSIX ones, and the environment.
#include <cstdlib>

#include "platform/win32_posix/src/win32_posix.h"

namespace win32_posix {

std::string posix_path(const char* path) {
    std::string out = path ? path : "";
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

const char* env(const char* name) {
    return std::getenv(name);
}

}  // namespace win32_posix
