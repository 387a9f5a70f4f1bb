// filesystem.h - the calls of the file-system library (filesystem.dll) that a
// program makes around its parses: the parser reads every script, and every
// file a script includes, through this library, so its folders are mounted
// first.
//
// Contract:
// - init once, then add_source for each folder to read from (the source added
//   last wins a lookup), then parse; shutdown at the end. One thread.
// - add_source accepts a path that does not exist; it then finds nothing.
// - The parser's own imports from the library are internal (imports/
//   filesystem_api.h, which declares the rest of it beside these).
#pragma once

#if defined(_WIN32) && defined(HM_BUILDING_FILESYSTEM)
#define HM_FS_API __declspec(dllexport)
#elif defined(_WIN32)
#define HM_FS_API __declspec(dllimport)
#else
#define HM_FS_API
#endif

namespace fs {
HM_FS_API bool init(const char* write_dir, int mode, const char* cache, bool, bool);
HM_FS_API bool add_source(const char* path, int flags);
HM_FS_API void shutdown();
}  // namespace fs
