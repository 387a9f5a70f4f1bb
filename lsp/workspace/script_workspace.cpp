// script_workspace.cpp - documents, disk files, the overlay and the analyses.
#include "lsp/workspace/script_workspace.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "lsp/workspace/file_uri.h"
#include "lsp/workspace/workspace_limits.h"

namespace {

// Holds the open documents and the files read from the root folder in one overlay of texts by key,
// and parses scripts from it. Open, Change and Close put editor texts in or take them out;
// LookAtDisk does the same for disk files that no open document shadows. Refresh decides which
// roots are stale, has Analyze parse them and notes in `doc_roots_` which analysis serves each
// document; AnalysisOf answers from that. An edit therefore shows in the analyses only after the
// next Refresh. Keys with the prefix below belong to documents that have no usable path.
constexpr char kUntitled[] = "~doc/";

// The UTF-16 units of a file with a UTF-16 byte-order mark (an odd last byte
// gives U+FFFD, so the loss shows).
std::vector<wchar16> Utf16Units(const std::string& bytes, bool little_endian) {
    std::vector<wchar16> units;
    units.reserve(bytes.size() / 2);
    // Starts at 2 to pass over the byte-order mark. Five bytes give one unit from bytes 2 and 3,
    // and the lone fifth becomes U+FFFD.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(wchar16(little_endian ? (b << 8 | a) : (a << 8 | b)));
    }
    if (bytes.size() % 2 == 1) units.push_back(wchar16(0xFFFD));
    return units;
}

// Appends to `bytes`, so it must come in empty; after a failure it may hold part of the file. The
// limit is tested before each append and so bounds what is held in memory.
bool ReadWhole(const std::string& path, std::size_t limit, std::string* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[65536];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes->size() + n > limit) {
            ok = false;  // grew past the bound since it was looked at
            break;
        }
        bytes->append(chunk, n);
    }
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

// The key of a name the parse used: normalised as the overlay does.
std::string KeyOfName(const std::string& name) {
    std::string key;
    return NormalPath(name, &key) ? key : std::string();
}

}  // namespace

Workspace::Workspace() {
    overlay_.Seal();
}

void Workspace::SetSettings(Settings settings) {
    // Must come first, because DocumentKey below reads the new root.
    settings_ = std::move(settings);
    // Keys follow the root: the overlay is made again from the documents,
    // and the disk is read anew.
    overlay_.Clear();
    disk_.clear();
    analyses_.clear();
    doc_roots_.clear();
    std::map<std::string, Doc> docs;
    docs.swap(docs_);
    for (auto& [uri, doc] : docs) {
        // A document without a usable path gets a fresh number here, so its key changes with each
        // call of SetSettings. Until the next Refresh, AnalysisOf finds nothing for any document.
        doc.key = DocumentKey(uri);
        PutDocument(doc);
        docs_.emplace(uri, std::move(doc));
    }
}

std::string Workspace::DocumentKey(const std::string& uri) {
    std::string path;
    if (PathOfUri(uri, &path)) {
        const std::string key = KeyOfPath(path, settings_.root);
        if (!key.empty()) return key;
    }
    // Reached for other kinds of URI and for paths that give no key. The counter only rises, so a
    // closed document's key, such as "~doc/3.ini", is not given to a later one.
    return kUntitled + std::to_string(++untitled_) + ".ini";
}

bool Workspace::IsOpenKey(const std::string& key) const {
    for (const auto& [uri, doc] : docs_) {
        if (doc.key == key) return true;
    }
    return false;
}

void Workspace::PutDocument(const Doc& doc) {
    const std::string& text = doc.text->Text();
    overlay_.PutUtf8(doc.key, text.data(), text.size());
}

Workspace::OpenResult Workspace::Open(const std::string& uri, std::string text, int64_t version) {
    // A NUL can make a name stop early and name another file: no such URI
    // is taken.
    if (uri.find('\0') != std::string::npos || uri.find("%00") != std::string::npos) {
        return OpenResult::kRefusedUri;
    }
    auto it = docs_.find(uri);
    if (it == docs_.end()) {
        // Only a new URI counts against the bound. One that is already open keeps its key and gets
        // the new text and version, even when the table is full.
        if (docs_.size() >= workspace_limits::kMaxOpenDocuments) return OpenResult::kTooMany;
        Doc doc;
        doc.key = DocumentKey(uri);
        it = docs_.emplace(uri, std::move(doc)).first;
    }
    // Replaces the object, so a pointer got earlier from Document() for this URI is no longer
    // valid.
    it->second.text = std::make_unique<OpenDocument>(std::move(text), version);
    PutDocument(it->second);
    return OpenResult::kOpen;
}

