// launcher_runner.cpp - sandboxes and child processes for the end-to-end tests.
#include "tests/launcher/e2e/launcher_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/common/read_file.h"

namespace launcher_test {
namespace {

// Plenty of room: the disk-space guard passes unless a case says otherwise.
constexpr const char* kPlentyOfFreeBytes = "1099511627776";
// How long WaitForLog polls before it gives up, and how often it looks.
constexpr auto kLogWaitBound = std::chrono::seconds(60);
constexpr auto kLogPollStep = std::chrono::milliseconds(5);

using test_files::ReadFile;

// Numbers the launches of this test program, so that several runs in one sandbox each get their
// own trace and error file. It is a plain int, so launches must not be made from several threads
// at once.
int g_process_counter = 0;

// The calls the engine and the file-system stand-ins trace.
constexpr const char* kCallPrefixes[] = {
    "GetEngineDllVersion(",
    "ShowSplashscreen(",
    "HideSplashscreen(",
    "InitializeGameScript(",
    "CreateGame(",
    "DestroyGame(",
    "UninitializeGameScript(",
    "Net::Repl::RunTest(",
    "IGame::",
    "PostQuitMessage(",
    "fs::",
    "CrashShowMessageBox(",
    "CrashClose(",
};

}  // namespace

const std::string& LauncherPath() {
    static const std::string path = [] {
        char resolved[PATH_MAX];
        return std::string(realpath(HM_LAUNCHER_PATH, resolved) ? resolved : HM_LAUNCHER_PATH);
    }();
    return path;
}

std::string LauncherDir() {
    const std::string& path = LauncherPath();
    // The slash is kept: "/a/b/launcher" gives "/a/b/". Without any slash, npos + 1 wraps to 0 and
    // the result is empty.
    return path.substr(0, path.rfind('/') + 1);
}

Sandbox::Sandbox() {
    // With an empty root, Path("run") would become "/run", and the tests would write into the real
    // system's folders.
    if (dir_.path().empty()) std::abort();
    char resolved[PATH_MAX];
    // Symlinks are resolved because getcwd() in a child reports the resolved path, and expected
    // lines are built from this root.
    root_ = realpath(dir_.path().c_str(), resolved) ? resolved : dir_.path();
    MakeDir("run");
    MakeDir("home");
    MakeDir("config");
}

std::string Sandbox::Path(const std::string& relative) const {
    return root_ + "/" + relative;
}

void Sandbox::MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
}

void Sandbox::Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void Sandbox::WriteRegistry(const std::map<std::string, std::string>& values) const {
    std::string text =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brevantor\\Harrowmere]\n";
    // The data is written as given, so the caller supplies quotes and escapes. A value that holds
    // "Busy" with its quotes gives "AlreadyRunningCaption"="Busy".
    for (const auto& [name, data] : values) text += "\"" + name + "\"=" + data + "\n";
    Write("registry.reg", text);
}

Process::Process(const Sandbox& box, const Launch& run) {
    const int n = ++g_process_counter;
    trace_path_ = box.Path("trace-" + std::to_string(n) + ".log");
    err_path_ = box.Path("stderr-" + std::to_string(n) + ".txt");

    std::map<std::string, std::string> env = {
        {"HOME", box.Path("home")},
        {"XDG_RUNTIME_DIR", box.RuntimeDir()},
        {"XDG_CONFIG_HOME", box.Path("config")},
        {"CLOG_CHANNELS", "ENGN,FSYS"},
        {"CLOG_FILE", trace_path_},
        {"WIN32_REGISTRY_FILE", box.RegistryPath()},
        {"WIN32_FREE_DISK_BYTES", kPlentyOfFreeBytes},
    };
    // The child's environment is built from nothing, so only these variables pass through from the
    // user's own, and only when they are set.
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env[keep] = v;
    // The order matters: a case's values replace the defaults, and `unset` comes last, so a name
    // listed in both ends up absent.
    for (const auto& [name, value] : run.env) env[name] = value;
    for (const std::string& name : run.unset) env.erase(name);

    std::vector<std::string> env_text;
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    // These pointers refer to the strings in `env_text`, which must be complete first: if that
    // vector grew later, its strings could move and the pointers would dangle. `argv` below
    // follows the same rule.
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = run.args;
    // A case's argv0 changes only the name the launcher sees; the file executed is still
    // LauncherPath().
    args.insert(args.begin(), run.argv0.empty() ? LauncherPath() : run.argv0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string cwd = run.cwd.empty() ? box.root() : run.cwd;
    const std::string exe = LauncherPath();
    pid_ = fork();
    // The strings and arrays were prepared before the fork, so the child makes only plain system
    // calls until execve. It leaves through _exit so that the test program's exit handlers do not
    // run twice; 121, 122 and 127 tell which step failed.
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || chdir(cwd.c_str()) != 0) _exit(121);
        // Runs after chdir, so the launcher starts inside a folder that no longer exists. rmdir
        // fails if the folder is not empty.
        if (run.remove_cwd && rmdir(cwd.c_str()) != 0) _exit(122);
        dup2(in, STDIN_FILENO);
        // Standard output shares the file with standard error, so Result::err holds both.
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
}

Process::~Process() {
    // The check is essential: Wait() leaves -1 here, and kill(-1, SIGKILL) would hit every process
    // the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Process::WaitForLog(const std::string& text) const {
    const auto give_up = std::chrono::steady_clock::now() + kLogWaitBound;
    while (std::chrono::steady_clock::now() < give_up) {
        if (ReadFile(trace_path_).find(text) != std::string::npos) return true;
        siginfo_t info{};
        // WNOWAIT leaves the ended child uncollected, so Wait() can still fetch its status. With
        // WNOHANG, si_pid stays 0 while the child runs. The log is read once more because the text
        // may have arrived between the last read and the exit.
        if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
            return ReadFile(trace_path_).find(text) != std::string::npos;
        std::this_thread::sleep_for(kLogPollStep);
    }
    return false;
}

void Process::Signal(int signal_number) const {
    kill(pid_, signal_number);
}

Result Process::Wait() {
    Result r;
    int status = 0;
    // Blocks without a time limit until the child ends. Call it once per Process, since the id is
    // given up just below.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.term_signal = WTERMSIG(status);
    // The files are read only after the child has ended, so they hold its complete output.
    r.log = ReadFile(trace_path_);
    r.err = ReadFile(err_path_);
    r.calls = CallLines(r.log);
    return r;
}

Result RunLauncher(const Sandbox& box, const Launch& run) {
    Process p(box, run);
    return p.Wait();
}

std::vector<std::string> CallLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* prefix : kCallPrefixes) {
            // rfind with position 0 matches only at the start of the line, so a call name quoted
            // inside an error message is not counted.
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

}  // namespace launcher_test
