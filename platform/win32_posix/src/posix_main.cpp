// posix_main.cpp - the POSIX entry point of a Win32 GUI program: builds the
// command line and hands over to WinMain, as the Windows C runtime does.
#include "platform/win32_posix/src/win32_posix.h"

int main(int argc, char** argv) {
    const win32_posix::CommandLine line = win32_posix::set_command_line(argc, argv);
    win32_posix::install_quit_signals();
    return WinMain(win32_posix::program_instance(), nullptr, line.arguments, SW_SHOWDEFAULT);
}
