// source_list.cpp - lookup across the sources, newest first.
#include "platform/standins/filesystem/source_list.h"

#include "platform/standins/filesystem/memory_set.h"
#include "platform/standins/filesystem/path_names.h"

namespace fs_src {

// Resolves a file name to a source or a disk file, over one process-wide list. find tries the name
// as rooted in a source, then as relative to each source, then on disk, and returns the first hit.
// The source pointer in the result is borrowed, so it must not be used after the list is cleared.
SourceList& source_list() {
    static SourceList list;
    return list;
}

Found SourceList::find(const char* name) const {
    Found found;
    if (!name || !*name) return found;

    // Newest first, the in-memory set ahead of all.
    std::vector<const Source*> order;
    order.reserve(sources_.size() + 1);
    if (const Source* mem = memory_source()) order.push_back(mem);
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it) order.push_back(it->get());

    const std::string normal = fs_names::normalise(name);
    std::string relative;
    for (const Source* s : order) {
        std::string_view inside;
        // A miss moves on to older sources, since several may share a root or nest.
        if (!fs_names::split_rooted(normal, s->root(), &inside)) continue;
        if (!fs_names::clean_relative(inside, &relative) || !s->has(relative)) continue;
        found.where = Found::Where::kRootedInSource;
        found.source = s;
        found.relative = relative;
        return found;
    }
    // Starts only after every root was tried, so a rooted hit in the oldest source beats a
    // relative one in the newest.
    if (!fs_names::is_absolute(normal) && fs_names::clean_relative(normal, &relative)) {
        for (const Source* s : order) {
            if (!s->has(relative)) continue;
            found.where = Found::Where::kInSource;
            found.source = s;
            found.relative = relative;
            return found;
        }
    }
    // Built from the name as given, so ".." and repeated separators are left to the system.
    std::string disk = fs_names::disk_name(name);
    if (is_disk_file(disk)) {
        found.where = Found::Where::kOnDisk;
        found.disk_path = std::move(disk);
    }
    return found;
}

}  // namespace fs_src
