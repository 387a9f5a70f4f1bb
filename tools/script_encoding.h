// script_encoding.h - a script file's bytes as UTF-16 text and back, for a
// tool that rewrites scripts: the encoding is told by the byte-order mark as
// the file system tells it when it reads a script (UTF-16 little- or
// big-endian after FF FE or FE FF, UTF-8 after EF BB BF or without a mark),
// and the text goes back into the very same encoding and mark.
//
// Contract:
// - DecodeScript takes only what comes back byte for byte: EncodeScript of
//   what it decoded gives the bytes it was given. UTF-8 that is not valid (a
//   byte that starts no sequence, an overlong form, a surrogate, a cut
//   sequence) and UTF-16 of an odd number of bytes are refused, with the
//   number of units decoded before the fault. UTF-16 units are taken as they
//   are, lone surrogates and NULs too.
// - The text never holds the mark; EncodeScript writes it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cblparse/syntax.h"

enum class ScriptEncoding { kUtf8, kUtf8Marked, kUtf16Le, kUtf16Be };

struct ScriptText {
    bool ok = false;
    ScriptEncoding encoding = ScriptEncoding::kUtf8;
    CBLPARSE_TEXT text;   // all of it, or when refused the units before the fault
    std::string problem;  // when refused: what is wrong
};

ScriptText DecodeScript(std::string_view bytes);

std::string EncodeScript(const CBLPARSE_TEXT& text, ScriptEncoding encoding);
