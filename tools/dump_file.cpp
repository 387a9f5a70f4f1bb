// dump_file.cpp - ReadDumpFile: the dump's bytes, bounded by kMaxDumpBytes.
#include "tools/dump_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/cblparse_limits.h"

namespace {

using Block = std::unique_ptr<unsigned char, decltype(&std::free)>;

Block Allocate(std::size_t bytes) {
    return Block(static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1)), &std::free);
}

// The size of an open regular file; false for anything else (a FIFO or a
// device has no size to go by) or when it cannot be told.
bool RegularFileSize(FILE* stream, unsigned long long* size) {
#if defined(_WIN32)
    struct _stat64 info;
    if (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return false;
#endif
    if (info.st_size < 0) return false;
    *size = static_cast<unsigned long long>(info.st_size);
    return true;
}

// Fills `room` bytes at `at` or up to the end of the stream; the count read,
// with `failed` set on a read error.
std::size_t Fill(FILE* stream, unsigned char* at, std::size_t room, bool* failed) {
    std::size_t done = 0;
    while (done < room) {
        const std::size_t want = room - done < kReadChunk ? room - done : kReadChunk;
        const std::size_t n = std::fread(at + done, 1, want, stream);
        done += n;
        if (n < want) {
            *failed = std::ferror(stream) != 0;
            break;
        }
    }
    return done;
}

// A stream of unknown length: read in pieces up to `limit` bytes, then joined
// into one block only when it ended within the bound.
void ReadPieces(FILE* stream, std::size_t limit, DumpFile* file) {
    std::vector<Block> pieces;
    std::size_t total = 0;
    bool ended = false, failed = false;
    while (!ended && total < limit) {
        const std::size_t room = limit - total < kDumpPieceBytes ? limit - total : kDumpPieceBytes;
        Block piece = Allocate(room);
        if (!piece) {
            file->reason = "out of memory";
            return;
        }
        const std::size_t n = Fill(stream, piece.get(), room, &failed);
        total += n;
        ended = n < room;
        pieces.push_back(std::move(piece));
        if (failed) {
            file->reason = std::strerror(errno);
            return;
        }
    }
    if (total > kMaxDumpBytes) {
        file->status = DumpFile::Status::kTooBig;
        return;
    }
    Block whole = Allocate(total);
    if (!whole) {
        file->reason = "out of memory";
        return;
    }
    std::size_t at = 0;
    for (const Block& piece : pieces) {
        const std::size_t n = total - at < kDumpPieceBytes ? total - at : kDumpPieceBytes;
        std::memcpy(whole.get() + at, piece.get(), n);
        at += n;
    }
    file->bytes = std::move(whole);
    file->size = total;
    file->status = DumpFile::Status::kRead;
}

// A regular file of `expected` bytes, within the bound: one block of its
// size and one byte more, to see that it has not grown since.
void ReadRegular(FILE* stream, std::size_t expected, DumpFile* file) {
    Block whole = Allocate(expected + 1);
    if (!whole) {
        file->reason = "out of memory";
        return;
    }
    bool failed = false;
    const std::size_t n = Fill(stream, whole.get(), expected + 1, &failed);
    if (failed) {
        file->reason = std::strerror(errno);
        return;
    }
    if (n > expected) {
        file->reason = "it grew while it was read";
        return;
    }
    file->bytes = std::move(whole);
    file->size = n;
    file->status = DumpFile::Status::kRead;
}

}  // namespace

DumpFile ReadDumpFile(const std::string& path) {
    DumpFile file;
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        file.reason = std::strerror(errno);
        return file;
    }
    unsigned long long size = 0;
    if (!RegularFileSize(stream, &size)) {
        // One byte past the bound is enough to know.
        ReadPieces(stream, kMaxDumpBytes + 1, &file);
    } else if (size > kMaxDumpBytes) {
        file.status = DumpFile::Status::kTooBig;
    } else {
        ReadRegular(stream, static_cast<std::size_t>(size), &file);
    }
    std::fclose(stream);
    return file;
}