bool Workspace::Change(const std::string& uri, std::vector<TextChange>& changes, int64_t version) {
    const auto it = docs_.find(uri);
    if (it == docs_.end()) return false;
    it->second.text->Apply(changes);
    it->second.text->SetVersion(version);
    PutDocument(it->second);
    return true;
}

bool Workspace::Close(const std::string& uri) {
    const auto it = docs_.find(uri);
    if (it == docs_.end()) return false;
    // Copied, since the erase below destroys the document that holds it.
    const std::string key = it->second.key;
    docs_.erase(it);
    doc_roots_.erase(uri);
    // Another open URI may have the same key; the overlay entry must then stay.
    if (!IsOpenKey(key)) {
        // The disk answers for it again.
        overlay_.Remove(key);
        // The stamp goes as well: if it stayed, LookAtDisk would find the file unchanged and not
        // load the text that was just removed from the overlay.
        disk_.erase(key);
    }
    return true;
}

OpenDocument* Workspace::Document(const std::string& uri) {
    const auto it = docs_.find(uri);
    return it == docs_.end() ? nullptr : it->second.text.get();
}

std::vector<std::string> Workspace::OpenUris() const {
    std::vector<std::string> uris;
    for (const auto& [uri, doc] : docs_) uris.push_back(uri);
    return uris;
}

std::string Workspace::KeyOfUri(const std::string& uri) const {
    const auto it = docs_.find(uri);
    // Open documents come first, because the key of one without a usable path was made up from a
    // counter and cannot be worked out from its URI.
    if (it != docs_.end()) return it->second.key;
    std::string path;
    if (uri.find("%00") != std::string::npos || !PathOfUri(uri, &path)) return "";
    return KeyOfPath(path, settings_.root);
}

std::string Workspace::UriOfKey(const std::string& key) const {
    // An open document gives back the URI as the editor wrote it; one built by UriOfPath could be
    // spelled differently, for example with "%3A" for a colon.
    for (const auto& [uri, doc] : docs_) {
        if (doc.key == key) return uri;
    }
    const std::string path = PathOfKeyOnDisk(key);
    return path.empty() ? "" : UriOfPath(path);
}

std::string Workspace::PathOfKeyOnDisk(const std::string& key) const {
    // Tests for the prefix. Such a key looks relative, so IsRootKey would accept it and a path
    // inside the root would be made from it.
    if (key.empty() || key.rfind(kUntitled, 0) == 0) return "";
    if (IsRootKey(key) && settings_.root.empty()) return "";
    return PathOfKey(key, settings_.root);
}

std::string Workspace::DiskChanged(const std::string& uri) {
    // Nothing is read here; the key is for Refresh, which uses it to find the analyses to run
    // again. Empty means the file lies outside the root or there is no root.
    const std::string key = KeyOfUri(uri);
    if (!IsRootKey(key) || settings_.root.empty()) return "";
    return key;
}

