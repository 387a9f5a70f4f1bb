// path_names.cpp - separator handling and name cleaning for the source list.
#include "platform/standins/filesystem/path_names.h"

#include "support/ascii.h"

namespace fs_names {

namespace {
// Brings file names to one spelling and takes them apart by source root. Names go through
// normalise first, since is_absolute, split_rooted and clean_relative look only for '/'. Where
// lead bytes matter, the scan runs from the front, because only the bytes before it tell whether a
// byte is the second half of a character.
bool same_char(char a, char b) {
#if defined(_WIN32)
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return low(a) == low(b);
#else
    return a == b;
#endif
}
}  // namespace

std::string normalise(std::string_view name, const LeadBytes& lead) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A lead byte that ends the name has no partner and is handled below as a single byte.
        if (lead[static_cast<unsigned char>(name[i])] && i + 1 < name.size()) {
            out.push_back(name[i]);
            out.push_back(name[++i]);  // the second byte, whatever it is
            continue;
        }
        const char c = is_separator(name[i]) ? '/' : name[i];
        // Collapse runs, except the second slash of a leading "//".
        const bool unc_second = out.size() == 1 && i == 1;
        // "///srv//a" becomes "//srv/a": the slash at i == 1 is kept, the later repeats are
        // dropped.
        if (c == '/' && !out.empty() && out.back() == '/' && !unc_second) continue;
        out.push_back(c);
    }
    // A '/' here is always a separator: a second byte is never turned into one.
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool ends_in_separator(std::string_view name, const LeadBytes& lead) {
    bool last = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        last = is_separator(name[i]);
        if (lead[static_cast<unsigned char>(name[i])] && i + 1 < name.size()) {
            last = false;
            ++i;
        }
    }
    return last;
}

// Expects a normalised name. "C:a.ini" counts as absolute too, as nothing after the colon is
// tested.
bool is_absolute(std::string_view n) {
    if (!n.empty() && n[0] == '/') return true;
    const char c = n.size() >= 2 ? n[0] : 0;
    return n.size() >= 2 && n[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

bool split_rooted(std::string_view n, std::string_view root, std::string_view* inside,
                  const LeadBytes& lead) {
    // A name equal to the root names no file inside it. The longer length also keeps n[i + 1] and
    // n[rest] below in range.
    if (root.empty() || n.size() <= root.size()) return false;
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (lead[static_cast<unsigned char>(root[i])] && i + 1 < root.size()) {
            if (n[i] != root[i] || n[i + 1] != root[i + 1]) return false;  // no case to fold
            ++i;
            continue;
        }
        if (!same_char(n[i], root[i])) return false;
    }
    std::size_t rest = root.size();
    // With root "D:/Data", "D:/Database/a" stops here on the 'b'. A root such as "/" already ends
    // in its separator, so none is skipped.
    if (root.back() != '/') {
        if (n[rest] != '/') return false;
        ++rest;
    }
    *inside = n.substr(rest);
    return !inside->empty();
}

// Builds the result part by part: "a/./b/../c" goes "a", "a/b", "a", "a/c". On false, out is left
// empty.
bool clean_relative(std::string_view rel, std::string* out) {
    out->clear();
    std::size_t i = 0;
    // i may equal the size, which gives one last empty part; j + 1 then ends the loop.
    while (i <= rel.size()) {
        std::size_t j = rel.find('/', i);
        if (j == std::string_view::npos) j = rel.size();
        const std::string_view part = rel.substr(i, j - i);
        if (part == "..") {
            if (out->empty()) return false;  // climbs above the root
            const std::size_t cut = out->rfind('/');
            out->erase(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            if (!out->empty()) out->push_back('/');
            out->append(part);
        }
        i = j + 1;
    }
    return !out->empty();
}

std::string disk_name(std::string_view name) {
    std::string out(name);
#if !defined(_WIN32)
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
#endif
    return out;
}

// Stepping over a second byte may pass the end when a lead byte comes last; the loop test then
// stops.
std::string lower_ascii(std::string_view name, const LeadBytes& lead) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (lead[static_cast<unsigned char>(out[i])]) {
            ++i;  // a second byte in A-Z is no letter
            continue;
        }
        out[i] = ascii_lower(out[i]);
    }
    return out;
}

}  // namespace fs_names
