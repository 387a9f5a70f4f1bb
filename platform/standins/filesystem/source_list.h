// source_list.h - the mounted sources and how a file name is found in them.
//
// Which source wins: the one added LAST. Every lookup walks the sources from
// the newest to the oldest (the in-memory file set, memory_source.h, before
// all of them). The launcher adds the numbered archives data0..63.pak first,
// then the loose data folders, then the .mpak archives and last the locale
// sources. With "last wins" a higher-numbered archive patches a lower one,
// a file dropped into a data folder replaces the shipped archived copy
// (what a modder expects), and the .mpak and locale sources override
// everything before them. (The engine's own Engine/Data folder is added after
// the game's folders and so overrides them too; games keep their names
// apart from the engine's.)
//
// Finding a name (both '\' and '/' are separators, see path_names.h):
// 1. A name that begins with a source's root followed by a separator is
//    looked up as given inside that source ("D:\Game\HM/Data/sub/a.ini" is
//    "sub/a.ini" in the folder "D:\Game\HM/Data"). This is how the parser's
//    includes, built from root_path's directory, come back to their source.
// 2. A relative name is looked up in every source, newest first.
// 3. Failing both, a name that exists on disk as given (absolute, or relative
//    to the current directory) is read from there: tools and tests can parse
//    a file without mounting anything.
// Names inside a source may not climb above its root with "..".
//
// The flag word of a source is recorded but does not change the lookup.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/standins/filesystem/source.h"

namespace fs_src {

struct Found {
    enum class Where { kNowhere, kInSource, kRootedInSource, kOnDisk };
    Where where = Where::kNowhere;
    const Source* source = nullptr;
    std::string relative;   // inside `source`
    std::string disk_path;  // for kOnDisk
};

class SourceList {
public:
    void add(std::unique_ptr<Source> source) { sources_.push_back(std::move(source)); }
    void clear() { sources_.clear(); }
    Found find(const char* name) const;

private:
    std::vector<std::unique_ptr<Source>> sources_;
};

// The process's one list.
SourceList& source_list();

}  // namespace fs_src