bool Workspace::LookAtDisk(const std::string& key, std::size_t* reads_left) {
    // Open documents shadow the disk; only the root folder is ever read.
    if (key.empty() || IsOpenKey(key) || !IsRootKey(key) || settings_.root.empty() ||
        key.rfind(kUntitled, 0) == 0) {
        return false;
    }
    const std::string path = PathOfKey(key, settings_.root);
    std::error_code ec;
    const std::filesystem::path fs_path(path);
    DiskEntry now;
    // A directory, or a path that cannot be examined, counts as a file that does not exist.
    now.exists = std::filesystem::is_regular_file(fs_path, ec) && !ec;
    if (now.exists) {
        now.size = std::filesystem::file_size(fs_path, ec);
        if (ec) now.exists = false;
        const auto time = std::filesystem::last_write_time(fs_path, ec);
        // A time that cannot be had becomes 0, so repeated failures compare equal and the size
        // alone decides.
        now.time = ec ? 0 : int64_t(time.time_since_epoch().count());
    }
    DiskEntry& known = disk_[key];
    // An existing file counts as known only if it was read or refused with a reason. For a missing
    // file a fresh entry already matches, so the first look at it reports no change.
    const bool same = known.exists == now.exists && known.size == now.size &&
                      known.time == now.time && (known.read || !known.why.empty() || !now.exists);
    if (same) return false;
    // Taken before `known` is overwritten: losing a file matters to the caller only if its text
    // had been in use.
    const bool had_text = known.read;
    if (!now.exists) {
        known = now;
        overlay_.Remove(key);
        return had_text;
    }
    if (now.size > workspace_limits::kMaxDiskFileBytes) {
        // Refused without a read; the stamp says when to look again.
        now.why = "larger than " + std::to_string(workspace_limits::kMaxDiskFileBytes) + " bytes";
        known = now;
        overlay_.Remove(key);
        return had_text;
    }
    if (*reads_left == 0) {
        disk_.erase(key);  // not looked at: next time
        return false;
    }
    // Only real reads are charged; files with an unchanged stamp, missing ones and ones that are
    // too large cost nothing.
    --*reads_left;
    ++disk_reads_;
    std::string bytes;
    if (!ReadWhole(path, workspace_limits::kMaxDiskFileBytes, &bytes)) {
        now.why = "cannot be read";
        known = now;
        overlay_.Remove(key);
        return had_text;
    }
    bool stored;
    // FF FE marks little-endian UTF-16 and FE FF big-endian, so the first byte alone picks the
    // order. Anything else goes in as UTF-8.
    if (bytes.size() >= 2 &&
        (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        const std::vector<wchar16> units = Utf16Units(bytes, bytes[0] == '\xFF');
        stored = overlay_.Put(key, units.data(), units.size());
    } else {
        stored = overlay_.PutUtf8(key, bytes.data(), bytes.size());
    }
    now.read = stored;
    if (!stored) now.why = "cannot be held";
    // Stamped after a failure as well, so the same file is not read again until its size or time
    // changes.
    known = now;
    return true;
}

std::vector<std::string> Workspace::EntryKeys() {
    std::vector<std::string> names = settings_.entries;
    // The default applies only when no entries were given; a list given empty means no entries at
    // all.
    if (!settings_.entries_given) names = {"game.ini"};
    std::vector<std::string> keys;
    std::size_t reads = workspace_limits::kMaxFilesPerAnalysis;
    for (const std::string& name : names) {
        std::string key;
        if (IsAbsolutePath(name)) {
            key = KeyOfPath(name, settings_.root);
        } else if (!settings_.root.empty()) {
            key = KeyOfName(name);
        }
        // Duplicates fall away but the order stays, and Refresh relies on it: the first entry that
        // reaches a document gets it.
        if (key.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        LookAtDisk(key, &reads);
        const wchar16* text = nullptr;
        std::size_t length = 0;
        // Keeps an entry only if the overlay has its text, from an open document or from disk, so
        // a missing entry script is not analysed.
        if (overlay_.Find(key, &text, &length)) keys.push_back(key);
    }
    return keys;
}

// Returns the analysis without storing it. The previous one of the same root must still be in
// `analyses_`, as its closure is read below.
std::unique_ptr<ScriptAnalysis> Workspace::Analyze(const std::string& root) {
    auto analysis = std::make_unique<ScriptAnalysis>();
    analysis->root = root;
    std::size_t reads_left = workspace_limits::kMaxFilesPerAnalysis;
    // Each key is looked at once at most per analysis. Another round needs a key not seen before,
    // so files that include each other cannot keep the loop going.
    std::set<std::string> looked_at{root};
    LookAtDisk(root, &reads_left);
    // What the last analysis of this root read is looked at again first, so
    // that a file that changed is read before the parse.
    const auto old = analyses_.find(root);
    if (old != analyses_.end()) {
        for (const std::string& key : old->second->closure) {
            if (looked_at.insert(key).second) LookAtDisk(key, &reads_left);
        }
    }
    CBLPARSE_ANALYSIS_OPTIONS options;
    options.varlist = &settings_;
    options.callbacks = SettingsCallbacks(settings_);
    options.overlay = &overlay_;
    // If A includes B and B includes C, round 1 misses B, round 2 misses C and round 3 is
    // complete. When the bound stops it first, the last result stands with what it still misses.
    for (int round = 0; round < workspace_limits::kMaxAnalysisRounds; ++round) {
        analysis->result = AnalyzeScript(root.c_str(), options);
        ++analyses_run_;
        // The files it asked for that the workspace has not looked at: read
        // them and parse again, until nothing new is found.
        bool more = false;
        for (const CBLPARSE_MISSING_INCLUDE& missing : analysis->result.missing) {
            const std::string key = KeyOfName(missing.path);
            if (!key.empty() && looked_at.insert(key).second && LookAtDisk(key, &reads_left)) {
                more = true;
            }
        }
        if (!more) break;
    }
    analysis->closure.insert(root);
    for (const CBLPARSE_ANALYZED_FILE& file : analysis->result.files) {
        const std::string key = KeyOfName(file.tree.FileName());
        // Pushed even when empty, so that `file_keys[i]` stays in step with `result.files[i]`;
        // AnalysisOf hands out that index.
        analysis->file_keys.push_back(key);
        if (key.empty()) continue;
        analysis->closure.insert(key);
    }
    for (const CBLPARSE_MISSING_INCLUDE& missing : analysis->result.missing) {
        const std::string key = KeyOfName(missing.path);
        if (key.empty()) continue;
        // Missing files belong to the closure too, so that creating one later makes Refresh run
        // this analysis again.
        analysis->closure.insert(key);
        const auto d = disk_.find(key);
        // An empty reason means the file does not exist or was not looked at; otherwise it is
        // LookAtDisk's text, such as "cannot be read".
        analysis->unread[key] = d == disk_.end() || !d->second.exists ? "" : d->second.why;
    }
    return analysis;
}

// `changed` holds keys, the result URIs: the open documents whose analysis was run again, that are
// new, or that moved to another root.
std::vector<std::string> Workspace::Refresh(const std::vector<std::string>& changed, bool all) {
    const std::set<std::string> changes(changed.begin(), changed.end());
    std::set<std::string> redo;
    for (const auto& [root, analysis] : analyses_) {
        bool hit = all || changes.count(root) > 0;
        for (auto it = changes.begin(); !hit && it != changes.end(); ++it) {
            hit = analysis->closure.count(*it) > 0;
        }
        if (hit) redo.insert(root);
    }
    std::set<std::string> done;
    // Runs a root if it has no analysis or a stale one, and `done` holds it to one run per Refresh
    // however many documents share it.
    auto ensure = [&](const std::string& root) {
        if (done.count(root)) return;
        const auto it = analyses_.find(root);
        if (it != analyses_.end() && !redo.count(root)) return;
        // Analyze follows the stored pointer for this root, so it must run before the slot is
        // created: a new slot would hold null.
        auto fresh = Analyze(root);
        analyses_[root] = std::move(fresh);
        done.insert(root);
    };
    const std::vector<std::string> entries = EntryKeys();
    // All entries come before the documents, since the loop below reads the closure of each
    // entry's analysis.
    for (const std::string& entry : entries) ensure(entry);
    std::map<std::string, std::string> roots;
    for (const auto& [uri, doc] : docs_) {
        std::string root;
        for (const std::string& entry : entries) {
            if (analyses_[entry]->closure.count(doc.key)) {
                root = entry;
                break;
            }
        }
        // A document that no entry reaches is analysed as a root of its own.
        if (root.empty()) {
            root = doc.key;
            ensure(root);
        }
        roots[uri] = root;
    }
    // Analyses that no entry and no document needs any more.
    for (auto it = analyses_.begin(); it != analyses_.end();) {
        const bool entry = std::find(entries.begin(), entries.end(), it->first) != entries.end();
        bool used = entry;
        for (const auto& [uri, root] : roots) used = used || root == it->first;
        // Frees the unused analysis, so pointers from AnalysisOf or Analyses must not be kept
        // across a Refresh.
        it = used ? std::next(it) : analyses_.erase(it);
    }
    std::vector<std::string> redone;
    for (const auto& [uri, root] : roots) {
        const auto before = doc_roots_.find(uri);
        if (done.count(root) || before == doc_roots_.end() || before->second != root) {
            redone.push_back(uri);
        }
    }
    doc_roots_ = std::move(roots);
    return redone;
}

const ScriptAnalysis* Workspace::AnalysisOf(const std::string& uri, uint32_t* file) const {
    const auto root = doc_roots_.find(uri);
    const auto doc = docs_.find(uri);
    // Null for a document opened since the last Refresh. `*file` is written only on success.
    if (root == doc_roots_.end() || doc == docs_.end()) return nullptr;
    const auto it = analyses_.find(root->second);
    if (it == analyses_.end()) return nullptr;
    const ScriptAnalysis& a = *it->second;
    for (std::size_t i = 0; i < a.file_keys.size(); ++i) {
        if (a.file_keys[i] == doc->second.key) {
            *file = uint32_t(i);
            return &a;
        }
    }
    return nullptr;
}

std::vector<std::string> Workspace::KnownKeys() const {
    // The set sorts the keys and merges those that several URIs, or a document and a disk entry,
    // have in common.
    std::set<std::string> keys;
    for (const auto& [uri, doc] : docs_) keys.insert(doc.key);
    for (const auto& [key, entry] : disk_) {
        if (entry.read) keys.insert(key);
    }
    return {keys.begin(), keys.end()};
}

std::vector<const ScriptAnalysis*> Workspace::Analyses() const {
    std::vector<const ScriptAnalysis*> out;
    for (const auto& [root, analysis] : analyses_) {
        if (analysis) out.push_back(analysis.get());
    }
    return out;
}
