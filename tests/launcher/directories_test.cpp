// directories_test.cpp - base directory and write directory composition.
#include "launcher/directories.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "launcher/bounded_text.h"
#include "support/heap.h"

namespace {

// Checks how the launcher composes its base, executable and write directories, and how it finds
// the shell folder function, by calling those functions directly in the test process. The
// directory tests start each case from a fresh RunState, fill the fields the function reads, call
// it and compare the resulting text. Environment variables belong to the whole process, so tests
// that set them clear or restore them before they end. CurrentDirectory supplies the expected
// "--wd" value and gives an empty string when getcwd fails.
std::string CurrentDirectory() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : "";
}

TEST(BaseDirectory, FromTheExecutableWdAndGameDir) {
    struct Case {
        const char* arguments;
        std::string expected;
    };
    const std::string cwd = CurrentDirectory();
    const Case cases[] = {
        {"", "X:\\exe\\"},
        {"--wd", cwd + "\\"},
        {"a---wdb", cwd + "\\"},
        {"-game_dir=D:\\Game\\ -x", "D:\\Game\\"},
        {"--wd -game_dir=D:\\Game", "D:\\Game"},
        {"-game_dir=", ""},
        {"-game_dir= tail", ""},
        {"-game_dir=\"q w\"", "\"q"},
        {"-game_dir=a\tb c", "a\tb"},
        {"-game_dir=1 -game_dir=2", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        RunState state;
        std::string arguments = c.arguments;
        state.arguments = arguments.data();
        // This is the fallback value: with no option in the arguments, the base directory must
        // come back equal to it.
        ComposeText(state.executable_dir, {"X:\\exe\\"});
        FindBaseDirectory(state);
        EXPECT_EQ(std::string(state.base_dir), c.expected);
        EXPECT_STREQ(state.argument_copy.c_str(), c.arguments);
        string_free(state.argument_copy);
    }
}

TEST(BaseDirectory, AGameDirOfTheWholeBufferIsRefused) {
    // Tries both sides of the limit: kPathSize - 1 characters still leave room for the terminator,
    // while kPathSize characters do not, so the executable's directory is expected instead.
    for (std::size_t length : {kPathSize - 1, kPathSize}) {
        RunState state;
        std::string arguments = "-game_dir=" + std::string(length, 'd');
        state.arguments = arguments.data();
        ComposeText(state.executable_dir, {"X:\\exe\\"});
        FindBaseDirectory(state);
        EXPECT_EQ(std::string(state.base_dir),
                  length < kPathSize ? std::string(length, 'd') : "X:\\exe\\");
        string_free(state.argument_copy);
    }
}

#if defined(HM_HEAP_FAULTS)
// Out of memory while the argument string or the "-game_dir=" value is
// copied: the base directory keeps what it was, never an empty value that
// would move every source to the current directory.
TEST(BaseDirectory, OutOfMemoryKeepsTheDirectoryTheValueWouldReplace) {
    for (unsigned long nth : {1ul, 2ul}) {  // the copy, then the value
        SCOPED_TRACE(nth);
        RunState state;
        std::string arguments = "-game_dir=D:\\Game\\ -x";
        state.arguments = arguments.data();
        ComposeText(state.executable_dir, {"X:\\exe\\"});
        // Set only after the setup, directly before the call, so that the failure falls inside
        // FindBaseDirectory.
        heap_fail_nth(nth);
        FindBaseDirectory(state);
        heap_fail_nth(0);
        EXPECT_STREQ(state.base_dir, "X:\\exe\\");
        string_free(state.argument_copy);
    }
}
#endif

TEST(ExecutableDirectory, EndsInTheExecutablesFolder) {
    RunState state;
    FindExecutableDirectory(state);
    char path[kPathSize];
    GetModuleFileNameA(nullptr, path, kPathSize);
    const std::string module = path;
    // The + 1 keeps the trailing slash: "/a/launcher" gives "/a/". Without any slash, npos + 1
    // wraps to 0 and the result is empty.
    EXPECT_EQ(std::string(state.executable_dir), module.substr(0, module.rfind('/') + 1));
}

TEST(WriteDirectory, UnderTheBaseDirectoryUnlessWriteDirAndDocumentsAreThere) {
    struct Case {
        const char* value;
        bool read;
        const char* documents;  // XDG_DOCUMENTS_DIR
        std::string expected;
        int mode;
    };
    const Case cases[] = {
        {"", false, "/docs", "B\\G\\out", 5},    {"", true, "/docs", "B\\G\\out", 5},
        {"W", false, "/docs", "B\\G\\out", 5},   {"W", true, "/docs", "/docs\\W", 1},
        {"W", true, "relative", "B\\G\\out", 5},  // not a documents folder, and no HOME
    };
    const char* home = std::getenv("HOME");
    // Copied before unsetenv, because the pointer from getenv need not stay valid afterwards; from
    // here on the pointer only tells whether HOME was set.
    const std::string saved_home = home ? home : "";
    unsetenv("HOME");
    setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);  // no user-dirs.dirs either
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.read ? " read " : " unread ") + c.documents);
        setenv("XDG_DOCUMENTS_DIR", c.documents, 1);
        RunState state;
        ComposeText(state.base_dir, {"B\\"});
        state.game_name = "G";
        ComposeText(state.write_dir_value, {c.value});
        // The text alone is not enough: "W" with this flag false still expects the default folder
        // and mode 5.
        state.write_dir_value_read = c.read;
        ChooseWriteDirectory(state);
        EXPECT_EQ(std::string(state.write_dir), c.expected);
        EXPECT_EQ(state.write_dir_mode, c.mode);
    }
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    // A HOME that was absent at the start stays absent instead of becoming an empty variable.
    if (home) setenv("HOME", saved_home.c_str(), 1);
}

TEST(WriteDirectory, ASecondFormTooLongLeavesNone) {
    RunState state;
    // The base itself fits, but "HM\out" adds six characters: kPathSize - 5 + 6 is kPathSize + 1,
    // too long even before the terminator. The result must be empty, not cut short, while the mode
    // still reads 5.
    ComposeText(state.base_dir, {std::string(kPathSize - 5, 'b').c_str()});
    state.game_name = "HM";
    ChooseWriteDirectory(state);
    EXPECT_STREQ(state.write_dir, "");
    EXPECT_EQ(state.write_dir_mode, 5);
}

TEST(LoadSHGetFolderPath, FoundThroughEitherModule) {
    // From Windows 2000 (5.0) on, shell32.dll only if already loaded, so
    // SHFolder.dll stays unloaded; before it, SHFolder.dll is loaded. The
    // loading ones come last: a loaded module stays loaded.
    struct Case {
        const char* version;
        bool loads_shfolder;
    };
    for (const Case& c : {Case{"10.0", false}, Case{"5.0", false}, Case{"4.10", true}}) {
        SCOPED_TRACE(c.version);
        setenv("WIN32_VERSION", c.version, 1);
        EXPECT_NE(LoadSHGetFolderPath(), nullptr);
        EXPECT_EQ(GetModuleHandleA("SHFolder.dll") != nullptr, c.loads_shfolder);
    }
    unsetenv("WIN32_VERSION");
}

}  // namespace
