// zip_source.cpp - a zip archive (".pak", ".mpak") as a source, read by our
// own zip reader (zip_archive.h) on every platform.
//
// Entry names are compared ignoring ASCII case, with '\' read as '/': the
// archives are made on Windows, where the game's names are case-blind.
// The archive stays open while it is mounted; it is indexed once.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/standins/filesystem/error_line.h"
#include "platform/standins/filesystem/path_names.h"
#include "platform/standins/filesystem/source.h"
#include "platform/standins/filesystem/zip_archive.h"

namespace fs_src {

namespace {

// The archive's bytes on disk, read at any offset.
class DiskZipBytes final : public fs_zip::ZipBytes {
public:
    DiskZipBytes(FILE* file, std::uint64_t size) : file_(file), size_(size) {}
    ~DiskZipBytes() override { std::fclose(file_); }
    DiskZipBytes(const DiskZipBytes&) = delete;
    DiskZipBytes& operator=(const DiskZipBytes&) = delete;

    std::uint64_t size() const override { return size_; }
    bool read_at(std::uint64_t offset, unsigned char* out, std::size_t count) const override {
        if (offset > size_ || count > size_ - offset) return false;
#if defined(_WIN32)
        if (_fseeki64(file_, static_cast<__int64>(offset), SEEK_SET) != 0) return false;
#else
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
        return std::fread(out, 1, count, file_) == count;
    }

private:
    FILE* file_;
    std::uint64_t size_;
};

class ZipSource final : public Source {
public:
    ZipSource(const std::string& given, int flags, std::unique_ptr<DiskZipBytes> bytes,
              std::vector<fs_zip::ZipEntry> entries)
        : Source(given, flags), bytes_(std::move(bytes)), entries_(std::move(entries)) {}

    bool has(const std::string& relative) const override {
        return fs_zip::find_zip_entry(entries_, fs_names::lower_ascii(relative)) != nullptr;
    }

    ReadResult read(const std::string& relative, FileBytes& out) const override {
        const fs_zip::ZipEntry* entry =
            fs_zip::find_zip_entry(entries_, fs_names::lower_ascii(relative));
        if (!entry) return ReadResult::kMissing;
        std::string why;
        const ReadResult result = fs_zip::read_zip_entry(*bytes_, *entry, out, &why);
        if (result == ReadResult::kTooLarge) {
            // The disk's wording, and which archive holds the entry.
            fs_log::error_line("file larger than the script limit: '%s' in archive '%s'",
                               entry->name.c_str(), given().c_str());
            return ReadResult::kRefused;
        }
        if (result != ReadResult::kFailed || why.empty()) return result;
        // One line naming the entry, the archive and the fault.
        fs_log::error_line("cannot read '%s' in archive '%s': %s", entry->name.c_str(),
                           given().c_str(), why.c_str());
        return ReadResult::kRefused;
    }

private:
    std::unique_ptr<DiskZipBytes> bytes_;
    std::vector<fs_zip::ZipEntry> entries_;
};

}  // namespace

std::unique_ptr<Source> make_zip_source(const std::string& given, int flags, ArchiveOpen* status,
                                        std::string* why) {
    const std::string path = fs_names::disk_name(given);
    if (!is_disk_file(path)) {
        *status = ArchiveOpen::kMissing;
        return nullptr;
    }
    *status = ArchiveOpen::kUnreadable;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), ec);
    FILE* file = ec ? nullptr : open_regular_file(path);
    if (!file) {
        *why = "cannot open the file";
        return nullptr;
    }
    auto bytes = std::make_unique<DiskZipBytes>(file, size);
    std::vector<fs_zip::ZipEntry> entries;
    if (!fs_zip::index_zip(*bytes, &entries, why)) return nullptr;
    *status = ArchiveOpen::kOk;
    return std::make_unique<ZipSource>(given, flags, std::move(bytes), std::move(entries));
}

}  // namespace fs_src
