// zip_archive.cpp - the zip reader: end record, central directory, local
// headers, stored and deflated entries (zlib's raw inflate).
#include "platform/standins/filesystem/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/path_names.h"
#include "support/heap.h"

namespace fs_zip {

namespace {

// Turns the bytes of a zip archive into a sorted index, then into the contents of single entries.
// index_zip starts from the end record, uses it to locate the central directory, walks that record
// by record and checks each entry against its local header before anything reaches the caller.
// find_zip_entry searches the sorted result, and read_zip_entry uses the offset and sizes recorded
// there, so indexing must come first. Multi-byte fields pass through u16 and u32, and failures
// travel back as a text in `why`. No state is kept between calls.
constexpr std::uint32_t kEndSignature = 0x06054b50;
// Signatures are compared after a little-endian read, so this one lies in the file as the bytes 50
// 4B 01 02.
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kZip64LocatorBytes = 20;
// Length of the fixed part only; the name, extra field and comment follow it, with their lengths
// given inside the fixed part.
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kLocalBytes = 30;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
// With this bit set, the CRC and sizes may follow the packed data instead of standing in the local
// header.
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of `p`
// matters: bytes 34 12 give 0x1234. The caller must have two readable bytes at `p`.
std::uint16_t u16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift; a plain int shifted by 24 could run into the sign bit.
std::uint32_t u32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    // Room for one name of the longest allowed length plus the words and numbers around it.
    // snprintf cuts a longer message and still ends it with a NUL.
    char text[160 + fs_limits::kMaxArchiveNameBytes];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// A name the index does not take: one that reaches outside the archive
// (rooted, a drive, ".." above its start), or that cannot be one file's one
// name (a NUL; a ':', which Windows reads as a drive or a stream; a ".." that
// stays inside but lets two names mean one file). Gives the reason, or null.
const char* unsafe_name(std::string_view name) {
    // Needs a non-empty name, because name[0] is read below; index_zip refuses empty names before
    // calling.
    if (name.find('\0') != std::string_view::npos) return "holds a NUL";
    if (fs_names::is_separator(name[0])) return "is rooted";
    const char first = name[0];
    // Tested ahead of the general ':' check so that "C:x" gets the more exact reason.
    if (name.size() >= 2 && name[1] == ':' &&
        ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
        return "names a drive";
    }
    if (name.find(':') != std::string_view::npos) return "holds a ':'";
    // Counts how many folders deep the walk stands. "a/../b" goes 1, 0, 1 and is refused for its
    // '..' part; "a/../../b" meets its second '..' at depth 0 and is refused for climbing out.
    // Empty and "." parts leave the depth alone.
    std::size_t depth = 0;
    bool back = false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !fs_names::is_separator(name[end])) ++end;
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (depth == 0) return "climbs out of the archive";
            --depth;
            back = true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    // Reported only after the whole walk, so a later '..' that climbs out takes precedence as the
    // reason.
    return back ? "holds a '..' part" : nullptr;
}

// Finds the end record: the last signature whose comment reaches exactly to
// the end of the file.
bool find_end_record(const ZipBytes& bytes, std::uint64_t* at,
                     unsigned char record[fs_limits::kZipEndRecordBytes], std::string* why) {
    const std::uint64_t size = bytes.size();
    if (size < fs_limits::kZipEndRecordBytes) {
        *why = "too short to be a zip archive";
        return false;
    }
    // The record may be followed by a comment, so a bounded stretch at the end is read and
    // searched rather than the whole file.
    const std::size_t tail =
        std::size_t(std::min<std::uint64_t>(size, fs_limits::kMaxArchiveTailBytes));
    std::vector<unsigned char> buffer(tail);
    if (!bytes.read_at(size - tail, buffer.data(), tail)) {
        *why = "cannot read its end";
        return false;
    }
    // Walks backwards from the last place a full record fits. The test happens before the
    // decrement, so offset 0 is still tried and the unsigned counter ends the loop there.
    for (std::size_t p = tail - fs_limits::kZipEndRecordBytes + 1; p-- > 0;) {
        const unsigned char* r = buffer.data() + p;
        // A signature alone could be chance bytes inside a comment, so the comment length at
        // offset 20 must also fit. With a 22-byte record and a 5-byte comment, only a signature 27
        // bytes before the end matches.
        if (u32(r) == kEndSignature && p + fs_limits::kZipEndRecordBytes + u16(r + 20) == tail) {
            std::copy(r, r + fs_limits::kZipEndRecordBytes, record);
            *at = size - tail + p;
            return true;
        }
    }
    *why = "no end-of-central-directory record";
    return false;
}

// True when the zip64 end locator stands right before the end record.
bool has_zip64_locator(const ZipBytes& bytes, std::uint64_t end_at) {
    unsigned char locator[kZip64LocatorBytes];
    // The size test comes first because the subtraction after it would wrap for an end record near
    // the file's start. A failed read counts as no locator.
    return end_at >= kZip64LocatorBytes &&
           bytes.read_at(end_at - kZip64LocatorBytes, locator, kZip64LocatorBytes) &&
           u32(locator) == kZip64LocatorSignature;
}

// Checks one entry's local header against its directory record and works
// out where its data starts.
bool check_local_header(const ZipBytes& bytes, std::uint32_t header_at, std::uint64_t directory_at,
                        ZipEntry* entry, std::string* why) {
    const char* name = entry->name.c_str();
    unsigned char h[kLocalBytes];
    // The sum is made in 64 bits so that a large offset cannot wrap. Entries must lie wholly
    // before the central directory.
    if (std::uint64_t(header_at) + kLocalBytes > directory_at ||
        !bytes.read_at(header_at, h, kLocalBytes) || u32(h) != kLocalSignature) {
        *why = format("entry '%s': no local header at offset %lu", name, (unsigned long)header_at);
        return false;
    }
    const std::uint16_t flags = u16(h + 6);
    const std::uint16_t name_bytes = u16(h + 26);
    // Of the flags, only the encryption bit has to match; the other differences are tolerated.
    bool agrees = u16(h + 8) == entry->method &&
                  (flags & kFlagEncrypted) == (entry->flags & kFlagEncrypted) &&
                  name_bytes == entry->name.size();
    // When a data descriptor is used, the local CRC and sizes need not be filled in, so the
    // directory's values stand alone.
    if (agrees && !(flags & kFlagDataDescriptor)) {
        agrees =
            u32(h + 14) == entry->crc && u32(h + 18) == entry->packed && u32(h + 22) == entry->size;
    }
    const std::uint64_t name_at = std::uint64_t(header_at) + kLocalBytes;
    if (agrees) {
        // Bounds the name before it is read; the equality above has already limited its length to
        // that of the directory's name.
        if (name_at + name_bytes > directory_at) {
            agrees = false;
        } else {
            std::string local(name_bytes, '\0');
            agrees = bytes.read_at(name_at, reinterpret_cast<unsigned char*>(local.data()),
                                   name_bytes) &&
                     local == entry->name;
        }
    }
    if (!agrees) {
        *why = format("entry '%s': its local header disagrees with the directory", name);
        return false;
    }
    // Uses the local header's own extra length, which may differ from the directory's. A header at
    // 0 with an 8-byte name and no extra field puts the data at 0 + 30 + 8 = 38.
    entry->data_offset = name_at + name_bytes + u16(h + 28);
    // This bound on the packed size is what later reads of the entry rely on.
    if (entry->data_offset + entry->packed > directory_at) {
        *why = format("entry '%s': its %lu bytes run past the entries' area", name,
                      (unsigned long)entry->packed);
        return false;
    }
    return true;
}

// Lets zlib take its working memory from the same heap as the other blocks here. The division
// guards the product where size_t is as narrow as uInt; a null result reaches the caller as a zlib
// memory error.
void* zlib_alloc(void*, uInt items, uInt size) {
    if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
    return heap_alloc(std::size_t(items) * size);
}
void zlib_free(void*, void* block) {
    heap_free(block);
}

// Inflates entry.packed bytes from entry.data_offset into exactly
// entry.size bytes of `block`; never writes past them.
fs_src::ReadResult inflate_entry(const ZipBytes& bytes, const ZipEntry& entry, unsigned char* block,
                                 std::string* why) {
    // Small entries get a buffer of just their packed size, larger ones reuse one chunk.
    const std::size_t chunk =
        std::size_t(std::min<std::uint64_t>(entry.packed, fs_limits::kArchiveReadChunkBytes));
    // At least one byte is asked for, so that a null result means lack of memory and not an empty
    // request. `why` stays empty in that case.
    auto* input = static_cast<unsigned char*>(heap_alloc(chunk ? chunk : 1));
    if (!input) return fs_src::ReadResult::kFailed;
    z_stream z{};
    z.zalloc = zlib_alloc;
    z.zfree = zlib_free;
    // Negative window bits select raw deflate, without zlib's header and checksum, which is how
    // zip stores it. The CRC check is therefore left to read_zip_entry.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        heap_free(input);
        return fs_src::ReadResult::kFailed;
    }
    // One byte beyond the declared size, to tell "ends here" from "goes on".
    unsigned char probe = 0;
    z.next_out = block;
    z.avail_out = uInt(entry.size);
    std::uint64_t next_in = entry.data_offset;
    std::uint32_t left = entry.packed;
    fs_src::ReadResult result = fs_src::ReadResult::kOk;
    for (;;) {
        // Refills only once zlib has used up the previous chunk, since the buffer is overwritten.
        if (z.avail_in == 0 && left > 0) {
            const std::size_t n = std::min<std::size_t>(chunk, left);
            if (!bytes.read_at(next_in, input, n)) {
                *why = "cannot read its packed bytes";
                result = fs_src::ReadResult::kFailed;
                break;
            }
            next_in += n;
            left -= std::uint32_t(n);
            z.next_in = input;
            z.avail_in = uInt(n);
        }
        // A full block does not prove the stream is over: zlib may still have to read the end
        // marker, and needs output space to go on. With a declared size of 10 and 12 real bytes,
        // the eleventh lands in `probe` and the next round breaks off; with exactly 10, the stream
        // ends and `probe` stays unused.
        if (z.avail_out == 0) {
            if (z.next_out == &probe + 1) break;  // wrote past the size
            z.next_out = &probe;
            z.avail_out = 1;
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) {
            result = fs_src::ReadResult::kFailed;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible, so it is not treated as
        // corruption.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            *why = "corrupt deflate data";
            result = fs_src::ReadResult::kFailed;
            break;
        }
        // No input remains and none can come; without this exit a truncated stream would loop
        // forever.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) {
            *why = "its deflate data ends early";
            result = fs_src::ReadResult::kFailed;
            break;
        }
    }
    if (result == fs_src::ReadResult::kOk) {
        // Checked again here because the stream can also end right after writing the extra byte,
        // leaving through Z_STREAM_END.
        if (z.next_out == &probe + 1) {
            *why = "inflates past its declared size";
            result = fs_src::ReadResult::kFailed;
        } else if (z.total_out != entry.size) {
            *why = "inflates short of its declared size";
            result = fs_src::ReadResult::kFailed;
        }
    }
    // Every exit from the loop arrives here, so the zlib state and the input buffer are released
    // on failure too.
    inflateEnd(&z);
    heap_free(input);
    return result;
}

}  // namespace

