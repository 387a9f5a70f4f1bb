// disk_file.cpp - reading files from the disk through stdio: whole, or as a
// text decoded piece by piece.
//
// Names are queried through os_path (the file calls' code page on Windows)
// and opened with fopen, which takes a narrow name in that same code page.
#include <cstdio>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/standins/filesystem/decode.h"
#include "platform/standins/filesystem/file_bytes.h"
#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/os_path.h"
#include "platform/standins/filesystem/streamed_text.h"

namespace fs_src {

namespace {

// Opens an existing regular file for reading and takes its size, which must
// be within the script limit.
ReadResult open_disk_file(const std::string& path, FILE** file, std::size_t* size) {
    std::error_code ec;
    const std::filesystem::path p = fs_os::os_path(path);
    if (!std::filesystem::is_regular_file(p, ec)) return ReadResult::kMissing;
    const std::uintmax_t bytes = std::filesystem::file_size(p, ec);
    if (ec) return ReadResult::kFailed;
    if (bytes > fs_limits::kMaxScriptBytes) return ReadResult::kTooLarge;
    *file = open_regular_file(path);
    if (!*file) return ReadResult::kFailed;
    *size = std::size_t(bytes);
    return ReadResult::kOk;
}

class FileStream final : public ByteStream {
public:
    explicit FileStream(FILE* file) : file_(file) {}
    bool read(unsigned char* into, std::size_t want, std::size_t* got) override {
        *got = std::fread(into, 1, want, file_);
        return std::ferror(file_) == 0;
    }

private:
    FILE* file_;
};

}  // namespace

bool is_disk_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(fs_os::os_path(path), ec);
}

FILE* open_regular_file(const std::string& path) {
#if defined(_WIN32)
    // No FIFOs on these disks; a device name is not a regular file.
    if (!is_disk_file(path)) return nullptr;
    return std::fopen(path.c_str(), "rb");
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer. The kind is
    // checked on the opened file itself, so nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
#endif
}

const char* unusable_disk_entry(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(fs_os::os_path(path), ec);
    if (ec) {
        if (ec == std::errc::too_many_symbolic_link_levels) return "it is a symbolic link loop";
        return nullptr;  // missing or out of reach: such a source finds nothing
    }
    switch (st.type()) {
        case std::filesystem::file_type::fifo:
            return "it is a FIFO";
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return "it is a device";
        case std::filesystem::file_type::socket:
            return "it is a socket";
        default:
            return nullptr;
    }
}

ReadResult read_disk_file(const std::string& path, FileBytes& out) {
    FILE* f = nullptr;
    std::size_t size = 0;
    const ReadResult opened = open_disk_file(path, &f, &size);
    if (opened != ReadResult::kOk) return opened;
    // One block of exactly the file's size (one byte for an empty file, so
    // that a readable empty file is told apart from a failed allocation).
    auto* block = static_cast<unsigned char*>(heap_alloc(size ? size : 1));
    if (!block) {
        std::fclose(f);
        return ReadResult::kFailed;
    }
    const std::size_t got = std::fread(block, 1, size, f);
    // One byte more tells a file that grew since its size was taken.
    const bool grew = got == size && std::fgetc(f) != EOF;
    const bool error = std::ferror(f) != 0;
    std::fclose(f);
    if (error || got != size || grew) {
        // Shrunk, grew or failed under us: better no text than a silently
        // cut one.
        heap_free(block);
        return ReadResult::kFailed;
    }
    out.adopt(block, got);
    return ReadResult::kOk;
}

ReadResult load_disk_text(const std::string& path, wchar16** text) {
    if (!fs_decode::kNarrowTextInPieces) {
        FileBytes bytes;
        return decode_whole(read_disk_file(path, bytes), bytes, text);
    }
    FILE* f = nullptr;
    std::size_t size = 0;
    const ReadResult opened = open_disk_file(path, &f, &size);
    if (opened != ReadResult::kOk) return opened;
    // Unbuffered: the pieces are big, and stdio's own buffer would only add
    // one more copy of every byte.
    std::setvbuf(f, nullptr, _IONBF, 0);
    FileStream stream(f);
    const ReadResult result =
        read_streamed_text(stream, size, fs_limits::kDiskReadChunkBytes, text);
    std::fclose(f);
    return result;
}

}  // namespace fs_src
