// zip_source.cpp - a zip archive (".pak", ".mpak") as a source, through
// libzip when the build found it; without it archives are unsupported.
//
// Entry names are compared ignoring ASCII case, with '\' read as '/': the
// archives are made on Windows, where the game's names are case-blind.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/path_names.h"
#include "platform/standins/filesystem/source.h"

#if defined(HM_HAVE_LIBZIP)
#include <zip.h>
#endif

namespace fs_src {

#if defined(HM_HAVE_LIBZIP)

namespace {

class ZipSource final : public Source {
public:
    ZipSource(const std::string& given, int flags, zip_t* archive)
        : Source(given, flags), archive_(archive) {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!name) continue;
            std::string key;
            if (!fs_names::clean_relative(fs_names::normalise(name), &key)) continue;
            const std::size_t len = std::char_traits<char>::length(name);
            if (len && fs_names::is_separator(name[len - 1])) continue;  // a folder entry
            index_.emplace_back(fs_names::lower_ascii(key), zip_uint64_t(i));
        }
        // Stable: of two entries with the same name, the first stays ahead.
        std::stable_sort(index_.begin(), index_.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }
    ~ZipSource() override { zip_discard(archive_); }

    bool has(const std::string& relative) const override {
        zip_uint64_t unused;
        return find(relative, &unused);
    }

    ReadResult read(const std::string& relative, FileBytes& out) const override {
        zip_uint64_t index;
        if (!find(relative, &index)) return ReadResult::kMissing;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            return ReadResult::kFailed;
        }
        if (st.size > fs_limits::kMaxScriptBytes) return ReadResult::kTooLarge;
        const std::size_t size = std::size_t(st.size);
        auto* block = static_cast<unsigned char*>(heap_alloc(size ? size : 1));
        if (!block) return ReadResult::kFailed;
        zip_file_t* file = zip_fopen_index(archive_, index, 0);
        if (!file) {
            heap_free(block);
            return ReadResult::kFailed;
        }
        std::size_t got = 0;
        while (got < size) {
            const zip_int64_t n = zip_fread(file, block + got, size - got);
            if (n <= 0) break;
            got += std::size_t(n);
        }
        // One more read must find the end: that is where libzip checks the CRC.
        unsigned char extra;
        const zip_int64_t tail = got == size ? zip_fread(file, &extra, 1) : -1;
        zip_fclose(file);
        if (got != size || tail != 0) {
            heap_free(block);
            return ReadResult::kFailed;
        }
        out.adopt(block, size);
        return ReadResult::kOk;
    }

private:
    using Entry = std::pair<std::string, zip_uint64_t>;

    bool find(const std::string& relative, zip_uint64_t* index) const {
        const std::string key = fs_names::lower_ascii(relative);
        auto it =
            std::lower_bound(index_.begin(), index_.end(), key,
                             [](const Entry& e, const std::string& k) { return e.first < k; });
        if (it == index_.end() || it->first != key) return false;
        *index = it->second;
        return true;
    }

    zip_t* archive_;
    std::vector<Entry> index_;
};

}  // namespace

std::unique_ptr<Source> make_zip_source(const std::string& given, int flags, ArchiveOpen* status,
                                        std::string* why) {
    const std::string path = fs_names::disk_name(given);
    if (!is_disk_file(path)) {
        *status = ArchiveOpen::kMissing;
        return nullptr;
    }
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        *why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        *status = ArchiveOpen::kUnreadable;
        return nullptr;
    }
    *status = ArchiveOpen::kOk;
    return std::make_unique<ZipSource>(given, flags, archive);
}

#else  // no libzip

std::unique_ptr<Source> make_zip_source(const std::string& given, int, ArchiveOpen* status,
                                        std::string* why) {
    if (!is_disk_file(fs_names::disk_name(given))) {
        *status = ArchiveOpen::kMissing;
        return nullptr;
    }
    *why = "archives are not supported by this build";
    *status = ArchiveOpen::kUnsupported;
    return nullptr;
}

#endif

}  // namespace fs_src
