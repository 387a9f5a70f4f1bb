// workspace.h - the files the server knows: open documents (their unsaved
// text), files read from disk as includes lead to them, the settings, and the
// walk over a script and its includes that tells what is declared where.
//
// Contract:
// - A file is named by its key: its path relative to the root, '/' between
//   folders ("levels/all.ini"). A file outside the root has the key
//   "~ext/" + its absolute path; a document without a file path "~doc/N".
//   These are the names the parser is given and sees in the in-memory file
//   set, so a key means the same file to the parser and to the index.
// - Open documents shadow the disk. A disk file is read when first needed and
//   read again when its modification time or size changes.
// - Include names resolve as the parser resolves them: a name with a '/' or
//   '\' relative to the including file's folder, a bare name at the root.
// - Walk() follows a file's statements in order into the files it includes
//   (conditional includes as the settings' variables and the constants known
//   there decide them), at most lsp_limits::kMaxIndexIncludeDepth deep and
//   never into a file already on the way (a cycle).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/lsp/lsp_limits.h"
#include "tools/lsp/position_index.h"
#include "tools/lsp/text_index.h"
#include "tools/variables.h"

struct SettingVariable {
    std::string name;  // "pos" or "pos.y" for a float's member
    ValueType type = ValueType::kUnknown;
    std::string shown;  // the value as the hover shows it
};

struct Settings {
    std::string root;  // a folder on disk; empty: none (documents stand alone)
    std::vector<SettingVariable> variables;
    VariableTable table;               // the same, as the parser's callbacks read them
    std::vector<std::string> entries;  // names relative to the root, or absolute
    bool entries_given = false;
};

// One file's text with its indexes.
struct FileView {
    std::string key;
    std::string text;
    std::unique_ptr<PositionIndex> positions;
    TextIndex index;
    // Declarations, constants and includes in text order: (begin, kind, i)
    // with kind 0, 1, 2 for declarations, constants and includes.
    struct Item {
        uint32_t begin;
        int kind;
        std::size_t i;
    };
    std::vector<Item> items;
    uint64_t generation = 0;  // changes whenever the text does
    bool open = false;        // an open document's text
    bool exists = true;       // false: no such file (empty text)
};

// A declaration or constant known at some point, and the file it is in.
struct KnownDeclaration {
    std::string key;
    const IndexedDeclaration* declaration;
    std::string home_key;  // known until `home_end` in that file
    uint32_t home_end;
};
struct KnownConstant {
    std::string key;
    const IndexedConstant* constant;
};

struct Known {
    std::vector<KnownDeclaration> declarations;
    std::vector<KnownConstant> constants;
    const KnownDeclaration* FindDeclaration(const std::string& name) const;
    const KnownConstant* FindConstant(const std::string& name) const;
};

class Workspace {
public:
    Settings settings;

    // Documents (by URI).
    bool Open(const std::string& uri, std::string text);
    void Close(const std::string& uri);
    FileView* Document(const std::string& uri);
    std::vector<std::string> OpenUris() const;
    void Replace(FileView* view, std::string text);

    // Re-indexes a view whose text was changed in place.
    void Reindex(FileView* view);
    // Gives `view` the index with calls and names (once per text), for the
    // editor features; the walk needs only the light one. Pointers into the
    // view's old index end here.
    void IndexCalls(FileView* view);

    // Applies the settings' root: the keys of open documents follow it.
    void Rekey();

    // The file of `key`, from an open document or the disk (null when the key
    // names nothing that can be read, or the read budget is spent).
    FileView* File(const std::string& key);
    std::string KeyOfUri(const std::string& uri) const;
    std::string UriOfKey(const std::string& key) const;
    std::string DiskPathOfKey(const std::string& key) const;

    // The entries that exist, as keys.
    std::vector<std::string> EntryKeys();

    // The key an include of `from` names, given what is known there; empty
    // when the name cannot be told (an unknown constant or variable) or leaves
    // the root.
    std::string ResolveInclude(const std::string& from, const IndexedInclude& include,
                               const Known& known, std::string* name_out = nullptr) const;
    // Whether a conditional include's comparison holds (plain ones always).
    bool IncludeActive(const IndexedInclude& include, const Known& known) const;

    // What is known at `offset` of `key`, reached from `start` (itself when
    // start == key); false when the walk from `start` never gets there.
    bool KnownAt(const std::string& start, const std::string& key, uint32_t offset, Known* known);
    // What is known at `offset` of `key`: through the first entry that reaches
    // it, else the file alone.
    Known KnownAt(const std::string& key, uint32_t offset);
    // The entry through which `key` is checked (empty: none reaches it).
    std::string EntryOf(const std::string& key);
    // Every file reached from `key` (itself included).
    std::vector<std::string> Closure(const std::string& key);

    // Starts an analysis: resets the disk-read budget.
    void StartAnalysis() {
        reads_left_ = lsp_limits::kMaxFilesPerAnalysis;
        retired_.clear();
    }
    const std::map<std::string, std::unique_ptr<FileView>>& Files() const { return files_; }

private:
    std::map<std::string, std::string> uri_keys_;             // open document URI -> key
    std::map<std::string, std::unique_ptr<FileView>> files_;  // by key
    std::map<std::string, std::pair<int64_t, uint64_t>> disk_stamps_;
    std::vector<std::unique_ptr<FileView>> retired_;
    std::size_t reads_left_ = lsp_limits::kMaxFilesPerAnalysis;
    uint64_t next_generation_ = 1;
    int untitled_ = 0;
};

// A file name as a key: '\\' as '/', "." and ".." resolved, a leading
// "mem:/" (the in-memory set's root) dropped. Empty when it climbs above the
// root or names nothing.
std::string NormalizeKey(const std::string& name);

// URI <-> path (file: URIs, percent-encoding).
std::string PathOfUri(const std::string& uri);
std::string UriOfPath(const std::string& path);
