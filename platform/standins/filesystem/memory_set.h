// memory_set.h - the in-memory file set as a source, for the source list.
#pragma once

#include "platform/standins/filesystem/source.h"

namespace fs_src {

// The set, or null while it holds no file.
const Source* memory_source();

}  // namespace fs_src
