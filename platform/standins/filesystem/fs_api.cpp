// fs_api.cpp - the fs:: entry points: start, mount, load, root, stop.
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>

#include "imports/filesystem_api.h"
#include "platform/standins/filesystem/error_line.h"
#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/os_path.h"
#include "platform/standins/filesystem/path_names.h"
#include "platform/standins/filesystem/source_list.h"
#include "platform/standins/filesystem/streamed_text.h"
#include "platform/standins/filesystem/trace.h"
#include "support/heap.h"
#include "support/support_limits.h"

namespace {

// ".pak" and ".mpak", in any case.
bool has_archive_suffix(const std::string& path) {
    const std::string low = fs_names::lower_ascii(path);
    auto ends = [&](const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        return low.size() >= n && low.compare(low.size() - n, n, suffix) == 0;
    };
    return ends(".pak") || ends(".mpak");
}

bool is_disk_folder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(fs_os::os_path(path), ec);
}

}  // namespace

namespace fs {

bool init(const char* write_dir, int mode, const char* cache, bool a, bool b) {
    // The stand-in writes nothing and keeps no cache: the call is only traced.
    fs_trace::Line("fs::init").text(write_dir).number(mode).text(cache).flag(a).flag(b).write();
    return true;
}

// A folder on disk is a folder source; any other existing file is opened as an
// archive; a missing path is an archive by its suffix (it then finds nothing)
// and a folder otherwise, looked up lazily in case it is made later.
bool add_source(const char* path, int flags) {
    fs_trace::Line("fs::add_source").text(path).number(flags).write();
    if (!path) return false;
    const std::string given = path;
    const std::string disk = fs_names::disk_name(given);
    if (const char* unusable = fs_src::unusable_disk_entry(disk)) {
        // Neither a folder nor an archive, and never one later: say so once.
        fs_log::error_line("source '%s' skipped: %s", path, unusable);
        return false;
    }
    if (is_disk_folder(disk) || (!fs_src::is_disk_file(disk) && !has_archive_suffix(given))) {
        fs_src::source_list().add(fs_src::make_folder_source(given, flags));
        return true;
    }
    fs_src::ArchiveOpen status;
    std::string why;
    auto archive = fs_src::make_zip_source(given, flags, &status, &why);
    switch (status) {
        case fs_src::ArchiveOpen::kOk:
            fs_src::source_list().add(std::move(archive));
            return true;
        case fs_src::ArchiveOpen::kMissing:
            return true;
        case fs_src::ArchiveOpen::kUnreadable:
            fs_log::error_line("cannot open archive '%s': %s", path, why.c_str());
            return false;
    }
    return false;
}

wchar16* load_wide_string(const char* file_name) {
    const fs_src::Found found = fs_src::source_list().find(file_name);
    wchar16* text = nullptr;
    fs_src::ReadResult result = fs_src::ReadResult::kMissing;
    switch (found.where) {
        case fs_src::Found::Where::kNowhere:
            return nullptr;
        case fs_src::Found::Where::kInSource:
        case fs_src::Found::Where::kRootedInSource:
            result = found.source->read_text(found.relative, &text);
            break;
        case fs_src::Found::Where::kOnDisk:
            result = fs_src::load_disk_text(found.disk_path, &text);
            break;
    }
    switch (result) {
        case fs_src::ReadResult::kOk:
            break;
        case fs_src::ReadResult::kMissing:  // vanished between lookup and read
            return nullptr;
        case fs_src::ReadResult::kTooLarge:
            fs_log::error_line("file larger than the script limit: '%s'", file_name);
            return nullptr;
        case fs_src::ReadResult::kFailed:
            fs_log::error_line("cannot read '%s'", file_name);
            return nullptr;
        case fs_src::ReadResult::kRefused:  // its source has said why
            return nullptr;
    }
    return text;
}

const string_base root_path(const char* file_name) {
    string_base result;
    if (!file_name || !*file_name) return result;
    const fs_src::Found found = fs_src::source_list().find(file_name);
    std::string rooted;
    if (found.where == fs_src::Found::Where::kInSource) {
        const std::string& root = found.source->given();
        rooted = root;
        if (!root.empty() && !fs_names::ends_in_separator(root)) rooted += '/';
        rooted += file_name;
    } else {
        // Rooted names already hold their root; the rest are kept as given.
        rooted = file_name;
    }
    if (rooted.size() > kMaxRecordLength) return result;  // the record could not count it
    auto* block = static_cast<char*>(heap_alloc(rooted.size() + 1));
    if (!block) return result;  // out of memory: the empty record
    std::memcpy(block, rooted.c_str(), rooted.size() + 1);
    result.data = block;
    result.length = result.capacity = uint32_t(rooted.size());
    return result;
}

void shutdown() {
    fs_trace::Line("fs::shutdown").write();
    fs_src::source_list().clear();
}

}  // namespace fs
