// message_queue.cpp - the main thread's message queue, and the signals that
// ask it to quit.
//
// Posted messages come out first in, first out. The quit message is a flag,
// as on Windows: it comes out only when no posted message is left, and a
// later PostQuitMessage replaces its code. A SIGINT or SIGTERM that came
// since the last look (quit_signals.cpp) becomes the quit message, so Ctrl-C
// ends the message loop and the program shuts down in order.
#include <deque>

#include "platform/win32_posix/src/win32_posix.h"

namespace {

std::deque<MSG> g_queue;
bool g_quit_posted = false;
int g_quit_code = 0;

bool in_range(UINT message, UINT filter_min, UINT filter_max) {
    if (filter_min == 0 && filter_max == 0) return true;
    return message >= filter_min && message <= filter_max;
}

}  // namespace

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
    if (const int signal_number = win32_posix::take_quit_signal()) {
        if (!g_quit_posted) {
            g_quit_posted = true;
            g_quit_code = win32_posix::quit_signal_exit_code(signal_number);
        }
    }
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (window && it->hwnd != window) continue;
        if (!in_range(it->message, filter_min, filter_max)) continue;
        *msg = *it;
        if (remove & PM_REMOVE) g_queue.erase(it);
        return TRUE;
    }
    if (g_quit_posted && in_range(WM_QUIT, filter_min, filter_max)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(g_quit_code);
        if (remove & PM_REMOVE) g_quit_posted = false;
        return TRUE;
    }
    return FALSE;
}

// No keyboard input reaches this queue, so there is nothing to translate.
BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

// There are no windows: thread messages have no procedure to go to, as on
// Windows.
LRESULT DispatchMessageA(const MSG*) {
    return 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    MSG msg{};
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    g_queue.push_back(msg);
    return TRUE;
}

void PostQuitMessage(int exit_code) {
    g_quit_posted = true;
    g_quit_code = exit_code;
}
