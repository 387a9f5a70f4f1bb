// files_test.cpp - paths, directories, free space and the documents folder.
#include <shlobj.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/temp_dir.h"

namespace {

// Exercises the Windows file calls as answered on a POSIX system: splitting paths, making
// directories, free space, the current directory and the documents folder. Splitting is pure text
// work and runs from a table; the other tests each get a fresh temporary folder from the TempDir
// fixture. Several answers depend on environment variables or the working directory, which belong
// to the whole process, so the order of setting, calling and unsetting matters.
TEST(SplitPath, EitherSeparatorAndADrive) {
    struct Case {
        const char* path;
        const char *drive, *dir, *fname, *ext;
    };
    // The directory keeps its last separator and the extension its dot. The extension starts at
    // the last dot of the file name: "a.b.c" gives "a.b" and ".c", while the dot in "dir.d/file"
    // belongs to the directory and leaves the extension empty.
    const Case cases[] = {
        {"C:\\Games\\HM\\launcher.exe", "C:", "\\Games\\HM\\", "launcher", ".exe"},
        {"/usr/local/bin/launcher", "", "/usr/local/bin/", "launcher", ""},
        {"D:\\mixed/way\\a.b.c", "D:", "\\mixed/way\\", "a.b", ".c"},
        {"name.txt", "", "", "name", ".txt"},
        {"dir.d/file", "", "dir.d/", "file", ""},
        {"", "", "", "", ""},
        {"C:", "C:", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[MAX_PATH], dir[MAX_PATH], fname[MAX_PATH], ext[MAX_PATH];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
        _splitpath(c.path, nullptr, dir, nullptr, nullptr);  // skipped parts are fine
        EXPECT_STREQ(dir, c.dir);
    }
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    test_files::TempDir temp_{"hm-win32"};
    // Refers into temp_, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::string& dir_ = temp_.path();
};

TEST_F(TempDir, CreateDirectoryTakesBackslashesAndMakesOneLevel) {
    const std::string windows_style = dir_ + "\\HM";
    EXPECT_TRUE(CreateDirectoryA(windows_style.c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/HM"));
    EXPECT_FALSE(CreateDirectoryA(windows_style.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // The parent "a" does not exist, and the call must fail instead of making both levels.
    EXPECT_FALSE(CreateDirectoryA((dir_ + "\\a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(CreateDirectoryA("", nullptr));
}

TEST_F(TempDir, FreeSpaceFromTheFileSystemOrTheTestSetting) {
    ULARGE_INTEGER available{}, total{}, total_free{};
    unsetenv("WIN32_FREE_DISK_BYTES");
    ASSERT_TRUE(GetDiskFreeSpaceExA((dir_ + "\\").c_str(), &available, &total, &total_free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(available.QuadPart, total_free.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA((dir_ + "\\missing").c_str(), &available, nullptr, nullptr));

    // With the setting in place the path no longer matters: the missing folder that failed just
    // above now succeeds with the given number.
    setenv("WIN32_FREE_DISK_BYTES", "209715199", 1);
    ASSERT_TRUE(GetDiskFreeSpaceExA((dir_ + "\\missing").c_str(), &available, nullptr, nullptr));
    EXPECT_EQ(available.QuadPart, 209715199u);
    setenv("WIN32_FREE_DISK_BYTES", "12x", 1);  // not a number: the real answer
    EXPECT_FALSE(GetDiskFreeSpaceExA((dir_ + "\\missing").c_str(), &available, nullptr, nullptr));
    unsetenv("WIN32_FREE_DISK_BYTES");
}

TEST_F(TempDir, CurrentDirectoryReportsTheSizeItNeeds) {
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    char buffer[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), DWORD(dir_.size()));
    EXPECT_EQ(std::string(buffer), dir_);
    // Success returns the length without the NUL, but a short buffer returns the size needed with
    // it. For a path of 20 characters, a buffer of 20 has no room for the NUL and the answer is
    // 21.
    EXPECT_EQ(GetCurrentDirectoryA(DWORD(dir_.size()), buffer), DWORD(dir_.size() + 1));
    // Leaves the folder before the fixture deletes it, so that later tests do not run in a removed
    // directory.
    ASSERT_EQ(chdir(saved), 0);
}

TEST_F(TempDir, DocumentsFolderFromXdgThenUserDirsThenHome) {
    char path[MAX_PATH];
    const std::string config = dir_ + "/config";
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", dir_.c_str(), 1);

    setenv("XDG_DOCUMENTS_DIR", "/docs/here", 1);
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_STREQ(path, "/docs/here");
    unsetenv("XDG_DOCUMENTS_DIR");

    // Neither the variable nor a user-dirs.dirs file exists at this point, so the answer falls
    // back to Documents under HOME.
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), dir_ + "/Documents");

    // The comment line is skipped and $HOME inside the quotes is expanded, so the value becomes
    // dir_ + "/Docs".
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                 "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), dir_ + "/Docs");

    EXPECT_LT(SHGetFolderPathA(nullptr, 0x1a /* CSIDL_APPDATA */, nullptr, 0, path), 0);
    // The slash makes this MAX_PATH + 1 characters, too long for the caller's buffer, and the call
    // must report failure (a negative HRESULT).
    setenv("XDG_DOCUMENTS_DIR", ("/" + std::string(MAX_PATH, 'd')).c_str(), 1);
    EXPECT_LT(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), 0);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
