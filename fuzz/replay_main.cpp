// replay_main.cpp - runs a fuzz target once over given inputs, without
// libFuzzer: the ctest replay of the committed corpora and regressions
// (fuzz/CMakeLists.txt), with any compiler.
//
// Usage: fuzz_replay_<target> PATH...
//   each PATH is a file or a folder; a folder's files (its subfolders' too)
//   run in name order.
//
// LLVMFuzzerInitialize, when the target has one, runs first. Each input then
// runs in a child process of its own, from an allocation of exactly its size,
// so that a failing input (an abort of the target's checks, a sanitizer
// report, a leak found as the child exits) is named and the others still run.
// Exit status 0 when every input passed; 1 when one failed, or a PATH could
// not be read or held no input.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// The files PATH names, in name order; false when it names none.
bool CollectInputs(const fs::path& path, std::vector<fs::path>& out) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        out.push_back(path);
        return true;
    }
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error)) found.push_back(it->path());
    }
    if (error || found.empty()) {
        std::fprintf(stderr, "fuzz replay: no input in %s%s%s\n", path.c_str(), error ? ": " : "",
                     error ? error.message().c_str() : "");
        return false;
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

// Runs the target on the bytes of FILE in a child process; true when the
// child ends normally with status 0.
bool Replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", file.c_str());
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fuzz replay: fork");
        return false;
    }
    if (child == 0) {
        // An allocation of exactly the input's size, as libFuzzer gives it, so
        // that a read past its end is a heap overflow.
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
        std::exit(0);  // not _exit: the leak check runs at exit
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("fuzz replay: waitpid");
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "fuzz replay: FAILED %s (signal %d)\n", file.c_str(),
                     WTERMSIG(status));
    } else {
        std::fprintf(stderr, "fuzz replay: FAILED %s (exit status %d)\n", file.c_str(),
                     WEXITSTATUS(status));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    bool ok = true;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) ok = CollectInputs(argv[i], inputs) && ok;

    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int failed = 0;
    for (const fs::path& file : inputs) failed += Replay(file) ? 0 : 1;
    std::printf("fuzz replay: %zu input(s), %d failed\n", inputs.size(), failed);
    return ok && failed == 0 ? 0 : 1;
}
