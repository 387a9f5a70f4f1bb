// process_command_line.cpp - the process's command line, built once from argv.
#include <cstdlib>
#include <cstring>

#include "platform/win32_posix/src/win32_posix.h"

namespace {
char* g_command_line = nullptr;
char g_empty[1] = "";
}  // namespace

namespace win32_posix {

CommandLine set_command_line(int argc, char** argv) {
    std::size_t size = 1;
    for (int i = 0; i < argc; ++i) size += std::strlen(argv[i]) + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) return {g_empty, g_empty};
    char* end = block;
    char* arguments = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) *end++ = ' ';
        if (i == 1) arguments = end;
        const std::size_t n = std::strlen(argv[i]);
        std::memcpy(end, argv[i], n);
        end += n;
    }
    *end = '\0';
    std::free(g_command_line);
    g_command_line = block;
    // Windows skips the white space after the program name; an empty first
    // argument leaves only blanks there.
    if (!arguments) arguments = end;
    while (*arguments == ' ' || *arguments == '\t') ++arguments;
    return {block, arguments};
}

}  // namespace win32_posix

LPSTR GetCommandLineA() {
    return g_command_line ? g_command_line : g_empty;
}
