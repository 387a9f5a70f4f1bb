// workspace.cpp - documents, disk files, include resolution and the walk.
#include "tools/lsp/workspace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "support/unicode.h"

namespace {

// Key prefixes that keep files outside the root and documents without a path apart from
// root-relative keys. DiskPathOfKey tells the three sorts apart by these prefixes alone.
constexpr char kExternal[] = "~ext/";
constexpr char kUntitled[] = "~doc/";

// Searching backwards from position 0 can only match at the very start, so a long string is not
// scanned.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Forward slashes, no trailing slash.
std::string SlashPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void AppendUtf8(std::string* out, char32_t c) {
    // Four bytes are the longest UTF-8 form of a code point; the call's result is the number of
    // them to append.
    unsigned char bytes[4];
    out->append(reinterpret_cast<const char*>(bytes), encode_utf8(c, bytes));
}

// A disk file's bytes as UTF-8 text: a UTF-8 mark dropped, UTF-16 with its
// mark converted; anything else taken as UTF-8.
std::string TextOfBytes(const std::string& bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (!le && !be) return bytes;
    std::string out;
    // Starts behind the two-byte mark and takes whole pairs only, so an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[le ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[le ? i + 1 : i]);
        char32_t unit = char32_t(hi) << 8 | lo;
        // A character above U+FFFF takes two units: D83D followed by DE00 becomes U+1F600, and i
        // skips the second unit. A high surrogate with no low one behind it is passed on alone,
        // and the unit after it is read normally.
        if (is_high_surrogate(unit) && i + 3 < bytes.size()) {
            const auto lo2 = static_cast<unsigned char>(bytes[le ? i + 2 : i + 3]);
            const auto hi2 = static_cast<unsigned char>(bytes[le ? i + 3 : i + 2]);
            const char32_t next = char32_t(hi2) << 8 | lo2;
            if (is_low_surrogate(next)) {
                unit = combine_surrogates(unit, next);
                i += 2;
            }
        }
        AppendUtf8(&out, unit);
    }
    return out;
}