// `entries` is emptied at once and filled only at the very end, so a failure leaves it empty and
// never partly built.
bool index_zip(const ZipBytes& bytes, std::vector<ZipEntry>* entries, std::string* why) {
    entries->clear();
    std::uint64_t end_at = 0;
    unsigned char end[fs_limits::kZipEndRecordBytes];
    if (!find_end_record(bytes, &end_at, end, why)) return false;
    const std::uint16_t count = u16(end + 10);
    const std::uint32_t directory_size = u32(end + 12);
    const std::uint32_t directory_at = u32(end + 16);
    // Both disk numbers must be zero and this disk's entry count must equal the total.
    if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != count) {
        *why = "spans several disks";
        return false;
    }
    // A count of all ones is only a zip64 mark when the zip64 locator stands
    // right before the end record; an archive of exactly 65535 entries has
    // none, and is too big for the index rather than zip64.
    if (has_zip64_locator(bytes, end_at) || directory_size == 0xFFFFFFFFu ||
        directory_at == 0xFFFFFFFFu) {
        *why = "in the zip64 form, which is not supported";
        return false;
    }
    // Checked before `found` reserves room for that many entries.
    if (count > fs_limits::kMaxArchiveEntries) {
        *why = format("more than %lu entries", (unsigned long)fs_limits::kMaxArchiveEntries);
        return false;
    }
    // The directory must touch the end record: offset 500 and size 120 require the record at 620.
    // This also keeps the start of the walk at or below end_at. Data put in front of an archive
    // without adjusting its offsets fails here.
    if (std::uint64_t(directory_at) + directory_size != end_at) {
        *why =
            format("its central directory (offset %lu, %lu bytes) does not end at the end record",
                   (unsigned long)directory_at, (unsigned long)directory_size);
        return false;
    }

    std::uint64_t at = directory_at;
    std::vector<ZipEntry> found;
    found.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char h[kCentralBytes];
        // `at` never passes end_at, because each record is checked against the space left before
        // it is added, so this subtraction cannot wrap.
        if (end_at - at < kCentralBytes || !bytes.read_at(at, h, kCentralBytes) ||
            u32(h) != kCentralSignature) {
            *why = format("its central directory holds %lu of the %lu entries it counts",
                          (unsigned long)i, (unsigned long)count);
            return false;
        }
        const std::size_t name_bytes = u16(h + 28);
        // Full length of the record, variable parts included: a 12-byte name with no extra field
        // or comment gives 46 + 12 = 58.
        const std::uint64_t record = kCentralBytes + name_bytes + u16(h + 30) + u16(h + 32);
        if (record > end_at - at) {
            *why = format("central directory entry %lu runs past the directory", (unsigned long)i);
            return false;
        }
        if (name_bytes == 0 || name_bytes > fs_limits::kMaxArchiveNameBytes) {
            *why = format("central directory entry %lu has a name of %lu bytes (1 to %lu allowed)",
                          (unsigned long)i, (unsigned long)name_bytes,
                          (unsigned long)fs_limits::kMaxArchiveNameBytes);
            return false;
        }
        ZipEntry entry;
        entry.name.resize(name_bytes);
        if (!bytes.read_at(at + kCentralBytes, reinterpret_cast<unsigned char*>(entry.name.data()),
                           name_bytes)) {
            *why = "cannot read its central directory";
            return false;
        }
        if (const char* unsafe = unsafe_name(entry.name)) {
            const std::string shown = entry.name.substr(0, entry.name.find('\0'));
            *why = format("entry name '%s' %s", shown.c_str(), unsafe);
            return false;
        }
        entry.flags = u16(h + 8);
        entry.method = u16(h + 10);
        entry.crc = u32(h + 16);
        entry.packed = u32(h + 20);
        entry.size = u32(h + 24);
        if (u16(h + 34) != 0) {
            *why = "spans several disks";
            return false;
        }
        // All ones in a 32-bit field is the zip64 mark for a value kept elsewhere, so it must not
        // be used as a size or offset.
        if (entry.packed == 0xFFFFFFFFu || entry.size == 0xFFFFFFFFu ||
            u32(h + 42) == 0xFFFFFFFFu) {
            *why = "in the zip64 form, which is not supported";
            return false;
        }
        // Needs the method, flags, CRC and sizes set above, and fills in data_offset. Folder
        // entries pass through it as well, so a bad one still refuses the archive.
        if (!check_local_header(bytes, u32(h + 42), directory_at, &entry, why)) return false;
        // Must come before the `continue` lines below, or a skipped entry would be read again as
        // the next one.
        at += record;

        // Folder entries and names that clean to nothing are not files.
        if (fs_names::ends_in_separator(entry.name)) continue;
        std::string key;
        if (!fs_names::clean_relative(fs_names::normalise(entry.name), &key)) continue;
        entry.key = fs_names::lower_ascii(key);
        found.push_back(std::move(entry));
    }
    // The other half of the count check: the loop catches too few records, this catches bytes left
    // over.
    if (at != end_at) {
        *why = format("its central directory holds more than the %lu entries it counts",
                      (unsigned long)count);
        return false;
    }
    // Stable: of two entries with the same name, the first stays ahead.
    std::stable_sort(found.begin(), found.end(),
                     [](const ZipEntry& a, const ZipEntry& b) { return a.key < b.key; });
    *entries = std::move(found);
    return true;
}

