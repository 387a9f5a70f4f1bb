// reg_file.cpp - reading the .reg text format.
#include "platform/win32_posix/src/reg_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/win32_posix/src/win32_limits.h"
#include "support/code_page.h"
#include "support/string_base.h"

namespace win32_posix {
namespace {

// Matched against the whole trimmed line, case included. This header also makes the parser convert
// REG_EXPAND_SZ and REG_MULTI_SZ data from UTF-16LE; the older one leaves those bytes alone.
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
// A DWORD, and the N of hex(N), is at most 32 bits: 8 hex digits.
constexpr std::size_t kDwordHexDigits = 8;
// Bytes read from the file at a time.
constexpr std::size_t kReadChunkSize = 4096;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Folds only A to Z; bytes outside ASCII must match exactly, whatever the locale.
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The result points into the caller's text and must not outlive it. Removing '\r' at the end is
// what makes CRLF files work.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// UTF-16LE bytes to narrow text (an odd last byte is dropped).
std::string utf16le_to_narrow(const uint8_t* bytes, std::size_t count) {
    std::vector<wchar16> units(count / 2);
    // Low byte first: 41 00 becomes 0x0041.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = wchar16(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (units.empty()) return {};
    string_base narrow = wide_to_ansi_n(units.data(), units.size());
    std::string out(narrow.c_str(), narrow.length);
    // The converted text has been copied into `out` by now, so its buffer can be released.
    string_free(narrow);
    return out;
}

// The file's text in the narrow code page, without a byte-order mark.
std::string decode(std::string_view bytes) {
    // Only a file that starts with FF FE is converted from UTF-16LE. Other bytes are kept as they
    // are, apart from a UTF-8 mark at the front.
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE)
        return utf16le_to_narrow(reinterpret_cast<const uint8_t*>(bytes.data()) + 2,
                                 bytes.size() - 2);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

// "HKLM\X" -> "HKEY_LOCAL_MACHINE\X"; trailing separators dropped.
std::string normalize_key(std::string_view path) {
    struct Root {
        std::string_view short_name, long_name;
    };
    static constexpr Root kRoots[] = {{"HKLM", "HKEY_LOCAL_MACHINE"},
                                      {"HKCU", "HKEY_CURRENT_USER"},
                                      {"HKCR", "HKEY_CLASSES_ROOT"},
                                      {"HKU", "HKEY_USERS"},
                                      {"HKCC", "HKEY_CURRENT_CONFIG"}};
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    // Without a separator `sep` is npos and the root is the whole path, so a bare "HKLM" is
    // expanded as well.
    const std::size_t sep = path.find('\\');
    const std::string_view root = path.substr(0, sep);
    for (const Root& r : kRoots) {
        if (equal_nocase(root, r.short_name)) {
            std::string out(r.long_name);
            if (sep != std::string_view::npos) out += path.substr(sep);
            return out;
        }
    }
    return std::string(path);
}

// Reads a quoted string at s[0] == '"'; sets `rest` after the closing quote.
bool read_quoted(std::string_view s, std::string& out, std::string_view& rest) {
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            rest = s.substr(i + 1);
            return true;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else {
            out += c;  // any other backslash is a plain character
        }
    }
    return false;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "00,ff, 1a" -> bytes; false on anything else.
bool read_hex_list(std::string_view s, std::vector<uint8_t>& out) {
    // An empty list succeeds with no bytes, and a trailing comma is accepted. Each byte needs two
    // digits, so "0,1" fails at the comma.
    out.clear();
    s = trim(s);
    while (!s.empty()) {
        if (s.size() < 2) return false;
        const int hi = hex_digit(s[0]), lo = hex_digit(s[1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(uint8_t(hi * 16 + lo));
        s = trim(s.substr(2));
        if (s.empty()) break;
        if (s.front() != ',') return false;
        s = trim(s.substr(1));
    }
    return true;
}

bool read_hex_number(std::string_view s, uint32_t& out, std::size_t max_digits) {
    // The digit limit also prevents overflow: 8 digits just fill 32 bits. Shorter numbers need no
    // padding, so "1a" gives 1 * 16 + 10 = 26.
    if (s.empty() || s.size() > max_digits) return false;
    out = 0;
    for (char c : s) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        out = out * 16 + uint32_t(d);
    }
    return true;
}

// Applies the lines in file order to one RegistryFile, so later lines override or delete what
// earlier ones set. A malformed line is noted in `problems` and skipped; only a wrong header stops
// the run.
class Parser {
public:
    explicit Parser(RegistryFile& out) : out_(out) {}

    void run(const std::string& text) {
        std::size_t pos = 0;
        bool header_seen = false;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line(trim(std::string_view(text).substr(pos, end - pos)));
            // Counts physical lines, so a problem in a continued hex list is reported at the last
            // line joined.
            ++line_number_;
            pos = end + 1;
            // Hex lists continue on the next line after a trailing '\'.
            while (!line.empty() && line.back() == '\\' && is_hex_value(line) &&
                   pos < text.size()) {
                // The backslash goes and the next line is appended trimmed, so "hex:00,\" and "
                // 01" become "hex:00,01". The loop then tests the joined line again, which lets a
                // list span many lines.
                line.pop_back();
                std::size_t next_end = text.find('\n', pos);
                if (next_end == std::string::npos) next_end = text.size();
                line += trim(std::string_view(text).substr(pos, next_end - pos));
                ++line_number_;
                pos = next_end + 1;
            }
            if (line.empty()) continue;
            // Blank lines may come before the header, but a comment may not: it would be taken for
            // a wrong header.
            if (!header_seen) {
                if (line == kHeader5) {
                    unicode_ = true;
                } else if (line != kHeader4) {
                    problem("not a registry file (no \"Windows Registry Editor Version 5.00\")");
                    return;
                }
                header_seen = true;
                continue;
            }
            if (line[0] == ';') continue;
            if (line[0] == '[') {
                section(line);
            } else {
                value(line);
            }
        }
    }

private:
    // True for a value line whose data is a hex list: only those continue on
    // the next line after a trailing '\'.
    static bool is_hex_value(const std::string& line) {
        // The name has to be read properly first, because a quoted name may itself contain '=' or
        // "hex". Testing the bare prefix covers both "hex:" and "hex(N):".
        std::string_view rest;
        if (!line.empty() && line[0] == '@') {
            rest = std::string_view(line).substr(1);
        } else {
            std::string name;
            if (line.empty() || line[0] != '"' || !read_quoted(line, name, rest)) return false;
        }
        rest = trim(rest);
        if (rest.empty() || rest[0] != '=') return false;
        return trim(rest.substr(1)).substr(0, 3) == "hex";
    }

    void problem(const char* what) {
        out_.problems.push_back("line " + std::to_string(line_number_) + ": " + what);
    }

    void section(std::string_view line) {
        if (line.back() != ']') {
            problem("key line without ']'");
            // With no current key, the values that follow are reported instead of landing in the
            // previous key.
            current_ = -1;
            return;
        }
        std::string_view path = line.substr(1, line.size() - 2);
        // "[-path]" deletes the key and everything below it, as far as earlier lines have created
        // them.
        if (!path.empty() && path[0] == '-') {
            const std::string gone = normalize_key(path.substr(1));
            std::erase_if(out_.keys, [&](const RegKey& k) {
                // The separator test keeps siblings apart: deleting "A\B" also removes "A\B\C" but
                // leaves "A\BC".
                return equal_nocase(k.path, gone) ||
                       (k.path.size() > gone.size() && k.path[gone.size()] == '\\' &&
                        equal_nocase(std::string_view(k.path).substr(0, gone.size()), gone));
            });
            // Erasing shifts the later keys, so the old index could now name a different one.
            current_ = -1;
            return;
        }
        const std::string key = normalize_key(path);
        // A key that appears again, in any case, is continued rather than duplicated; the first
        // spelling stays.
        for (std::size_t i = 0; i < out_.keys.size(); ++i) {
            if (equal_nocase(out_.keys[i].path, key)) {
                current_ = long(i);
                return;
            }
        }
        out_.keys.push_back(RegKey{key, {}});
        current_ = long(out_.keys.size() - 1);
    }

    void value(std::string_view line) {
        if (current_ < 0) {
            problem("value outside a key");
            return;
        }
        std::string name;
        std::string_view rest;
        // '@' stands for the key's default value, which is stored under the empty name.
        if (line[0] == '@') {
            rest = line.substr(1);
        } else if (line[0] != '"' || !read_quoted(line, name, rest)) {
            problem("value name not quoted");
            return;
        }
        rest = trim(rest);
        if (rest.empty() || rest[0] != '=') {
            problem("'=' expected after the value name");
            return;
        }
        rest = trim(rest.substr(1));
        RegValue v;
        v.name = name;
        if (rest == "-") {
            remove(name);
            return;
        }
        // The data is parsed before the old value is removed, so a malformed line leaves the
        // earlier value in place. Removing before adding keeps names unique within a key, and the
        // last setting wins.
        if (!data(rest, v)) return;
        remove(name);
        out_.keys[std::size_t(current_)].values.push_back(std::move(v));
    }

    bool data(std::string_view rest, RegValue& v) {
        if (!rest.empty() && rest[0] == '"') {
            std::string text;
            std::string_view after;
            // Anything but blanks after the closing quote is refused too, even a comment.
            if (!read_quoted(rest, text, after) || !trim(after).empty()) {
                problem("string value not closed by '\"'");
                return false;
            }
            v.type = REG_SZ;
            v.data.assign(text.begin(), text.end());
            // The terminator is part of the stored data: "ab" takes 3 bytes.
            v.data.push_back(0);
            return true;
        }
        if (rest.substr(0, 6) == "dword:") {
            uint32_t n = 0;
            if (!read_hex_number(rest.substr(6), n, kDwordHexDigits)) {
                problem("dword value needs up to 8 hex digits");
                return false;
            }
            v.type = REG_DWORD;
            // Stored low byte first: dword:00000102 becomes 02 01 00 00.
            for (int i = 0; i < 4; ++i) v.data.push_back(uint8_t(n >> (8 * i)));
            return true;
        }
        if (rest.substr(0, 3) == "hex") {
            std::string_view list;
            v.type = REG_BINARY;
            if (rest.substr(0, 4) == "hex:") {
                list = rest.substr(4);
            } else if (rest.size() > 4 && rest[3] == '(') {
                // In "hex(2):00" the match is at 5, so the type is the one digit at 4 and the list
                // starts at 7.
                const std::size_t close = rest.find("):");
                uint32_t type = 0;
                if (close == std::string_view::npos ||
                    !read_hex_number(rest.substr(4, close - 4), type, kDwordHexDigits)) {
                    problem("hex(N): expected");
                    return false;
                }
                v.type = type;
                list = rest.substr(close + 2);
            } else {
                problem("unknown value type");
                return false;
            }
            if (!read_hex_list(list, v.data)) {
                problem("bad hex byte list");
                return false;
            }
            // Under the version 5 header these two types hold UTF-16LE text, while the rest of the
            // file is kept narrow. Other types, even REG_SZ written as hex, keep their raw bytes.
            if (unicode_ && (v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ)) {
                const std::string narrow = utf16le_to_narrow(v.data.data(), v.data.size());
                v.data.assign(narrow.begin(), narrow.end());
            }
            return true;
        }
        problem("unknown value type");
        return false;
    }

    // Needs a current key, which value() has checked. A name that is not there is no error.
    void remove(const std::string& name) {
        std::erase_if(out_.keys[std::size_t(current_)].values,
                      [&](const RegValue& v) { return equal_nocase(v.name, name); });
    }

    RegistryFile& out_;
    // Index into out_.keys, or -1 for none. An index stays valid when push_back moves the keys; a
    // pointer would not.
    long current_ = -1;
    int line_number_ = 0;
    bool unicode_ = false;
};

}  // namespace

RegistryFile parse_reg_text(std::string_view bytes) {
    RegistryFile out;
    // The result is still returned when lines were bad; callers learn of them only from
    // `problems`. After a wrong header there are no keys at all.
    Parser(out).run(decode(bytes));
    return out;
}

bool load_reg_file(const std::string& path, RegistryFile& out) {
    // Cleared first, so that a failed load leaves no keys from an earlier one.
    out = RegistryFile{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file counts as an empty registry and succeeds; any other failure to open it is an
    // error.
    if (!f) return errno == ENOENT;
    std::string bytes;
    char chunk[kReadChunkSize];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Checked before appending, so the buffer never grows past the limit; a file of exactly
        // that size is accepted.
        if (bytes.size() + n > kMaxRegistryFileSize) {
            ok = false;
            break;
        }
        bytes.append(chunk, n);
    }
    // fread returns 0 both at the end and on an error; a partly read file must not be parsed as if
    // it were whole.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (!ok) return false;
    out = parse_reg_text(bytes);
    return true;
}

// Accepts the short root names and trailing separators, since the path is normalized like those in
// the file. The pointer leads into `file` and is good only while its keys stay unchanged.
const RegKey* find_key(const RegistryFile& file, std::string_view path) {
    const std::string key = normalize_key(path);
    for (const RegKey& k : file.keys)
        if (equal_nocase(k.path, key)) return &k;
    return nullptr;
}

// An empty name finds the default value. As above, the pointer depends on the key's values staying
// unchanged.
const RegValue* find_value(const RegKey& key, std::string_view name) {
    for (const RegValue& v : key.values)
        if (equal_nocase(v.name, name)) return &v;
    return nullptr;
}

}  // namespace win32_posix
