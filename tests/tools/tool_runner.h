// tool_runner.h - runs the built cblparse in a given folder and collects its
// standard output, standard error and exit status.
//
// The child gets an environment without CLOG_CHANNELS and CLOG_FILE, so that
// only what cblparse itself switches on reaches standard error.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/read_file.h"

namespace tool_test {

struct ToolRun {
    int status = -1;  // exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadAll(FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

// `file_size_limit`, when not 0, is the child's RLIMIT_FSIZE in bytes: the
// largest file it may write.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder,
                       rlim_t file_size_limit = 0) {
    ToolRun run;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    if (!out || !err) {
        if (out) std::fclose(out);
        if (err) std::fclose(err);
        return run;
    }
    std::vector<char*> argv;
    std::string tool = CBLPARSE_PATH;
    argv.push_back(tool.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (file_size_limit) {
            const rlimit limit = {file_size_limit, file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        unsetenv("CLOG_CHANNELS");
        unsetenv("CLOG_FILE");
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0) dup2(null_in, 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

using test_files::ReadFile;

}  // namespace tool_test
