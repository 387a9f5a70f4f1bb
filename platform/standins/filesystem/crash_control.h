// crash_control.h - what the stand-in's two crash switches recorded.
//
// CrashShowMessageBox(bool) records whether a crash may show a message box;
// CrashClose() marks crash handling as closed (no dump would be written from
// then on). The stand-in writes no dumps; the state is for tests.
#pragma once

#include "imports/filesystem_api.h"

namespace fs_crash {

HM_FS_API bool can_show_message_box();
HM_FS_API bool closed();

}  // namespace fs_crash
