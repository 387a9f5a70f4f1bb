// quit_signals.cpp - what SIGINT and SIGTERM do: end the start-up at once, or
// ask a running message loop to quit.
//
// Until the program first looks at its message queue nothing would ever read
// a flag, and a start-up step can take long (a large configuration), so the
// handler ends the process itself, with _exit and the shell's code, 128 + the
// signal number. Nothing is lost by that: the launcher and the libraries'
// stand-ins rewrite no file, and the log goes out one whole line per write,
// so the process ends between two lines. From the first PeekMessageA on, the
// handler only leaves the signal for the queue, which turns it into the quit
// message, so the program shuts down in order.
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/win32_posix/src/win32_posix.h"

namespace {

// Exit code of an end caused by a signal: the shell's convention.
constexpr int kSignalExitBase = 128;

// Both are touched by the handler, so they must be lock-free to be safe there.
std::atomic<bool> g_loop_listening{false};
std::atomic<int> g_pending_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls: atomics and _exit.
extern "C" void on_quit_signal(int signal_number) {
    if (!g_loop_listening.load()) _exit(kSignalExitBase + signal_number);
    g_pending_signal.store(signal_number);
}

}  // namespace

namespace win32_posix {

void install_quit_signals() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int take_quit_signal() {
    // Listening first: a signal that comes between the two lines is then
    // left for this call or the next, never lost.
    g_loop_listening.store(true);
    return g_pending_signal.exchange(0);
}

int quit_signal_exit_code(int signal_number) {
    return kSignalExitBase + signal_number;
}

}  // namespace win32_posix
