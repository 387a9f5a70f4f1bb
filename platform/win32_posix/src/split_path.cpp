// split_path.cpp - _splitpath for either separator.
#include <cstring>

#include <windows.h>

namespace {
void put(char* out, const char* begin, const char* end) {
    if (!out) return;
    std::memcpy(out, begin, std::size_t(end - begin));
    out[end - begin] = '\0';
}
}  // namespace

// Like the C runtime's, each component buffer must hold its part of `path`
// (at most strlen(path) + 1 bytes).
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    const char* p = path ? path : "";
    const char* end = p + std::strlen(p);
    const char* rest = p;
    if (p[0] && p[1] == ':') rest = p + 2;
    put(drive, p, rest);
    const char* last_sep = nullptr;
    for (const char* q = rest; q < end; ++q)
        if (*q == '\\' || *q == '/') last_sep = q;
    const char* name = last_sep ? last_sep + 1 : rest;
    put(dir, rest, name);
    const char* dot = nullptr;
    for (const char* q = name; q < end; ++q)
        if (*q == '.') dot = q;
    if (!dot) dot = end;
    put(fname, name, dot);
    put(ext, dot, end);
}
