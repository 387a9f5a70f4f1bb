// boot_directories_test.cpp - base directory, game name, extra folder and write
// directory as the sources and fs::init show them; every source in order with
// its flag word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/common/expected_text.h"
#include "tests/launcher/e2e/expected_trace.h"
#include "tests/launcher/e2e/launcher_runner.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// "{T}" in a case's texts stands for the sandbox folder, "{X}" for the
// launcher's own directory (with its trailing '/').
std::string Fill(const std::string& text, const Sandbox& box) {
    // "{T}" is replaced first and "{X}" then in that result, so one text may hold both; with the
    // root "/tmp/s", "{T}/g/" becomes "/tmp/s/g/".
    return expected_text::Fill(expected_text::Fill(text, "{T}", box.root()), "{X}", LauncherDir());
}

// The arguments and the base may hold the "{T}" and "{X}" markers; the game name, extra folder and
// log text are used exactly as written.
struct SourceCase {
    const char* name;
    std::vector<std::string> args;
    std::string base;  // expected base directory
    std::string game = "HM";
    const char* extra = nullptr;
    const char* logged = nullptr;  // expected in the log, when something was refused
};

// Runs the launcher once and compares the complete call trace, so a missing, additional or
// reordered call fails the case, not only a wrong directory.
void ExpectSources(const SourceCase& c) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    std::vector<std::string> args;
    // Filled here because the sandbox root is known only once the box exists.
    for (const std::string& a : c.args) args.push_back(Fill(a, box));
    const Result r = RunLauncher(box, {args});
    const std::string base = Fill(c.base, box);
    EXPECT_EQ(r.exit_code, 0);
    // No configuration file anywhere: every default, one frame.
    EXPECT_THAT(r.calls,
                ElementsAreArray(
                    Cat({StartLines(base + c.game + "\\out", 5), SourceLines(base, c.game, c.extra),
                         GameLines({LauncherDir(), false, "Game", c.game, Joined(args)}),
                         FrameLines(1, 0), ShutdownLines()})));
    // A refused value shows in the trace only as the value that stayed in force, so the log line
    // is what proves that it was refused.
    if (c.logged) {
        EXPECT_THAT(r.log, HasSubstr(c.logged));
    }
}

// The base is joined to the game name without adding a separator: "{T}" with "HM" expects a write
// directory of "{T}HM\out", and an empty base expects "HM\out". A blank ends the value, so
// "-game_dir=" followed by another argument is empty, whereas a tab stays part of it.
TEST(Directories, BaseDirectoryFromTheExecutableWdAndGameDir) {
    const SourceCase cases[] = {
        {"the executable's directory", {"-frames=1"}, "{X}"},
        {"--wd", {"--wd", "-frames=1"}, "{T}\\"},
        {"--wd inside a word", {"x--wdy", "-frames=1"}, "{T}\\"},
        {"-game_dir= with its separator", {"-game_dir={T}/", "-frames=1"}, "{T}/"},
        {"-game_dir= without one runs into the game name", {"-game_dir={T}", "-frames=1"}, "{T}"},
        {"-game_dir= wins over --wd", {"--wd", "-game_dir={T}/g/", "-frames=1"}, "{T}/g/"},
        {"-game_dir= at the very end", {"-frames=1", "-game_dir="}, ""},
        {"-game_dir= followed at once by a blank", {"-game_dir=", "-frames=1"}, ""},
        {"-game_dir= inside a word", {"a-game_dir={T}/", "-frames=1"}, "{T}/"},
        {"the first -game_dir= counts",
         {"-game_dir={T}/a/", "-game_dir={T}/b/", "-frames=1"},
         "{T}/a/"},
        {"a tab belongs to the value", {"-game_dir={T}/\tq/", "-frames=1"}, "{T}/\tq/"},
        {"a -game_dir= value too long is refused",
         {"-game_dir=/" + std::string(300, 'd') + "/", "-frames=1"},
         "{X}",
         "HM",
         nullptr,
         "launcher: -game_dir= value is too long"},
    };
    for (const SourceCase& c : cases) ExpectSources(c);
}

// Both options count only at the start of an argument, and the last one wins, unlike "-game_dir=",
// where the first does. A refused value changes nothing, so "gn=Short" survives the 300-character
// name after it.
TEST(Directories, GameNameAndExtraDataFolderOptions) {
    const SourceCase cases[] = {
        {"gn= names the game", {"--wd", "gn=Other", "-frames=1"}, "{T}\\", "Other"},
        {"an empty gn= gives Engine, mounted twice",
         {"--wd", "gn=", "-frames=1"},
         "{T}\\",
         "Engine"},
        {"a later gn= wins", {"--wd", "gn=A", "gn=B", "-frames=1"}, "{T}\\", "B"},
        {"gn= counts only at the start", {"--wd", "-gn=X", "xgn=Y", "-frames=1"}, "{T}\\", "HM"},
        {"pre= adds its Data folder", {"--wd", "pre=Extra", "-frames=1"}, "{T}\\", "HM", "Extra"},
        {"an empty pre= adds nothing", {"--wd", "pre=", "-frames=1"}, "{T}\\", "HM"},
        {"a later empty pre= wins", {"--wd", "pre=Extra", "pre=", "-frames=1"}, "{T}\\", "HM"},
        {"a gn= value too long is refused",
         {"--wd", "gn=Short", "gn=" + std::string(300, 'g'), "-frames=1"},
         "{T}\\",
         "Short",
         nullptr,
         "launcher: game name"},
    };
    for (const SourceCase& c : cases) ExpectSources(c);
}