// Binary search, so `entries` must keep the key order index_zip gave it. The comparison is exact,
// so the caller passes a key already in lower case. Among equal keys the first is found. The
// pointer leads into the vector and lasts only while that is unchanged.
const ZipEntry* find_zip_entry(const std::vector<ZipEntry>& entries, const std::string& key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const ZipEntry& e, const std::string& k) { return e.key < k; });
    return it != entries.end() && it->key == key ? &*it : nullptr;
}

fs_src::ReadResult read_zip_entry(const ZipBytes& bytes, const ZipEntry& entry,
                                  fs_src::FileBytes& out, std::string* why) {
    // Cleared first so that an empty reason after kFailed can stand for lack of memory.
    why->clear();
    if (entry.flags & kFlagEncrypted) {
        *why = "it is encrypted";
        return fs_src::ReadResult::kFailed;
    }
    if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
        *why = format("it uses compression method %u", unsigned(entry.method));
        return fs_src::ReadResult::kFailed;
    }
    // Comes before the allocation, as the declared size decides how much is requested.
    if (entry.size > fs_limits::kMaxArchiveEntryBytes) return fs_src::ReadResult::kTooLarge;
    // The stored path reads entry.size bytes, while check_local_header bounded entry.packed;
    // equality carries that bound over.
    if (entry.method == kMethodStored && entry.packed != entry.size) {
        *why = "it is stored with a packed size unlike its size";
        return fs_src::ReadResult::kFailed;
    }
    // Refuses an impossible size before memory is spent on it. The product is taken in 64 bits so
    // that it cannot wrap.
    if (entry.method == kMethodDeflated &&
        entry.size > (std::uint64_t(entry.packed) + 1) * fs_limits::kMaxDeflateRatio) {
        *why = format("it declares %lu bytes from %lu packed, more than deflate can make",
                      (unsigned long)entry.size, (unsigned long)entry.packed);
        return fs_src::ReadResult::kFailed;
    }
    auto* block = static_cast<unsigned char*>(heap_alloc(entry.size ? entry.size : 1));
    if (!block) return fs_src::ReadResult::kFailed;
    fs_src::ReadResult result = fs_src::ReadResult::kOk;
    if (entry.method == kMethodStored) {
        if (!bytes.read_at(entry.data_offset, block, entry.size)) {
            *why = "cannot read its bytes";
            result = fs_src::ReadResult::kFailed;
        }
    } else {
        result = inflate_entry(bytes, entry, block, why);
    }
    // Runs over the unpacked bytes, whichever method was used. An empty entry must declare a CRC
    // of 0, which is what crc32 gives for no bytes.
    if (result == fs_src::ReadResult::kOk && crc32(0, block, uInt(entry.size)) != entry.crc) {
        *why = "its CRC does not match";
        result = fs_src::ReadResult::kFailed;
    }
    // One place frees the block for every failure after the allocation, and `out` is not touched.
    if (result != fs_src::ReadResult::kOk) {
        heap_free(block);
        return result;
    }
    // Hands the block over; it is not freed here afterwards.
    out.adopt(block, entry.size);
    return result;
}

}  // namespace fs_zip
