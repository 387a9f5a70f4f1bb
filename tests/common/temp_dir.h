// temp_dir.h - a private temporary folder for one test, removed with its owner.
//
// Contract: TempDir dir("prefix") makes a fresh folder with mkdtemp under the
// system's temporary folder (TMPDIR when set); path() is empty when it could
// not be made, so callers assert on it first. write("a/b.ini", bytes) puts a
// file below it (folders made on the way). Everything goes with the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace test_files {

class TempDir {
public:
    explicit TempDir(const char* prefix = "hm_test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    // Writes `bytes` to path()/relative, making the folders on the way. The
    // file's path, or an empty string when it could not be written.
    std::string write(const std::string& relative, std::string_view bytes) const {
        const std::filesystem::path p = std::filesystem::path(path_) / relative;
        std::error_code ignored;
        std::filesystem::create_directories(p.parent_path(), ignored);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return out ? p.string() : std::string();
    }

private:
    std::string path_;
};

}  // namespace test_files
