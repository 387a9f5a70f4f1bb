// memory_source.h - an in-memory file set for tests and fuzzing, so that
// scripts and their includes can be served without touching the disk.
//
// Contract:
// - The set is one source with the root "mem:" (root_path("a.ini") gives
//   "mem:/a.ini"). It is consulted before every source added with
//   fs::add_source, whatever the order, and only while it holds a file.
// - Names follow the usual rules: '\' and '/' are both separators, "." and
//   ".." are resolved, case counts; "mem:/a.ini" and "a.ini" name one file.
// - fs::shutdown leaves the set alone; clear() empties it.
#pragma once

#include <cstddef>

#include "imports/filesystem_api.h"

namespace fs_mem {

constexpr const char kRoot[] = "mem:";

// Stores a copy of `size` bytes under `name`, replacing a file of that name.
// False for a name that cannot name a file ("", ".", "..", "a/..").
HM_FS_API bool add_file(const char* name, const void* bytes, std::size_t size);
// Forgets every file.
HM_FS_API void clear();

}  // namespace fs_mem
