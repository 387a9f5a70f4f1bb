// format_command.h - `cblparse --format`: scripts laid out in the canonical
// form of docs/formatting.md (FormatScript, cblparse/format.h).
//
// Contract:
// - Each FILE is read from disk as named (at most kMaxFormatBytes), decoded
//   as its mark says (tools/script_encoding.h), laid out, and encoded back
//   into the same encoding and mark. A FILE that is not valid in its
//   encoding, or whose syntax cannot be read, is reported as
//   "FILE:LINE:COL: error: MESSAGE" on standard error (1-based, the column
//   in UTF-16 units) and nothing is written for it.
// - Without --write or --check the one FILE's layout goes to standard
//   output. --write puts each changed FILE's layout in its place, whole or
//   not at all, with the permissions it had (tools/output_file.h), through
//   a symbolic link into the file it leads to, and leaves an unchanged one
//   untouched; a FILE that may not be written is not replaced. --check names each FILE that would
//   change on standard output, one a line, and writes nothing.
// - Every FILE is done, whatever happened to the ones before; the exit
//   status is the highest of theirs (cblparse --help lists them).
#pragma once

#include "tools/cblparse_options.h"

int RunFormat(const Options& options);
