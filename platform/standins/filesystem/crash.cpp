// crash.cpp - the two crash-handling switches.
#include "platform/standins/filesystem/crash_control.h"
#include "platform/standins/filesystem/trace.h"

namespace {
// Plain globals with no lock: the setters write them and the fs_crash getters read them back.
bool g_can_show_message_box = false;
// No function here sets this back to false, so once closed it stays closed.
bool g_closed = false;
}  // namespace

void CrashShowMessageBox(bool can_show) {
    fs_trace::Line("CrashShowMessageBox").flag(can_show).write();
    g_can_show_message_box = can_show;
}

void CrashClose() {
    fs_trace::Line("CrashClose").write();
    g_closed = true;
}

namespace fs_crash {
bool can_show_message_box() {
    return g_can_show_message_box;
}
bool closed() {
    return g_closed;
}
}  // namespace fs_crash