TEST(Directories, ArgumentsBeyondTheTableAreNotTaken) {
    // The two options that matter stand first, so they are taken before the table fills up and the
    // run still ends after one frame.
    std::vector<std::string> many = {"--wd", "-frames=1"};
    while (many.size() < 70) many.push_back("a");
    // This is the 71st argument. With the program name there are 72 entries, 8 more than the 64
    // that fit, which is the count in the expected log line. Standing last, it is among those
    // dropped, so the game name stays "HM".
    many.push_back("gn=Late");
    // Two of these words fit beside the short options, but the third takes the total past 1200
    // characters, over the limit of 1024; "gn=Late" behind it must then have no effect.
    const std::string long_word(400, 'w');
    const SourceCase cases[] = {
        {"more than 64 entries", many, "{T}\\", "HM", nullptr,
         "launcher: the argument table is full; 8 argument(s) from \"a\" on are not taken"},
        {"more than 1024 characters",
         {"--wd", "-frames=1", long_word, long_word, long_word, "gn=Late"},
         "{T}\\",
         "HM",
         nullptr,
         "launcher: the argument table is full"},
    };
    for (const SourceCase& c : cases) ExpectSources(c);
}

TEST(Directories, UnreadableCurrentDirectoryKeepsTheExecutableDirectory) {
    Sandbox box;
    box.MakeDir("gone");
    Launch run{{"--wd", "-frames=1"}};
    run.cwd = box.Path("gone");
    // The launcher has to run in a folder that no longer exists, which is what makes reading the
    // current directory fail.
    run.remove_cwd = true;
    const Result r = RunLauncher(box, run);
    EXPECT_EQ(r.exit_code, 0);
    // Stops the test here if the trace is too short, since the next check reads index 3.
    ASSERT_GE(r.calls.size(), 4u);
    // Three start calls come before the sources, so index 3 is the first source; its path begins
    // with whichever base directory was chosen.
    EXPECT_EQ(r.calls[3], "fs::add_source(\"" + LauncherDir() + "HM/data0.pak\", 1)");
    EXPECT_THAT(r.log, HasSubstr("launcher: --wd: the current directory cannot be read"));
}

// An empty optional means that no registry file is written at all, which differs from "\"\"", a
// value that is present but empty. The data is in .reg syntax, with its own quotes and doubled
// backslashes, while the environment values and the expected path may hold markers.
struct WriteDirCase {
    const char* name;
    std::optional<std::string> write_dir_data;  // .reg data of "WriteDir"
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    std::string expected;  // the write directory
    int mode;
};

TEST(Directories, WriteDirectoryFromTheRegistryAndTheDocumentsFolder) {
    const std::string long_value(250, 'v');
    // Mode 1 goes with a folder under the documents folder and mode 5 with the default under the
    // base directory; every obstacle leads back to the default. In the dword case, 0x41 is stored
    // as the bytes 41 00 00 00, which read as text are "A" and a terminator.
    const WriteDirCase cases[] = {
        {"no registry file", std::nullopt, {}, {}, "{T}\\HM\\out", 5},
        {"WriteDir under the XDG documents folder",
         "\"My Games\\\\HM\"",
         {{"XDG_DOCUMENTS_DIR", "{T}/docs"}},
         {},
         "{T}/docs\\My Games\\HM",
         1},
        {"WriteDir under $HOME/Documents", "\"Saves\"", {}, {}, "{T}/home/Documents\\Saves", 1},
        {"the older shell module gives the same folder",
         "\"Saves\"",
         {{"WIN32_VERSION", "4.10"}},
         {},
         "{T}/home/Documents\\Saves",
         1},
        {"WriteDir present but empty", "\"\"", {}, {}, "{T}\\HM\\out", 5},
        {"no documents folder", "\"Saves\"", {}, {"HOME"}, "{T}\\HM\\out", 5},
        {"S_FALSE with nothing written is no documents folder",
         "\"Saves\"",
         {{"WIN32_SHELL_FOLDER_S_FALSE", "1"}},
         {},
         "{T}\\HM\\out",
         5},
        {"taken as text whatever its type", "dword:00000041", {}, {}, "{T}/home/Documents\\A", 1},
        {"too long with the documents folder", "\"" + long_value + "\"", {}, {}, "{T}\\HM\\out", 5},
    };
    for (const WriteDirCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        if (c.write_dir_data) box.WriteRegistry({{"WriteDir", *c.write_dir_data}});
        Launch run{{"--wd", "-frames=1"}};
        for (const auto& [name, value] : c.env) run.env[name] = Fill(value, box);
        run.unset = c.unset;
        const Result r = RunLauncher(box, run);
        EXPECT_EQ(r.exit_code, 0);
        // The check below reads index 2, where fs::init stands as the last of the three start
        // calls.
        ASSERT_GE(r.calls.size(), 3u);
        EXPECT_EQ(r.calls[2], "fs::init(\"" + Fill(c.expected, box) + "\", " +
                                  std::to_string(c.mode) + ", \"out/cache\", false, true)");
    }
}

TEST(Directories, TheWriteDirectoryIsCreated) {
    Sandbox box;
    // Only the parent folder is made here, so "out" can exist afterwards only if the run created
    // it. The launcher composes the path with backslashes, yet the folder must turn up as
    // "HM/out".
    box.MakeDir("HM");
    const Result r = RunLauncher(box, {{"--wd", "-frames=1"}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_directory(box.Path("HM/out")));
}

}  // namespace
}  // namespace launcher_test
