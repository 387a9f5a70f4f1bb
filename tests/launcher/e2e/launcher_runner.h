// launcher_runner.h - runs the built `launcher` binary in a sandbox of its own
// and hands back what it did: exit code, the 'ENGN'/'FSYS' call trace, the
// rest of the log, and standard error (where message boxes go).
//
// Every sandbox is a fresh temporary folder holding the trace file, the
// runtime directory (named-mutex lock files), HOME and XDG folders, and the
// registry file, so runs never see each other or the user's own settings.
// Free disk space is answered as plenty unless a case sets
// WIN32_FREE_DISK_BYTES itself.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/temp_dir.h"

namespace launcher_test {

// Absolute path of the launcher binary, symlinks resolved, and its directory
// with a trailing '/': what the launcher computes as its executable directory.
const std::string& LauncherPath();
std::string LauncherDir();

class Sandbox {
public:
    Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The sandbox folder, no trailing separator.
    const std::string& root() const { return root_; }
    // root() + "/" + relative.
    std::string Path(const std::string& relative) const;
    // Writes a file (folders are made as needed).
    void Write(const std::string& relative, const std::string& text) const;
    void MakeDir(const std::string& relative) const;
    // The registry file the launcher reads (absent until written).
    std::string RegistryPath() const { return Path("registry.reg"); }
    // Writes the registry file with the launcher's key and these values
    // ("name" -> already escaped .reg data, e.g. "\"text\"").
    void WriteRegistry(const std::map<std::string, std::string>& values) const;
    // The runtime directory of the named mutex.
    std::string RuntimeDir() const { return Path("run"); }

private:
    test_files::TempDir dir_{"hm-launcher"};  // removed with the sandbox
    std::string root_;                        // dir_ with symlinks resolved
};

struct Launch {
    Launch() = default;
    Launch(std::vector<std::string> arguments) : args(std::move(arguments)) {}  // NOLINT: implicit

    std::vector<std::string> args;           // argv[1..]
    std::string cwd;                         // empty: the sandbox root
    std::map<std::string, std::string> env;  // added to or replacing the defaults
    std::vector<std::string> unset;          // default variables to leave out
    std::string argv0;                       // empty: the launcher's path
    bool remove_cwd = false;                 // the child deletes its (empty) cwd before exec
};

struct Result {
    int exit_code = -1;  // -1 when killed by a signal
    int term_signal = 0;
    std::vector<std::string> calls;  // trace lines that are engine or fs calls
    std::string log;                 // the whole log file
    std::string err;                 // standard error
};

// Starts the launcher; Wait() collects it.
class Process {
public:
    Process(const Sandbox& box, const Launch& run);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Polls the log until it holds `text` or the process ended; false if it
    // never came (after a generous bound, so a hang fails instead of blocking).
    bool WaitForLog(const std::string& text) const;
    void Signal(int signal_number) const;
    Result Wait();

private:
    std::string trace_path_;
    std::string err_path_;
    pid_t pid_ = -1;
};

Result RunLauncher(const Sandbox& box, const Launch& run);

// Lines of the log that are engine or fs calls (the rest is error text).
std::vector<std::string> CallLines(const std::string& log);

}  // namespace launcher_test
