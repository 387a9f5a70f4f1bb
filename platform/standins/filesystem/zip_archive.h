// zip_archive.h - the zip reader under the archive sources, over zlib.
//
// index_zip reads an archive's end record and central directory, checks every
// entry against its local header and the file's bounds, and gives the entries
// sorted by their lookup key (the cleaned name in ASCII lower case, '\' read
// as '/'), or false with one reason. read_zip_entry reads one entry, stored
// or deflated, into a C-heap block of exactly its declared size, checking
// the size and the CRC; on failure it gives a reason and no bytes.
//
// Bounds (fs_limits): entry count, name length, entry size, the deflate ratio.
// Nothing is allocated from a size the archive declares unless the bound
// holds. Archives in the zip64 form, spanning disks or with bytes after the
// end record's comment are refused. Entries whose names leave the archive
// (a ".." above their start, a drive, a leading separator) or that cannot be
// one file's one name (a ".." that stays inside, a ':', a NUL) refuse the
// archive, with that reason;
// encrypted entries and methods other than stored (0) and deflated (8) are
// indexed but refused when read. Folder entries are left out.
// The reader never writes, and keeps no state besides what it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/standins/filesystem/file_bytes.h"

namespace fs_zip {

// Random reads of the archive's bytes: a disk file, or memory in the tests
// and the fuzz target.
class ZipBytes {
public:
    virtual ~ZipBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `count` bytes from `offset`, or false.
    virtual bool read_at(std::uint64_t offset, unsigned char* out, std::size_t count) const = 0;
};

struct ZipEntry {
    std::string key;   // lookup key: cleaned, '/'-separated, ASCII lower case
    std::string name;  // as stored, for messages
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packed = 0;       // bytes in the archive
    std::uint32_t size = 0;         // bytes once read
    std::uint64_t data_offset = 0;  // first packed byte, after the local header
};

// Fills `entries` (sorted by key; of two equal keys the first in the
// directory comes first) or gives false and the reason.
bool index_zip(const ZipBytes& bytes, std::vector<ZipEntry>* entries, std::string* why);

// The entry with `key`, or null.
const ZipEntry* find_zip_entry(const std::vector<ZipEntry>& entries, const std::string& key);

// kOk with the bytes; kTooLarge over kMaxArchiveEntryBytes; kFailed with a
// reason in `why` (empty when memory ran out).
fs_src::ReadResult read_zip_entry(const ZipBytes& bytes, const ZipEntry& entry,
                                  fs_src::FileBytes& out, std::string* why);

}  // namespace fs_zip
