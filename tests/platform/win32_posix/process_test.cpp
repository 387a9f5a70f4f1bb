// process_test.cpp - command line, module, version and message-box answers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32_posix/src/win32_posix.h"

namespace {

// Covers what a program asks about itself and its surroundings: its command line, its module path
// and functions, the system version and the answer to a message box. Each test compares the
// Windows-style call with a known input, with /proc/self/exe or with the text captured from
// standard error. WIN32_VERSION and WIN32_MESSAGEBOX_ANSWER steer two of the answers; they are
// process-wide, so the tests unset them after use.
TEST(CommandLine, ProgramNameThenArgumentsJoinedByBlanks) {
    struct Case {
        std::vector<std::string> argv;
        const char* whole;
        const char* arguments;
    };
    // Arguments are joined by one blank without quoting, so "b c" can no longer be told from two
    // arguments. An empty argument leaves two blanks in the whole line, yet the arguments part
    // starts at "x".
    const Case cases[] = {
        {{"prog"}, "prog", ""},
        {{"prog", "a", "b c"}, "prog a b c", "a b c"},
        {{"/x/repltest/prog", "-frames=3"}, "/x/repltest/prog -frames=3", "-frames=3"},
        {{"prog", "", "x"}, "prog  x", "x"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> copy = c.argv;
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        const win32_posix::CommandLine line =
            win32_posix::set_command_line(int(argv.size()), argv.data());
        EXPECT_STREQ(line.whole, c.whole);
        EXPECT_STREQ(line.arguments, c.arguments);
        // Compares pointers, not text: both must be the same stored line.
        EXPECT_EQ(GetCommandLineA(), line.whole);
    }
}

TEST(Modules, TheExecutablesPathCutAsWindowsCutsIt) {
    char exe[PATH_MAX];
    // readlink writes no NUL, so one byte is held back for the terminator added below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 4);
    exe[n] = '\0';
    char buffer[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, MAX_PATH), DWORD(n));
    EXPECT_STREQ(buffer, exe);
    // A buffer of 4 takes three characters and the NUL, and the return value is the buffer size,
    // not the text length. A path "/usr/x" would come back as "/us".
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, 4), 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(buffer), std::string(exe, 3));
}

TEST(Modules, TheShellFolderFunctionThroughEitherModule) {
    const HMODULE shell32 = GetModuleHandleA("SHELL32.DLL");
    ASSERT_NE(shell32, nullptr);
    // Module names match without regard to case, and the ".dll" ending may be left out.
    EXPECT_EQ(GetModuleHandleA("shell32"), shell32);
    EXPECT_NE(GetProcAddress(shell32, "SHGetFolderPathA"), nullptr);
    EXPECT_EQ(GetProcAddress(shell32, "SHGetFolderPathW"), nullptr);
    EXPECT_EQ(GetModuleHandleA("nothere.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("nothere.dll"), nullptr);
    const HMODULE shfolder = LoadLibraryA("SHFolder.dll");
    ASSERT_NE(shfolder, nullptr);
    EXPECT_EQ(GetModuleHandleA("shfolder.dll"), shfolder);  // loaded now
    EXPECT_EQ(GetProcAddress(shfolder, "SHGetFolderPathA"),
              GetProcAddress(shell32, "SHGetFolderPathA"));
}

TEST(Version, ReportsTenOrTheTestSettingAndChecksTheSize) {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    setenv("WIN32_VERSION", "4.10", 1);
    OSVERSIONINFOA small{};
    small.dwOSVersionInfoSize = sizeof small;
    ASSERT_TRUE(GetVersionExA(&small));
    EXPECT_EQ(small.dwMajorVersion, 4u);
    // The part after the dot is read as a whole number: "4.10" means minor version 10, not 1.
    EXPECT_EQ(small.dwMinorVersion, 10u);
    unsetenv("WIN32_VERSION");
    // The caller's size field tells which structure it passed. Both the plain and the extended one
    // are accepted above; 100 is neither, so the call fails.
    small.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&small));
}

TEST(MessageBox, AnswersTheTestSettingTheDefaultOrItsOnlyButton) {
    // Standard input is not a terminal under the test runner.
    ::testing::internal::CaptureStderr();
    unsetenv("WIN32_MESSAGEBOX_ANSWER");
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL | MB_ICONWARNING), IDOK);
    setenv("WIN32_MESSAGEBOX_ANSWER", "Cancel", 1);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL), IDCANCEL);
    // The setting still says Cancel, but this box has just an OK button, so the answer is OK.
    EXPECT_EQ(MessageBoxA(nullptr, "only", "one", MB_OK | MB_ICONERROR), IDOK);
    // A numeric setting is returned as it stands, even though 7 (IDNO) is not a button of this
    // box. The null caption is printed as "Error".
    setenv("WIN32_MESSAGEBOX_ANSWER", "7", 1);
    EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_OKCANCEL), 7);
    unsetenv("WIN32_MESSAGEBOX_ANSWER");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "==== caption ====\ntext\n==== buttons: OK/Cancel, icon: warning; answer: OK ====\n"
              "==== caption ====\ntext\n==== buttons: OK/Cancel, icon: none; answer: Cancel ====\n"
              "==== one ====\nonly\n==== buttons: OK, icon: error; answer: OK ====\n"
              "==== Error ====\ntext\n==== buttons: OK/Cancel, icon: none; answer: No ====\n");
}

}  // namespace
