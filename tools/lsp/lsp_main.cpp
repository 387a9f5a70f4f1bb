// lsp_main.cpp - cblparse-lsp: the language server of the script language,
// over standard input and output.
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

#include "imports/filesystem_api.h"
#include "tools/lsp/frame_reader.h"
#include "tools/lsp/lsp_server.h"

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

void WriteFrame(const std::string& body) {
    std::fprintf(stdout, "Content-Length: %zu\r\n\r\n", body.size());
    std::fwrite(body.data(), 1, body.size(), stdout);
    std::fflush(stdout);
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
    fs::init(".", 1, "out/cache", false, true);

    LspServer server(WriteFrame);
    FrameReader reader(ReadInput);
    std::string body, problem;
    for (;;) {
        const FrameResult r = reader.Next(&body, &problem);
        if (r == FrameResult::kEnd) break;
        if (r != FrameResult::kMessage) {
            std::fprintf(stderr, "cblparse-lsp: %s\n", problem.c_str());
            continue;
        }
        server.Handle(body);
        if (server.Exited()) break;
    }
    const int status = server.ExitCode();
    fs::shutdown();
    return server.Exited() ? status : 1;
}
