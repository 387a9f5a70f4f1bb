// memory_set.h - the in-memory file set as a source, for the source list.
//
// The set owns its files and lives as long as the process; the source list
// only borrows it, and never adds or removes a file through it.
#pragma once

#include "platform/standins/filesystem/source.h"

namespace fs_src {

// The set, or null while it holds no file.
const Source* memory_source();

}  // namespace fs_src
