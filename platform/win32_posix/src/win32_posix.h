// win32_posix.h - what the POSIX Win32 subset shares inside itself and with
// its entry point; not part of the Windows API. What it hands out (the
// instance, the command line) lives until the process ends and is never freed.
#pragma once

#include <windows.h>

#include <string>

namespace win32_posix {

// The program's instance handle (what WinMain and GetModuleHandleA(null) get).
HINSTANCE program_instance();

// Records the command line for GetCommandLineA; `arguments` points into it,
// just after the program name and the blank that follows it.
struct CommandLine {
    char* whole;
    char* arguments;
};
// Builds the command line from main's argv: argv[0], then argv[1..] joined by
// single blanks. The block lives until the process ends.
CommandLine set_command_line(int argc, char** argv);

// From now on SIGINT and SIGTERM end the process at once with 128 + the
// signal number (_exit: no handler, flush or destructor runs), until the
// first take_quit_signal; from then on they only wait there to be taken, so
// that the message loop quits in order.
void install_quit_signals();
// The message queue is being read: returns the signal that came since the
// last call (0 for none) and forgets it. Called by PeekMessageA.
int take_quit_signal();
// The exit code of a run a signal ended: 128 + its number, the shell's.
int quit_signal_exit_code(int signal_number);

// The path with every '\' turned into '/', as the POSIX calls take it.
std::string posix_path(const char* path);

// The value of an environment variable, or null when it is unset.
const char* env(const char* name);

}  // namespace win32_posix
