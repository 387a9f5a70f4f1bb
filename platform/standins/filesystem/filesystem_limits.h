// filesystem_limits.h - the file-system library's limits, each with its
// reason. Constants only: nothing here allocates, reads or decides.
#pragma once

#include <cstddef>

namespace fs_limits {

// Largest file load_wide_string takes. Four times the biggest script the
// game is known to use (64 MiB), and small enough that the unit count and
// the parser's text + scratch copies stay well inside 32-bit sizes.
constexpr std::size_t kMaxScriptBytes = std::size_t(256) << 20;

// Most entries an archive's directory may hold: the 16-bit count of the zip
// end record (its all-ones value is also what the zip64 form writes there).
// The index keeps each entry's name twice, as stored (for messages) and as
// its lookup key, beside a record of 88 bytes (64-bit builds): at most
// 65534 x (2 x 1 KiB + 88 B), about 140 MB. Measured: an archive of 65534
// names of 1024 bytes raised the peak of the indexing process by 141 MB.
constexpr std::size_t kMaxArchiveEntries = 0xFFFE;

// Longest entry name, in bytes. The game asks for names that fit a Windows
// path (260); four times that leaves room for deep trees and UTF-8 while
// bounding the index of a hostile directory (see kMaxArchiveEntries).
constexpr std::size_t kMaxArchiveNameBytes = 1024;

// Largest size an archive entry may declare and be read: an entry becomes a
// script text, so it meets the same bound as a file on disk. The reader
// allocates the declared size only below this, and stops inflating there.
constexpr std::size_t kMaxArchiveEntryBytes = kMaxScriptBytes;

// Most bytes deflate can make of one packed byte (a 258-byte match in one
// bit, with room for the block headers): a declared size above
// (packed + 1) times this cannot be true, and is refused before allocating.
constexpr std::size_t kMaxDeflateRatio = 1032;

// The zip end record's size without its comment, fixed by the format.
constexpr std::size_t kZipEndRecordBytes = 22;

// How far back from the end the zip end record may start: the record itself
// and the longest comment its 16-bit length can count.
constexpr std::size_t kMaxArchiveTailBytes = kZipEndRecordBytes + 0xFFFF;

// Packed bytes read from the disk per step while inflating an entry.
constexpr std::size_t kArchiveReadChunkBytes = std::size_t(64) << 10;

// Bytes read from the disk per piece while a script file is decoded: the
// file's bytes then never sit in memory whole, only this one block. 64 KiB
// keeps the read calls few, and stays below the C heap's mapping threshold
// (128 KiB), so the block comes from the heap and is used again by the next
// load instead of being mapped and unmapped each time.
constexpr std::size_t kDiskReadChunkBytes = std::size_t(64) << 10;

}  // namespace fs_limits
