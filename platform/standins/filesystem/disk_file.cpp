// disk_file.cpp - whole-file reads from the disk through stdio.
//
// Names are queried through os_path (the file calls' code page on Windows)
// and opened with fopen, which takes a narrow name in that same code page.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/standins/filesystem/file_bytes.h"
#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/os_path.h"

namespace fs_src {

bool is_disk_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(fs_os::os_path(path), ec);
}

ReadResult read_disk_file(const std::string& path, FileBytes& out) {
    std::error_code ec;
    const std::filesystem::path p = fs_os::os_path(path);
    if (!std::filesystem::is_regular_file(p, ec)) return ReadResult::kMissing;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (ec) return ReadResult::kFailed;
    if (size > fs_limits::kMaxScriptBytes) return ReadResult::kTooLarge;

    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return ReadResult::kFailed;
    // One block of exactly the file's size (one byte for an empty file, so
    // that a readable empty file is told apart from a failed allocation).
    auto* block = static_cast<unsigned char*>(heap_alloc(size ? std::size_t(size) : 1));
    if (!block) {
        std::fclose(f);
        return ReadResult::kFailed;
    }
    const std::size_t got = std::fread(block, 1, std::size_t(size), f);
    const bool error = std::ferror(f) != 0;
    std::fclose(f);
    if (error || got != size) {
        // Shrunk or failed under us: better no text than a silently short one.
        heap_free(block);
        return ReadResult::kFailed;
    }
    out.adopt(block, got);
    return ReadResult::kOk;
}

}  // namespace fs_src
