// zip_writer.h - a tiny zip writer for the tests: stored or deflated
// entries (zlib's raw deflate), one local header each, the central directory
// and the end record, all in memory. No data descriptors, no zip64, no
// comments: the bytes are laid out exactly as the hostile-archive tests
// expect to find them. Tests link zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_zip {

struct ZipFile {
    std::string name;
    std::string data;
    bool deflate = true;
};

inline void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Raw deflate of `data` at the best compression; empty on failure.
inline std::string deflate_raw(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// The whole archive. Local header i is at the offset where entry i starts:
// 30 bytes, the name, then the packed data.
inline std::string zip_bytes(const std::vector<ZipFile>& files) {
    std::string out, directory;
    for (const ZipFile& f : files) {
        const std::string packed = f.deflate ? deflate_raw(f.data) : f.data;
        const std::uint32_t crc = std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(f.data.data()), uInt(f.data.size())));
        const std::uint32_t at = std::uint32_t(out.size());
        const unsigned method = f.deflate ? 8 : 0;
        put32(out, 0x04034b50);
        put16(out, 20);  // version needed
        put16(out, 0);   // flags
        put16(out, method);
        put32(out, 0);  // time, date
        put32(out, crc);
        put32(out, std::uint32_t(packed.size()));
        put32(out, std::uint32_t(f.data.size()));
        put16(out, unsigned(f.name.size()));
        put16(out, 0);  // extra
        out += f.name;
        out += packed;

        put32(directory, 0x02014b50);
        put16(directory, 20);  // made by
        put16(directory, 20);  // needed
        put16(directory, 0);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, std::uint32_t(packed.size()));
        put32(directory, std::uint32_t(f.data.size()));
        put16(directory, unsigned(f.name.size()));
        put16(directory, 0);  // extra
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, at);
        directory += f.name;
    }
    const std::uint32_t directory_at = std::uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(files.size()));
    put16(out, unsigned(files.size()));
    put32(out, std::uint32_t(directory.size()));
    put32(out, directory_at);
    put16(out, 0);  // comment
    return out;
}

}  // namespace test_zip
