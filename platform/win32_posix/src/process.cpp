// process.cpp - ending the process.
#include <unistd.h>

#include <cstdio>

#include <windows.h>

void ExitProcess(UINT exit_code) {
    std::fflush(nullptr);  // what the C runtime would flush on Windows
    _exit(int(exit_code));
}
