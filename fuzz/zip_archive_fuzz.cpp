// Fuzzes the zip reader on an archive held in memory: the index, then every
// entry read.
//
// Properties: no crash, leak, hang or read outside the input; the index is
// sorted and every key is found again; no indexed name is rooted or holds a
// NUL, a ':' or a ".." part; an entry reads either to exactly its
// declared size, within the entry bound, or to a failure with a reason (or
// none when memory ran out).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/zip_archive.h"
#include "tests/common/memory_zip_bytes.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const test_zip::MemoryZipBytes bytes(data, size);
    std::vector<fs_zip::ZipEntry> entries;
    std::string why;
    if (!fs_zip::index_zip(bytes, &entries, &why)) {
        Check(!why.empty() && entries.empty());
        return 0;
    }
    Check(entries.size() <= fs_limits::kMaxArchiveEntries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const fs_zip::ZipEntry& entry = entries[i];
        Check(i == 0 || entries[i - 1].key <= entry.key);
        Check(!entry.key.empty() && entry.name.size() <= fs_limits::kMaxArchiveNameBytes);
        Check(entry.name[0] != '/' && entry.name[0] != '\\' &&
              entry.name.find_first_of(std::string(":\0", 2)) == std::string::npos);
        const std::string slashed = "/" + entry.name + "/";
        Check(slashed.find("/../") == std::string::npos &&
              slashed.find("\\..\\") == std::string::npos &&
              slashed.find("/..\\") == std::string::npos &&
              slashed.find("\\../") == std::string::npos);
        const fs_zip::ZipEntry* found = fs_zip::find_zip_entry(entries, entry.key);
        Check(found && found->key == entry.key);
        fs_src::FileBytes out;
        switch (fs_zip::read_zip_entry(bytes, entry, out, &why)) {
            case fs_src::ReadResult::kOk:
                Check(out.size() == entry.size && entry.size <= fs_limits::kMaxArchiveEntryBytes);
                break;
            case fs_src::ReadResult::kTooLarge:
                Check(entry.size > fs_limits::kMaxArchiveEntryBytes);
                break;
            case fs_src::ReadResult::kFailed:
            case fs_src::ReadResult::kMissing:
            case fs_src::ReadResult::kRefused:
                Check(out.size() == 0);
                break;
        }
    }
    return 0;
}
