// support_limits.h - every bound of the support library (strings, code pages,
// heap), one name a bound, each with its reason.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest text a string record holds, in units: `length` and `capacity` are
// 32 bits, and the text with its terminating 0 must still count in 32 bits, so
// that a block size cannot wrap to 0 on a 32-bit build. A longer text gives the
// empty record, as when memory runs out.
constexpr std::size_t kMaxRecordLength = 0xFFFFFFFEu;

// Longest input of one Windows code-page conversion, in units: the Win32
// conversion calls take their counts as int. A longer input converts to
// nothing.
constexpr std::size_t kMaxConversionCount = INT32_MAX;

// The size of a transparent huge page where the system has them (x86-64, and
// arm64 with 4 KiB pages). Memory handed back or advised in whole ones stays
// in huge pages; a part of one breaks it into 4 KiB pages.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
