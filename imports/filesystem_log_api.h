// filesystem_log_api.h - the log switch of the file-system and logging
// library: which channels are on, and where the pieces go.
//
// Contract:
// - Exported by the library this tree builds (the stand-in), for programs
//   that run the parser over it and choose what it logs, such as the cblparse
//   tool. The game's own library offers no such switch: the launcher and the
//   parser never call it.
// - Until a call here, 'ERRR' is on and the other channels follow the
//   environment (platform/standins/filesystem/log_control.h has the rules).
// - Callable at any time, from any thread; a stream given here is not owned
//   and must outlive its use.
#pragma once

#include <cstdio>

#include "imports/filesystem_api.h"

namespace fs_log {

// Switches a channel on or off ('ERRR' cannot be switched off).
HM_FS_API void set_channel(unsigned channel, bool on);
// Sends the pieces to `stream` (not owned); null goes back to the default.
HM_FS_API void set_stream(FILE* stream);

}  // namespace fs_log
