// decode.h - a script file's bytes as the UTF-16 text the parser reads.
//
// Contract:
// - FF FE starts UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8; the mark is
//   dropped. Without a mark the bytes are UTF-8 (the system's narrow code
//   page through the support conversion), invalid bytes giving U+FFFD.
// - A UTF-16 text with an odd number of bytes ends in U+FFFD for the lone
//   byte, so the loss shows instead of vanishing.
// - A U+0000 in the text becomes U+FFFD: the result is NUL-terminated with
//   no length, and an embedded NUL would silently cut the script short.
// - The result is `new (std::nothrow) wchar16[n + 1]`, exactly sized, freed by
//   the caller with delete[]; null when out of memory.
#pragma once

#include <cstddef>

#include "support/wide_char.h"

namespace fs_decode {

wchar16* decode_script(const unsigned char* bytes, std::size_t size);

}  // namespace fs_decode
