// format_command.cpp - read, decode, lay out, encode, then print, write or
// compare, one FILE at a time.
#include "tools/format_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cblparse/format.h"
#include "tools/cblparse_limits.h"
#include "tools/output_file.h"
#include "tools/script_encoding.h"

namespace {

// Exit statuses, as for a parse.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;  // also: --check found a FILE that would change
constexpr int kExitUnreadable = 2;
constexpr int kExitOutput = 3;

void Complain(const std::string& text) {
    std::fprintf(stderr, "cblparse: %s\n", text.c_str());
}

// "FILE:LINE:COL: error: MESSAGE", 1-based.
void ReportAt(const std::string& file, CBLPARSE_TEXT_POSITION position,
              const std::string& message) {
    std::fprintf(stderr, "%s:%u:%u: error: %s\n", file.c_str(), unsigned(position.line + 1),
                 unsigned(position.column + 1), message.c_str());
}

// The place right after the last unit of `text`.
CBLPARSE_TEXT_POSITION EndOf(const CBLPARSE_TEXT& text) {
    CBLPARSE_TEXT_POSITION position;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        ++position.line;
        line_start = i + 1;
    }
    position.column = uint32_t(text.size() - line_start);
    return position;
}

enum class ReadStatus { kRead, kUnreadable, kTooBig };

// The whole file, never more than kMaxFormatBytes of it (a pipe or a device
// is read one byte past the bound to know).
ReadStatus ReadBytes(const std::string& path, std::string* bytes, std::string* why) {
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        *why = std::strerror(errno);
        return ReadStatus::kUnreadable;
    }
    ReadStatus status = ReadStatus::kRead;
    // Read straight into the string, sized once by what the file says it
    // holds (a file that grows meanwhile is still read to its end).
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) bytes->reserve(std::size_t(std::min<std::uintmax_t>(size, kMaxFormatBytes)) + 1);
    for (;;) {
        const std::size_t had = bytes->size();
        const std::size_t room =
            std::max(kReadChunk, std::min(bytes->capacity() - had, kMaxFormatBytes + 1 - had));
        bytes->resize(had + room);
        const std::size_t n = std::fread(bytes->data() + had, 1, room, stream);
        bytes->resize(had + n);
        if (bytes->size() > kMaxFormatBytes) {
            status = ReadStatus::kTooBig;
            break;
        }
        if (n < room) {
            if (std::ferror(stream)) {
                *why = std::strerror(errno);
                status = ReadStatus::kUnreadable;
            }
            break;
        }
    }
    std::fclose(stream);
    return status;
}

bool Writable(const std::string& path, std::string* why) {
#if defined(_WIN32)
    (void)path;
    (void)why;
    return true;
#else
    // The file is put in place by a rename, which a read-only file does not
    // stop: it is asked first.
    if (access(path.c_str(), W_OK) == 0) return true;
    *why = std::strerror(errno);
    return false;
#endif
}

int WriteInPlace(const std::string& named, const std::string& bytes) {
    // A link stays a link: the file it leads to is the one replaced.
    std::error_code ec;
    std::string path = named;
    if (std::filesystem::is_symlink(named, ec)) {
        const std::filesystem::path target = std::filesystem::canonical(named, ec);
        if (!ec) path = target.string();
    }
    std::string why;
    if (!Writable(path, &why)) {
        Complain("cannot write '" + path + "': " + why);
        return kExitOutput;
    }
    OutputFile file;
    if (!file.Open(path, &why, /*keep_permissions=*/true)) {
        Complain(why);
        return kExitOutput;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file.stream());
    if (!file.Commit(&why)) {
        Complain(why);
        return kExitOutput;
    }
    return kExitDone;
}

int FormatFile(const std::string& path, const Options& options) {
    std::string bytes;
    std::string why;
    switch (ReadBytes(path, &bytes, &why)) {
        case ReadStatus::kUnreadable:
            Complain("cannot read '" + path + "': " + why);
            return kExitUnreadable;
        case ReadStatus::kTooBig:
            Complain("cannot read '" + path + "': more than " + std::to_string(kMaxFormatBytes) +
                     " bytes");
            return kExitUnreadable;
        case ReadStatus::kRead:
            break;
    }
    const ScriptText script = DecodeScript(bytes);
    if (!script.ok) {
        ReportAt(path, EndOf(script.text), script.problem);
        return kExitRefused;
    }
    CBLPARSE_FORMAT_OPTIONS format;
    format.indent = options.indent;
    const CBLPARSE_FORMAT_RESULT laid = FormatScript(script.text, format);
    if (!laid.ok) {
        ReportAt(path, laid.position, laid.message);
        return kExitRefused;
    }
    const std::string out = EncodeScript(laid.text, script.encoding);
    if (options.format_check) {
        if (out == bytes) return kExitDone;
        std::printf("%s\n", path.c_str());
        return kExitRefused;
    }
    if (options.format_write) return out == bytes ? kExitDone : WriteInPlace(path, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitDone;
}

}  // namespace

int RunFormat(const Options& options) {
#if defined(_WIN32)
    // The layout's bytes as they are: no LF turned into CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int status = kExitDone;
    for (const std::string& path : options.files) {
        status = std::max(status, FormatFile(path, options));
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("cannot write standard output: ") + std::strerror(errno));
        status = std::max(status, kExitOutput);
    }
    return status;
}
