// script_workspace.h - the files the server knows and the analyses it keeps: open
// documents (their unsaved text), files read from the root folder on disk,
// the overlay every parse reads them from, the include graph, the settings.
//
// Contract:
// - A file is named by its key (file_uri.h): relative to the root inside it,
//   absolute outside; a document without a local file path has the key
//   "~doc/N.ini". Keys are the names the parse sees.
// - Every parse reads only the workspace's overlay, which is sealed: the
//   open documents (they shadow the disk) and the files of the root folder
//   the workspace has read. Nothing else is read, ever: not the server's
//   working folder, not a file outside the root, not a file of another host.
//   Include names resolve as the parser resolves them, against the root.
// - A disk file is read when an analysis first asks for it, and read again
//   only when its stamp (time and size) changes. A file larger than
//   workspace_limits::kMaxDiskFileBytes is refused without being read, once:
//   its stamp is remembered, and it is looked at again only when it changes.
// - Each analysis is a whole parse of a root (an entry script, or an open
//   document no entry includes) with everything it includes; it knows the
//   keys it read or asked for (its closure). Refresh() redoes only the
//   analyses whose closure holds a changed key, and tells which documents
//   they cover.
// - An analysis owns its records; pointers into one hold until the next
//   Refresh or change of settings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cblparse/overlay.h"
#include "cblparse/syntax.h"
#include "lsp/workspace/open_document.h"
#include "lsp/workspace/settings.h"

struct ScriptAnalysis {
    std::string root;  // the key of the analysed script
    CBLPARSE_ANALYSIS result;
    std::vector<std::string> file_keys;  // the key of each entry of result.files
    std::set<std::string> closure;       // every key the parse read or asked for
    // Keys asked for that have no text, and why: "" when no such file exists.
    std::map<std::string, std::string> unread;
};

class Workspace {
public:
    Workspace();

    const Settings& settings() const { return settings_; }
    // New settings: the keys of open documents follow the root, every
    // analysis is done again at the next Refresh.
    void SetSettings(Settings settings);

    enum class OpenResult { kOpen, kTooMany, kRefusedUri };
    OpenResult Open(const std::string& uri, std::string text, int64_t version);
    // False when the document is not open.
    bool Change(const std::string& uri, std::vector<TextChange>& changes, int64_t version);
    bool Close(const std::string& uri);
    OpenDocument* Document(const std::string& uri);
    std::vector<std::string> OpenUris() const;

    // The key of an open document, or of a local file URI; empty for none.
    std::string KeyOfUri(const std::string& uri) const;
    // The URI of a key: its document's, or its file's; empty for none.
    std::string UriOfKey(const std::string& key) const;
    // The file's path on disk, for a hover ("" for none).
    std::string PathOfKeyOnDisk(const std::string& key) const;

    // A file changed on disk (a watched-file event): its stamp is looked at
    // again at the next Refresh. The key, or empty when the URI names no
    // file the workspace could read.
    std::string DiskChanged(const std::string& uri);

    // Brings the analyses up to date after `changed` keys changed (every one
    // when `all`); the URIs of the open documents whose analysis was redone.
    std::vector<std::string> Refresh(const std::vector<std::string>& changed, bool all = false);

    // The analysis an open document is checked through and the entry of its
    // file there (the first one), or null when it has none.
    const ScriptAnalysis* AnalysisOf(const std::string& uri, uint32_t* file) const;

    // Every analysis kept, by root key.
    std::vector<const ScriptAnalysis*> Analyses() const;

    // Every key with a text: open documents and the disk files read.
    std::vector<std::string> KnownKeys() const;

    // For tests and the benchmark: the analyses done so far, and the disk
    // files read so far.
    uint64_t AnalysesRun() const { return analyses_run_; }
    uint64_t DiskReads() const { return disk_reads_; }

private:
    struct Doc {
        std::string key;
        std::unique_ptr<OpenDocument> text;
    };
    struct DiskEntry {
        int64_t time = 0;
        uint64_t size = 0;
        bool exists = false;
        bool read = false;  // its text is in the overlay
        std::string why;    // why it is not read, when it exists
    };

    std::string DocumentKey(const std::string& uri);
    bool IsOpenKey(const std::string& key) const;
    void PutDocument(const Doc& doc);
    // Looks at a disk file again; true when its text in the overlay changed.
    bool LookAtDisk(const std::string& key, std::size_t* reads_left);
    std::vector<std::string> EntryKeys();
    std::unique_ptr<ScriptAnalysis> Analyze(const std::string& root);

    Settings settings_;
    CBLPARSE_OVERLAY overlay_;
    std::map<std::string, Doc> docs_;  // by URI
    std::map<std::string, DiskEntry> disk_;
    std::map<std::string, std::unique_ptr<ScriptAnalysis>> analyses_;  // by root key
    std::map<std::string, std::string> doc_roots_;                     // URI -> root key
    int untitled_ = 0;
    uint64_t analyses_run_ = 0;
    uint64_t disk_reads_ = 0;
};
