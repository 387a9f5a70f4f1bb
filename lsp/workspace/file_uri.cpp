// file_uri.cpp - file URIs, paths and keys.
#include "lsp/workspace/file_uri.h"

#include <vector>

namespace {

// Converts between the three names of a file: URI, path and workspace key. PathOfUri and UriOfPath
// are the two directions between URI and path; KeyOfPath and PathOfKey those between path and key.
// Keys rest on NormalPath, which KeyOfPath applies to both path and root before it compares them
// byte by byte. All of it is work on text: the disk is not asked, so links are not followed and a
// difference in case makes a different key.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only `s` is folded; the prefix is compared as it stands, so it must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view lower_prefix) {
    if (s.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        if (Lower(s[i]) != lower_prefix[i]) return false;
    }
    return true;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A letter and a colon are enough, on every platform: "C:x" counts as having a drive and so as
// absolute.
bool HasDrive(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || HasDrive(path);
}

bool PathOfUri(std::string_view uri, std::string* path) {
    // Cleared first, so a refused URI leaves an empty path. `uri` must not be a view into *path.
    path->clear();
    if (!StartsWithNoCase(uri, "file://")) return false;
    std::string_view rest = uri.substr(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    // The length test keeps out longer hosts that merely begin with "localhost".
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return false;
    rest = rest.substr(slash);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '?' || c == '#') break;  // a query or fragment names no file
        // Decoding comes after the test for '?' and '#', so "%3F" gives a question mark in the
        // name and does not end the path. "%41" gives 4*16+1 = 65, 'A'. An escape that is cut
        // short or has other digits stays as written.
        if (c == '%' && i + 2 < rest.size() && Hex(rest[i + 1]) >= 0 && Hex(rest[i + 2]) >= 0) {
            c = char(Hex(rest[i + 1]) * 16 + Hex(rest[i + 2]));
            i += 2;
        }
        if (c == '\0') return false;
        out.push_back(c);
    }
#if defined(_WIN32)
    // file:///C:/x names C:/x
    if (out.size() >= 3 && out[0] == '/' && HasDrive(std::string_view(out).substr(1))) {
        out.erase(0, 1);
    }
#endif
    *path = std::move(out);
    return true;
}

std::string UriOfPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) uri += '/';
    for (char ch : path) {
        // Unsigned, so that bytes above 0x7F give table indexes from 0 to 15 below.
        const auto c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

bool NormalPath(std::string_view path, std::string* out) {
    out->clear();
    std::string root;
    if (HasDrive(path)) {
        // Two pushes rather than assign(): MinGW's g++ 12 at -O2 takes the
        // short string's copy for a read of uninitialised bytes.
        root.push_back(path[0]);
        root.push_back(path[1]);
        path.remove_prefix(2);
    }
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) root += '/';
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    // `at` may equal the size once, which yields an empty last part that is skipped; `end + 1`
    // then passes the size and ends the loop.
    while (at <= path.size()) {
        std::size_t end = path.find_first_of("/\\", at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // "a/../../b" fails here, and so does "/..": climbing out is refused, not held at the
            // root.
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return false;
    *out = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) *out += '/';
        out->append(parts[i]);
    }
    return true;
}

std::string KeyOfPath(std::string_view path, std::string_view root) {
    std::string normal, normal_root;
    if (!NormalPath(path, &normal)) return "";
    if (root.empty() || !NormalPath(root, &normal_root)) return normal;
    if (normal_root == "/") return normal.size() > 1 ? normal.substr(1) : "";
    // The slash after the root must be there, or root "/w" would claim "/work/a". For "/w/a.ini"
    // the key starts at 2+1 = 3 and is "a.ini". The root itself is not inside the root and keeps
    // its absolute name.
    if (normal.size() > normal_root.size() &&
        normal.compare(0, normal_root.size(), normal_root) == 0 &&
        normal[normal_root.size()] == '/') {
        return normal.substr(normal_root.size() + 1);
    }
    return normal;
}

std::string PathOfKey(std::string_view key, std::string_view root) {
    if (IsAbsolutePath(key) || root.empty()) return std::string(key);
    std::string out(root);
    while (out.size() > 1 && (out.back() == '/' || out.back() == '\\')) out.pop_back();
    if (out != "/") out += '/';
    out.append(key);
    return out;
}
