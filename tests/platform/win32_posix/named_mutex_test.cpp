// named_mutex_test.cpp - a named mutex across processes: seen while another
// live process holds it, never after that process is gone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/temp_dir.h"

namespace {

class NamedMutex : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    // A child that creates the mutex `name`, writes its last error to a pipe
    // and then waits to be killed. Returns its pid; *error gets its answer.
    pid_t HoldInChild(const char* name, DWORD* error) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const HANDLE h = CreateMutexA(nullptr, TRUE, name);
            const DWORD e = h ? GetLastError() : 0xFFFFFFFFu;
            if (write(fds[1], &e, sizeof e) != sizeof e) _exit(2);
            pause();
            _exit(0);
        }
        close(fds[1]);
        EXPECT_EQ(read(fds[0], error, sizeof *error), ssize_t(sizeof *error));
        close(fds[0]);
        return pid;
    }
    static void Kill(pid_t pid, int signal_number) {
        kill(pid, signal_number);
        waitpid(pid, nullptr, 0);
    }

    test_files::TempDir temp_{"hm-mutex"};
    const std::string& dir_ = temp_.path();
};

TEST_F(NamedMutex, AlreadyExistsOnlyWhileAnotherProcessHoldsIt) {
    DWORD first = 0;
    const pid_t holder = HoldInChild("Global\\Test1", &first);
    EXPECT_EQ(first, DWORD(ERROR_SUCCESS));

    DWORD second = 0;
    const pid_t also = HoldInChild("Global\\Test1", &second);
    EXPECT_EQ(second, DWORD(ERROR_ALREADY_EXISTS));
    DWORD other_name = 0;
    const pid_t other = HoldInChild("Global\\Test2", &other_name);
    EXPECT_EQ(other_name, DWORD(ERROR_SUCCESS));

    // The first holder crashes; the second still holds the mutex.
    Kill(holder, SIGKILL);
    DWORD third = 0;
    const pid_t late = HoldInChild("Global\\Test1", &third);
    EXPECT_EQ(third, DWORD(ERROR_ALREADY_EXISTS));

    Kill(also, SIGKILL);
    Kill(late, SIGKILL);
    Kill(other, SIGTERM);
    // Everyone is gone: no stale lock.
    DWORD fresh = 0;
    const pid_t last = HoldInChild("Global\\Test1", &fresh);
    EXPECT_EQ(fresh, DWORD(ERROR_SUCCESS));
    Kill(last, SIGKILL);
}

TEST_F(NamedMutex, AnUnwritableRuntimeDirectoryIsNotAnotherInstance) {
    setenv("XDG_RUNTIME_DIR", (dir_ + "/missing").c_str(), 1);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "Global\\Test3"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_NE(CreateMutexA(nullptr, TRUE, nullptr), nullptr);  // unnamed
}

}  // namespace
