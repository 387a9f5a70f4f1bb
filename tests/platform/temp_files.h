// temp_files.h - a private temporary folder per test and small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "filesystem_api.h"
#include "memory_source.h"

namespace platform_test {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hm_platform_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `bytes` to path()/relative, making the folders on the way.
    std::string write(const std::string& relative, std::string_view bytes) const {
        const std::filesystem::path p = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p.string();
    }

private:
    std::string path_;
};

// The loaded text as UTF-16, or "<null>" spelled out for a failed load.
inline std::u16string load(const char* name) {
    wchar16* text = fs::load_wide_string(name);
    if (!text) return u"<null>";
    std::u16string out(reinterpret_cast<const char16_t*>(text));
    delete[] text;
    return out;
}

// root_path's text; frees the record.
inline std::string rooted(const char* name) {
    string_base r = fs::root_path(name);
    std::string out = r.c_str();
    std::free(r.data);
    return out;
}

// Every test starts and ends with no source and no in-memory file.
inline void reset_sources() {
    fs::shutdown();
    fs_mem::clear();
}

}  // namespace platform_test
