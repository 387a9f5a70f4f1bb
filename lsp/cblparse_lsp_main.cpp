// cblparse_lsp_main.cpp - cblparse-lsp: the language server of the script
// language, over standard input and output.
//
// Usage: cblparse-lsp [--stdio]     serve (the editors pass --stdio)
//        cblparse-lsp --version     print the version
// Exit status: 0 after `shutdown` then `exit`; 1 for `exit` without
// `shutdown` or when the input ends first; 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

#include "imports/filesystem_log_api.h"
#include "lsp/language_server.h"

namespace {

constexpr int kExitUsage = 2;

// What has arrived on standard input, without waiting for more: fread would
// wait to fill its whole room, and a client waits for the answer first.
std::size_t ReadInput(char* out, std::size_t room) {
#if defined(_WIN32)
    const int n = _read(0, out, unsigned(room > 65536 ? 65536 : room));
    return n > 0 ? std::size_t(n) : 0;
#else
    for (;;) {
        const ssize_t n = read(0, out, room);
        if (n >= 0) return std::size_t(n);
        if (errno != EINTR) return 0;
    }
#endif
}

void WriteOutput(const std::string& frame) {
    std::fwrite(frame.data(), 1, frame.size(), stdout);
    std::fflush(stdout);
}

void WriteLog(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The parser's own log lines: the reports reach the editor instead.
void SilenceParserLog() {
#if defined(_WIN32)
    static FILE* sink = std::fopen("NUL", "w");
#else
    static FILE* sink = std::fopen("/dev/null", "w");
#endif
    if (sink) fs_log::set_stream(sink);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("cblparse-lsp %s\n", kServerVersion);
            return 0;
        }
        if (std::strcmp(argv[i], "--stdio") != 0) {
            std::fprintf(
                stderr,
                "cblparse-lsp: unknown option '%s'\nusage: cblparse-lsp [--stdio] | --version\n",
                argv[i]);
            return kExitUsage;
        }
    }
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    SilenceParserLog();
    return Serve(ReadInput, WriteOutput, WriteLog);
}
