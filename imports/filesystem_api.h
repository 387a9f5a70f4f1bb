// filesystem_api.h - what the launcher and the parser import from the
// file-system and logging library (filesystem.dll).
//
// Contract:
// - init first, then add_source calls, then reads and log lines; CrashClose and
//   last shutdown at the end. One thread.
// - add_source accepts a path that does not exist; it then finds nothing.
//   The stand-in's lookup rules (the source added last wins) are in
//   platform/standins/filesystem/source_list.h.
// - load_wide_string gives the whole file as one NUL-terminated UTF-16 string,
//   released by the caller with delete[], or null when the file cannot be read.
// - root_path gives the file's path joined to the root of the source that holds
//   it; the caller frees its data with free(). Null data counts as empty.
// - Every log line is _CLFilter(channel) and, only when that gave a nonzero
//   level, _CLog(channel, level, format, ...). _CLog writes exactly the
//   formatted text, adding nothing.
#pragma once

#include "cblparse/filesystem.h"
#include "support/string_base.h"
#include "support/wide_char.h"

// Four-character log channel codes, the first character in the top byte.
constexpr unsigned kChannelCLOG = 0x434C4F47u;  // 'CLOG': the parser's include trace
constexpr unsigned kChannelERRR = 0x45525252u;  // 'ERRR': errors

// init, add_source and shutdown, which a program calls too, are public
// (cblparse/filesystem.h).
namespace fs {
HM_FS_API wchar16* load_wide_string(const char* file_name);
HM_FS_API const string_base root_path(const char* file_name);
}  // namespace fs

HM_FS_API unsigned _CLFilter(unsigned channel);
HM_FS_API void _CLog(unsigned channel, unsigned level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

HM_FS_API void CrashShowMessageBox(bool can_show);
HM_FS_API void CrashClose();