// Appends to *bytes, so the caller passes an empty string. On failure part of the file may already
// be in it; only the result tells whether the content is complete.
bool ReadDisk(const std::string& path, std::string* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[65536];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Checked before appending, so the text never grows past the limit, even if the file grows
        // while it is being read.
        if (bytes->size() + n > lsp_limits::kMaxContentLength) {
            ok = false;
            break;
        }
        bytes->append(chunk, n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the stream is closed.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

// The view has no positions, index or items yet: it must go through IndexView before a walk can
// use it.
std::unique_ptr<FileView> MakeView(const std::string& key, std::string text, bool open,
                                   uint64_t generation) {
    auto view = std::make_unique<FileView>();
    view->key = key;
    view->text = std::move(text);
    view->open = open;
    view->generation = generation;
    return view;
}

// Rebuilds everything derived from view->text. The old index is overwritten in place, so pointers
// into its declarations, constants and includes must not be used afterwards.
void IndexView(FileView* view, bool with_calls = false) {
    view->positions = std::make_unique<PositionIndex>(view->text);
    view->index = BuildIndex(view->text, with_calls);
    view->items.clear();
    const TextIndex& x = view->index;
    for (std::size_t i = 0; i < x.declarations.size(); ++i)
        view->items.push_back({x.declarations[i].whole.begin, 0, i});
    for (std::size_t i = 0; i < x.constants.size(); ++i)
        view->items.push_back({x.constants[i].whole.begin, 1, i});
    for (std::size_t i = 0; i < x.includes.size(); ++i)
        view->items.push_back({x.includes[i].whole.begin, 2, i});
    // The index keeps three separate lists; Walker needs them merged into one in text order, since
    // what an include means depends on the constants before it. The stable sort leaves items with
    // the same start in the order declarations, constants, includes.
    std::stable_sort(
        view->items.begin(), view->items.end(),
        [](const FileView::Item& a, const FileView::Item& b) { return a.begin < b.begin; });
}

// Turns a constant's source text into its value: the outer quotes go, \n and \t become control
// characters, and any other escaped character stands for itself, so \" gives a plain quote. Text
// that does not begin with a quote comes back unchanged.
std::string Unquote(const std::string& value) {
    if (value.size() < 2 || value.front() != '"') return value;
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        // The bound keeps the closing quote from being taken as the escaped character: a backslash
        // directly before it is copied as a plain backslash.
        if (c == '\\' && i + 2 < value.size()) {
            c = value[++i];
            if (c == 'n') c = '\n';
            if (c == 't') c = '\t';
        }
        out.push_back(c);
    }
    return out;
}

// Follows a file's statements in order, into the files it includes.
class Walker {
public:
    Walker(Workspace& ws, std::string target, uint32_t offset)
        : ws_(ws), target_(std::move(target)), offset_(offset) {}

    // home_key and home_end say where the file's top-level declarations stop being known. If a.ini
    // includes b.ini inside a block ending at 500, b.ini's top-level declarations get home a.ini
    // and 500, while those in b.ini's own blocks keep b.ini as home. True means the target offset
    // was reached.
    bool Walk(const std::string& key, const std::string& home_key, uint32_t home_end, int depth);

    // What is known at the current point of the walk; once Walk returns true, it is the state at
    // the target offset.
    Known known;
    // Keys that File could supply. One that cannot be read is not entered.
    std::set<std::string> visited;

private:
    // Forgets declarations whose scope in `key` ended before `offset`. The comparison is strict:
    // one with home_end 120 is still known at 120 and gone at 121. Constants are not scoped and
    // stay for the rest of the walk.
    void Prune(const std::string& key, uint32_t offset) {
        auto& d = known.declarations;
        d.erase(std::remove_if(d.begin(), d.end(),
                               [&](const KnownDeclaration& k) {
                                   return k.home_key == key && k.home_end < offset;
                               }),
                d.end());
    }

    Workspace& ws_;
    std::string target_;
    uint32_t offset_;
    // The chain of files from the start to the current one, not every file seen: a file included
    // twice in a row is walked twice, and only a cycle is refused.
    std::vector<std::string> stack_;
};

bool Walker::Walk(const std::string& key, const std::string& home_key, uint32_t home_end,
                  int depth) {
    // The start file has depth 0, so the limit counts the includes below it.
    if (depth > lsp_limits::kMaxIndexIncludeDepth) return false;
    // Tested before ws_.File is called, so a file whose items are being looped over further up the
    // chain is not reloaded under that loop.
    if (std::find(stack_.begin(), stack_.end(), key) != stack_.end()) return false;
    FileView* file = ws_.File(key);
    if (!file) return false;
    visited.insert(key);
    stack_.push_back(key);
    // An empty target matches no file, so the walk then runs through everything it can reach;
    // Closure relies on this.
    const bool is_target = !target_.empty() && key == target_;
    const uint32_t size = file->index.size;
    for (const FileView::Item& item : file->items) {
        // Items are sorted by start, so nothing from here on can lie before the offset. The loop
        // ends here and the target is reported as reached below.
        if (is_target && item.begin >= offset_) break;
        Prune(key, item.begin);
        if (item.kind == 0) {
            const IndexedDeclaration* d = &file->index.declarations[item.i];
            // A scope that runs to the end of the file is the top level. Such a declaration
            // outlives the file and takes the scope of the include that led here.
            const bool top = d->scope_end >= size;
            known.declarations.push_back(
                {key, d, top ? home_key : key, top ? home_end : d->scope_end});
        } else if (item.kind == 1) {
            known.constants.push_back({key, &file->index.constants[item.i]});
        } else {
            const IndexedInclude& inc = file->index.includes[item.i];
            // The offset lies inside this include statement, so its file's content is not known
            // there yet. An offset exactly at the statement's end does follow it.
            if (is_target && inc.whole.end > offset_) break;
            // Both the condition and the name are judged with what is known so far, which is why
            // items must be handled in text order.
            if (!ws_.IncludeActive(inc, known)) continue;
            const std::string next = ws_.ResolveInclude(key, inc, known);
            if (next.empty()) continue;
            const bool top = inc.scope_end >= size;
            // The index may hold pointers into a file read during the walk:
            // files are never replaced while one runs.
            if (Walk(next, top ? home_key : key, top ? home_end : inc.scope_end, depth + 1)) {
                // Unwinds at once, leaving `known` as it was at the target. Anything walked after
                // this would add declarations from behind the offset.
                return true;
            }
            auto& d = known.declarations;
            d.erase(std::remove_if(d.begin(), d.end(),
                                   [&](const KnownDeclaration& k) { return k.home_key == next; }),
                    d.end());
        }
    }
    if (is_target) {
        // The last prune ran at the start of the last item handled; scopes that ended between it
        // and the offset still have to go. An offset past the last item, or in a file with no
        // items, also counts as reached.
        Prune(key, offset_);
        return true;
    }
    stack_.pop_back();
    return false;
}

}  // namespace

