// memory_source.cpp - the in-memory file set.
#include "platform/standins/filesystem/memory_source.h"

#include <map>
#include <vector>

#include "platform/standins/filesystem/memory_set.h"
#include "platform/standins/filesystem/path_names.h"

namespace fs_src {

namespace {

// Keeps named files in memory and serves them through the same interface as any other source.
// add_file reduces a name to a cleaned relative key, and has and read look that key up exactly as
// handed in, so their callers must pass names cleaned the same way. All of it shares one static
// set, which memory_source hides while the map is empty.
class MemorySource final : public Source {
public:
    MemorySource() : Source(fs_mem::kRoot, 0) {}

    bool has(const std::string& relative) const override {
        return files_.find(relative) != files_.end();
    }
    ReadResult read(const std::string& relative, FileBytes& out) const override {
        auto it = files_.find(relative);
        if (it == files_.end()) return ReadResult::kMissing;
        out.view(it->second.data(), it->second.size());
        return ReadResult::kOk;
    }

    std::map<std::string, std::vector<unsigned char>> files_;
};

MemorySource& the_set() {
    static MemorySource set;
    return set;
}

}  // namespace

const Source* memory_source() {
    const MemorySource& set = the_set();
    return set.files_.empty() ? nullptr : &set;
}

}  // namespace fs_src

namespace fs_mem {

bool add_file(const char* name, const void* bytes, std::size_t size) {
    if (!name || (size && !bytes)) return false;
    const std::string normal = fs_names::normalise(name);
    std::string_view relative = normal;
    std::string_view inside;
    if (fs_names::split_rooted(normal, kRoot, &inside)) relative = inside;
    std::string key;
    if (!fs_names::clean_relative(relative, &key)) return false;
    // Reached only once the name has passed, because [] creates a missing entry and a stray one
    // would make memory_source offer the set.
    std::vector<unsigned char>& file = fs_src::the_set().files_[key];
    const auto* p = static_cast<const unsigned char*>(bytes);
    // Null bytes are allowed with size 0; the entry stays as an empty file that has still finds.
    if (size)
        file.assign(p, p + size);
    else
        file.clear();
    return true;
}

void clear() {
    fs_src::the_set().files_.clear();
}

}  // namespace fs_mem
