// file_uri.h - file: URIs and the paths they name, and the keys the
// workspace gives files.
//
// Contract:
// - PathOfUri takes only local file URIs: "file:" with an empty host or
//   "localhost" (file://otherhost/... names a file on another machine, never
//   a local one). Percent escapes are decoded; a URI holding a NUL, raw or as
//   %00, is refused, so it can never name another file than it says.
// - A key is a path with '/' between its parts and "." and ".." resolved:
//   relative to the workspace root for a file inside it, absolute otherwise.
//   Keys are the names the parse and the overlay see.
#pragma once

#include <string>
#include <string_view>

// The local path of a file URI; false for any other URI.
bool PathOfUri(std::string_view uri, std::string* path);
std::string UriOfPath(std::string_view path);

// `path` with '/' separators, "." and ".." resolved, no trailing separator;
// false when it climbs above its start or names nothing.
bool NormalPath(std::string_view path, std::string* out);
bool IsAbsolutePath(std::string_view path);

// The key of `path` (absolute) under `root` (absolute, or empty for none).
std::string KeyOfPath(std::string_view path, std::string_view root);
// The path of a key; the key itself when it is absolute.
std::string PathOfKey(std::string_view key, std::string_view root);
// Whether a key names a file inside the root.
inline bool IsRootKey(std::string_view key) {
    return !key.empty() && !IsAbsolutePath(key);
}