// Searches from the newest entry back, so an inner or later declaration hides an earlier one of
// the same name. The pointer leads into the vector and ends when that changes.
const KnownDeclaration* Known::FindDeclaration(const std::string& name) const {
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
        if (it->declaration->name == name) return &*it;
    }
    return nullptr;
}

// The latest definition wins here too. Names are compared exactly, so the caller must bring the
// right letter case.
const KnownConstant* Known::FindConstant(const std::string& name) const {
    for (auto it = constants.rbegin(); it != constants.rend(); ++it) {
        if (it->constant->name == name) return &*it;
    }
    return nullptr;
}

// Rebuilds the path part by part: "mem:/levels/./a/../b.ini" gives "levels/b.ini". Empty parts are
// skipped, which also removes doubled and leading slashes.
std::string NormalizeKey(const std::string& name) {
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (StartsWith(s, "mem:")) s = s.substr(4);
    std::vector<std::string> parts;
    std::size_t at = 0;
    const bool external = StartsWith(s, kExternal);
    // With no slash left, `slash` is the size and `at` becomes size + 1, which ends the loop after
    // the last part.
    while (at <= s.size()) {
        std::size_t slash = s.find('/', at);
        if (slash == std::string::npos) slash = s.size();
        const std::string part = s.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // For an external key the first part is the prefix itself. Were it popped,
            // "~ext/../a.ini" would become the key of a.ini in the root.
            if (parts.empty() || (external && parts.size() == 1)) return "";
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

std::string PathOfUri(const std::string& uri) {
    if (!StartsWith(uri, "file://")) return "";
    std::string rest = uri.substr(7);
    // file://host/path: only the local host is a file here.
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return "";
    rest = rest.substr(slash);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Only a '%' with two hex digits behind it is decoded; an incomplete or malformed one is
        // kept as written.
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(uint8_t(rest[i + 1])) &&
            std::isxdigit(uint8_t(rest[i + 2]))) {
            path.push_back(char(std::strtol(rest.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
#if defined(_WIN32)
    // file:///C:/x -> C:/x
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path = path.substr(1);
#endif
    return path;
}

std::string UriOfPath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string p = SlashPath(path);
    std::string uri = "file://";
    if (p.empty() || p[0] != '/') uri += '/';
    // The unsigned type matters: a negative char would be invalid for isalnum and would index kHex
    // out of range.
    for (unsigned char c : p) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

std::string Workspace::KeyOfUri(const std::string& uri) const {
    // Open documents come first: one without a file path has a key that cannot be worked out from
    // its URI again.
    const auto it = uri_keys_.find(uri);
    if (it != uri_keys_.end()) return it->second;
    const std::string path = SlashPath(PathOfUri(uri));
    if (path.empty()) return "";
    const std::string root = SlashPath(settings.root);
    // The character behind the root must be a slash: with root "/proj", "/project/a.ini" begins
    // with the same letters but is outside. A root of "/" already ends in its slash, so there the
    // test is not needed.
    if (!root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        (path[root.size()] == '/' || root == "/")) {
        return NormalizeKey(path.substr(root == "/" ? 1 : root.size() + 1));
    }
    // An absolute path such as "/tmp/a.ini" gives "~ext//tmp/a.ini" first; NormalizeKey removes
    // the doubled slash, and DiskPathOfKey puts the leading one back.
    return NormalizeKey(kExternal + path);
}

std::string Workspace::DiskPathOfKey(const std::string& key) const {
    if (StartsWith(key, kUntitled)) return "";
    if (StartsWith(key, kExternal)) {
        // sizeof counts the terminating zero, hence the minus one.
        const std::string rest = key.substr(sizeof kExternal - 1);
#if defined(_WIN32)
        if (rest.size() >= 2 && rest[1] == ':') return rest;
#endif
        return "/" + rest;
    }
    if (settings.root.empty()) return "";
    return SlashPath(settings.root) + "/" + key;
}

// For an open document this returns the URI it was opened with, which may be spelled or escaped
// differently from what UriOfPath would build.
std::string Workspace::UriOfKey(const std::string& key) const {
    for (const auto& [uri, k] : uri_keys_) {
        if (k == key) return uri;
    }
    const std::string path = DiskPathOfKey(key);
    return path.empty() ? "" : UriOfPath(path);
}

bool Workspace::Open(const std::string& uri, std::string text) {
    // The limit concerns new URIs only; a document that is already open can be opened again with
    // new text when the limit is reached.
    if (!uri_keys_.count(uri) && uri_keys_.size() >= lsp_limits::kMaxOpenDocuments) return false;
    std::string key = KeyOfUri(uri);
    // The counter is not reset, so a number is not given out twice even after its document is
    // closed.
    if (key.empty()) key = kUntitled + std::to_string(++untitled_) + ".ini";
    uri_keys_[uri] = key;
    auto view = MakeView(key, std::move(text), true, next_generation_++);
    IndexView(view.get());
    // Takes the place of a view read from disk or an earlier one under the same key, which is
    // destroyed here together with its index.
    files_[key] = std::move(view);
    return true;
}

// Also forgets the disk stamp, so the next File call for this key reads the saved file instead of
// the closed document's text.
void Workspace::Close(const std::string& uri) {
    const auto it = uri_keys_.find(uri);
    if (it == uri_keys_.end()) return;
    files_.erase(it->second);
    disk_stamps_.erase(it->second);
    uri_keys_.erase(it);
}

FileView* Workspace::Document(const std::string& uri) {
    const auto it = uri_keys_.find(uri);
    if (it == uri_keys_.end()) return nullptr;
    const auto f = files_.find(it->second);
    return f == files_.end() ? nullptr : f->second.get();
}

std::vector<std::string> Workspace::OpenUris() const {
    std::vector<std::string> uris;
    for (const auto& [uri, key] : uri_keys_) uris.push_back(uri);
    return uris;
}

void Workspace::Replace(FileView* view, std::string text) {
    view->text = std::move(text);
    Reindex(view);
}

void Workspace::Reindex(FileView* view) {
    // The counter is shared by the whole workspace, so a generation number is not repeated in
    // another view either.
    view->generation = next_generation_++;
    IndexView(view);
}

void Workspace::IndexCalls(FileView* view) {
    // The generation stays, because the text is the same and only the index gets richer.
    if (!view->index.with_calls) IndexView(view, true);
}

// Views are moved aside by URI, since their keys are about to change. Files read from disk are
// dropped, because their keys were relative to the old root.
void Workspace::Rekey() {
    std::map<std::string, std::unique_ptr<FileView>> open;
    std::map<std::string, std::string> uris;
    for (const auto& [uri, key] : uri_keys_) {
        auto it = files_.find(key);
        if (it != files_.end()) open[uri] = std::move(it->second);
    }
    files_.clear();
    disk_stamps_.clear();
    // Must be empty before KeyOfUri runs below, as that would otherwise find the old key here and
    // return it.
    uri_keys_.clear();
    for (auto& [uri, view] : open) {
        std::string key = KeyOfUri(uri);
        // A URI that gives no key, such as that of an untitled document, keeps the one it had.
        if (key.empty()) key = view->key;
        view->key = key;
        view->generation = next_generation_++;
        uri_keys_[uri] = key;
        files_[key] = std::move(view);
    }
}

// Tries the open document, then the view already read if time and size still match, then the disk.
// A new read costs one unit of the budget that StartAnalysis resets.
FileView* Workspace::File(const std::string& key) {
    if (key.empty()) return nullptr;
    auto it = files_.find(key);
    if (it != files_.end() && it->second->open) return it->second.get();
    const std::string path = DiskPathOfKey(key);
    if (path.empty()) return nullptr;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        if (it != files_.end()) files_.erase(it);
        return nullptr;
    }
    const auto time = std::filesystem::last_write_time(path, ec);
    const std::pair<int64_t, uint64_t> stamp{int64_t(time.time_since_epoch().count()), size};
    if (it != files_.end() && disk_stamps_[key] == stamp) return it->second.get();
    // With the budget spent, an outdated view is still preferred to none.
    if (reads_left_ == 0) return it != files_.end() ? it->second.get() : nullptr;
    --reads_left_;
    std::string bytes;
    // No stamp is stored on failure, so the next call tries again; the attempt has still used up
    // one read.
    if (!ReadDisk(path, &bytes)) return nullptr;
    auto view = MakeView(key, TextOfBytes(bytes), false, next_generation_++);
    IndexView(view.get());
    FileView* result = view.get();
    // A file read while a walk holds pointers into its old index would leave
    // them dangling: an old view is kept until the next analysis.
    if (it != files_.end()) retired_.push_back(std::move(it->second));
    files_[key] = std::move(view);
    disk_stamps_[key] = stamp;
    return result;
}

std::vector<std::string> Workspace::EntryKeys() {
    std::vector<std::string> keys;
    std::vector<std::string> names = settings.entries;
    // The default applies only if no list was given; a list given empty means no entries.
    if (!settings.entries_given) names = {"game.ini"};
    for (const std::string& name : names) {
        std::string key;
        const std::string slashed = SlashPath(name);
        if (!slashed.empty() && (slashed[0] == '/' || (slashed.size() > 1 && slashed[1] == ':'))) {
            // The detour through a URI gives an absolute path inside the root the same relative
            // key as its short form: with root "/proj", "/proj/a.ini" becomes "a.ini".
            key = KeyOfUri(UriOfPath(slashed));
        } else {
            key = NormalizeKey(slashed);
        }
        // The existence test is a real load, so it can use up the read budget and leaves the entry
        // ready for the walk.
        if (!key.empty() && File(key)) keys.push_back(key);
    }
    return keys;
}

std::string Workspace::ResolveInclude(const std::string& from, const IndexedInclude& include,
                                      const Known& known, std::string* name_out) const {
    std::string name;
    switch (include.form) {
        case IndexedInclude::NameForm::kLiteral:
            name = include.name;
            break;
        case IndexedInclude::NameForm::kConstant: {
            const KnownConstant* c = known.FindConstant(include.name);
            if (!c || c->constant->type != ValueType::kString) return "";
            name = c->constant->value;
            // A constant defined by another constant.
            if (!name.empty() && name[0] != '"') {
                const KnownConstant* d = known.FindConstant(name);
                if (!d || d->constant->type != ValueType::kString) return "";
                name = d->constant->value;
            }
            name = Unquote(name);
            break;
        }
        case IndexedInclude::NameForm::kVariable: {
            const auto it = settings.table.strings.find(include.name);
            if (it == settings.table.strings.end()) return "";
            name = it->second;
            break;
        }
        case IndexedInclude::NameForm::kMissing:
            return "";
    }
    // Set before the checks below, so a caller can show the name even when it leads to no key. The
    // early returns above leave *name_out untouched.
    if (name_out) *name_out = name;
    if (name.empty()) return "";
    // From "levels/all.ini", "sub/a.ini" gives "levels/sub/a.ini" and "../a.ini" gives "a.ini",
    // while a bare "a.ini" is looked for at the root and not in "levels".
    if (name.find_first_of("/\\") == std::string::npos) return NormalizeKey(name);
    const std::size_t slash = from.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : from.substr(0, slash + 1);
    return NormalizeKey(folder + name);
}

namespace {

// An operand of a conditional include as a number; false when it cannot be
// told.
bool OperandValue(const std::string& text, bool is_int, const Settings& settings,
                  const Known& known, double* out, int depth = 0) {
    // The depth limit ends constants that are defined by each other: a number behind four names is
    // still found, one behind five is not.
    if (text.empty() || depth > 4) return false;
    if (text[0] == '%') {
        const std::string name = text.substr(1);
        if (is_int) {
            const auto it = settings.table.ints.find(name);
            if (it == settings.table.ints.end()) return false;
            *out = it->second;
            return true;
        }
        const std::size_t dot = name.find('.');
        const std::string base = name.substr(0, dot);
        const char member = dot == std::string::npos || dot + 1 >= name.size() ? 0 : name.back();
        // "%pos.y" is looked up as base "pos" with member 'y' first, then as "pos" with no member.
        auto it = settings.table.floats.find({base, member});
        if (it == settings.table.floats.end()) it = settings.table.floats.find({base, 0});
        if (it == settings.table.floats.end()) return false;
        *out = it->second;
        return true;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a number; something like "12abc" goes on to be looked up as a
    // constant.
    if (end && *end == 0 && end != text.c_str()) {
        *out = value;
        return true;
    }
    std::string lower = text;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    const KnownConstant* c = known.FindConstant(lower);
    if (!c) return false;
    const ValueType want = is_int ? ValueType::kInt : ValueType::kFloat;
    // The constant's type must match the kind of comparison; an int constant is not widened for a
    // float one.
    if (c->constant->type != want) return false;
    return OperandValue(c->constant->value, is_int, settings, known, out, depth + 1);
}

}  // namespace

// An include whose operands cannot be told counts as inactive, so the walk passes over it.
bool Workspace::IncludeActive(const IndexedInclude& include, const Known& known) const {
    if (include.kind == IndexedInclude::Kind::kPlain) return true;
    const bool is_int = include.kind == IndexedInclude::Kind::kIfInt;
    double a = 0, b = 0;
    if (!OperandValue(include.left, is_int, settings, known, &a) ||
        !OperandValue(include.right, is_int, settings, known, &b)) {
        return false;
    }
    if (is_int) {
        // Drops any fraction, so an operand written 2.9 compares as 2.
        a = double(int64_t(a));
        b = double(int64_t(b));
    } else {
        // Compares in single precision: a written 0.1 parsed as a double differs from a float 0.1
        // widened to double, and after narrowing both are equal.
        a = double(float(a));
        b = double(float(b));
    }
    const std::string& op = include.op;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    return false;
}

bool Workspace::KnownAt(const std::string& start, const std::string& key, uint32_t offset,
                        Known* known) {
    Walker walker(*this, key, offset);
    // The start file's top level gets the largest possible end, so Prune can never remove its
    // declarations.
    const bool reached = walker.Walk(start, start, UINT32_MAX, 0);
    // *known is changed only on success, so the caller can try one entry after another with the
    // same object.
    if (reached) *known = std::move(walker.known);
    return reached;
}

Known Workspace::KnownAt(const std::string& key, uint32_t offset) {
    Known known;
    for (const std::string& entry : EntryKeys()) {
        if (KnownAt(entry, key, offset, &known)) return known;
    }
    // No entry leads to the file, so it is walked as its own start. If it cannot be read either,
    // the result stays empty.
    KnownAt(key, key, offset, &known);
    return known;
}

// Entries are tried in the order of the settings and the first match wins. Each try walks the
// entry's whole include tree.
std::string Workspace::EntryOf(const std::string& key) {
    for (const std::string& entry : EntryKeys()) {
        const std::vector<std::string> files = Closure(entry);
        if (std::find(files.begin(), files.end(), key) != files.end()) return entry;
    }
    return "";
}

// Conditional includes that do not hold are left out. The result comes from a set, so it is sorted
// by key, without duplicates, and not in include order.
std::vector<std::string> Workspace::Closure(const std::string& key) {
    Walker walker(*this, "", 0);
    walker.Walk(key, key, UINT32_MAX, 0);
    return {walker.visited.begin(), walker.visited.end()};
}
