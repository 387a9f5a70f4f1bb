// launcher_input_test.cpp - the built launcher fed hostile input: huge
// argument strings, option values past their 260-byte buffers, registry
// files that are malformed, huge or hold values longer than their buffers, a
// write directory that cannot be created, configuration files that are
// missing, empty, unreadable or faulty, and includes that fan out from a data
// archive.
//
// Each run must go the whole way (or stop where a guard says so) with the
// defaults standing in for whatever was refused, and say so in the log. The
// launcher tests (tests/launcher) cover the ordinary edges of the same
// inputs; these are the extremes. Runs use their sandboxes and trace helpers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/expected_text.h"
#include "tests/common/posix_message_box.h"
#include "tests/launcher/e2e/expected_trace.h"
#include "tests/launcher/e2e/game_tree.h"
#include "tests/common/zip_writer.h"
#include "tests/launcher/e2e/launcher_runner.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The calls of a whole run with every default from the sandbox root with
// "--wd", and these arguments.
Lines DefaultRun(const Sandbox& box, const std::vector<std::string>& args,
                 const std::string& game = "HM") {
    const std::string base = box.root() + "\\";
    return Cat({StartLines(base + game + "\\out", 5), SourceLines(base, game),
                GameLines({LauncherDir(), false, "Game", game, Joined(args)}), FrameLines(1, 0),
                ShutdownLines()});
}

using expected_text::Box;
using expected_text::Repeat;

// ---- the command line ----

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;  // after "-frames=1" and "--wd"
    std::string game;               // the game name the run ends up with
    const char* logged;             // expected in the log
};

TEST(LauncherInput, HugeArgumentStringsFillTheTableAndNoMore) {
    std::vector<std::string> thousand, thousand_names;
    for (int i = 0; i < 1000; ++i) {
        thousand.push_back("a" + std::to_string(i));
        thousand_names.push_back("gn=G" + std::to_string(i));
    }
    const ArgumentCase cases[] = {
        {"one argument of 100 000 characters",
         {std::string(100'000, 'w')},
         "HM",
         "launcher: the argument table is full; 1 argument(s) from \"www"},
        // The module path and the first two take 3 of the 64 entries.
        {"1 000 arguments", thousand, "HM",
         "launcher: the argument table is full; 939 argument(s) from \"a61\" on are not taken"},
        {"1 000 game names: the last one in the table wins", thousand_names, "G60",
         "launcher: the argument table is full; 939 argument(s) from \"gn=G61\" on"},
        {"a -game_dir= value of 100 000 characters",
         {"-game_dir=" + std::string(99'990, 'd')},
         "HM",
         "launcher: -game_dir= value is too long; the base directory stays"},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        std::vector<std::string> args = {"-frames=1", "--wd"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunLauncher(box, {args});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_THAT(r.calls, ElementsAreArray(DefaultRun(box, args, c.game)));
        EXPECT_THAT(r.log, HasSubstr(c.logged));
        EXPECT_EQ(r.err, "");
    }
}

struct OptionCase {
    const char* name;
    std::vector<std::string> args;  // "{T}" is the sandbox folder
    const char* logged;
};

TEST(LauncherInput, OptionValuesPastTheirBuffersAreRefusedWhole) {
    const OptionCase cases[] = {
        {"ini= of 300 characters",
         {"ini=" + std::string(300, 'i')},
         "[CBLParse] file name limit (255) exceeded: in file 'iii"},
        {"pre= of 300 characters",
         {"pre=" + std::string(300, 'p')},
         "launcher: extra data folder \"ppp"},
        {"gn= of 259 characters",
         {"gn=" + std::string(259, 'g')},
         "launcher: write directory \"{T}\\ggg"},
        {"-game_dir= of 300 characters",
         {"-game_dir=" + std::string(300, 'd')},
         "launcher: -game_dir= value is too long; the base directory stays \"{T}\\\""},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        std::vector<std::string> args = {"-frames=1", "--wd"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunLauncher(box, {args});
        const std::string logged = expected_text::Fill(c.logged, "{T}", box.root());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_THAT(r.log, HasSubstr(logged));
        ASSERT_FALSE(r.calls.empty());
        EXPECT_EQ(r.calls.back(), "fs::shutdown()");
        EXPECT_EQ(r.err, "");
    }
}

TEST(LauncherInput, AWriteDirectoryTooLongForItsBufferLeavesNoneAndNoPathIsCut) {
    // A base directory of 254 characters: the write directory would need 260.
    Sandbox box;
    std::string base = box.root() + "/";
    base += std::string(253 - base.size(), 'd') + "/";
    ASSERT_EQ(base.size(), 254u);
    const std::vector<std::string> args = {"-frames=1", "-game_dir=" + base};
    Launch run{args};
    run.unset = {"WIN32_FREE_DISK_BYTES"};
    const Result r = RunLauncher(box, run);
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_GE(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[2], "fs::init(\"\", 5, \"out/cache\", false, true)");
    EXPECT_THAT(r.log, HasSubstr("launcher: write directory \"" + base + "HM\\out\" is too long"));
    // Every data source is too long as well: none is added, each is logged.
    for (const std::string& call : r.calls) EXPECT_THAT(call, Not(HasSubstr("fs::add_source")));
    EXPECT_THAT(r.log, HasSubstr("launcher: archive 63 of \"" + base + "HM"));
    EXPECT_EQ(r.calls.back(), "fs::shutdown()");
    EXPECT_EQ(r.err, "");
}

TEST(LauncherInput, AWriteDirectoryThatCannotBeCreatedLetsTheStartGoOn) {
    // "HM" is a file, so "HM\out" cannot be made, and the free space of a
    // folder that does not exist cannot be asked: the guard lets it pass.
    Sandbox box;
    box.Write("HM", "not a folder");
    const std::vector<std::string> args = {"-frames=1", "--wd"};
    Launch run{args};
    run.unset = {"WIN32_FREE_DISK_BYTES"};
    const Result r = RunLauncher(box, run);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_THAT(r.calls, ElementsAreArray(DefaultRun(box, args)));
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::is_directory(box.Path("HM")));
}

// ---- the registry file ----

struct RegistryCase {
    const char* name;
    std::string file;       // the whole registry file
    std::string err_first;  // what standard error starts with before the box
    std::string caption;    // of the disk-space box
    std::string text;       // "{W}" is the write directory
    std::string write_dir = "{T}\\HM\\out";
    int mode = 5;
};

constexpr const char* kHeader =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brevantor\\Harrowmere]\n";
constexpr const char* kDefaultCaption = "Free disk space warning";
constexpr const char* kDefaultText =
    "You have insufficient disk space on drive {W}\nPlease free up 200 MB of disk space and run "
    "this game again.";

std::string Fill(const std::string& text, const Sandbox& box, const std::string& write_dir = "") {
    return expected_text::Fill(expected_text::Fill(text, "{W}", write_dir), "{T}", box.root());
}

TEST(LauncherInput, RegistryFilesMalformedHugeOrWithValuesPastTheirBuffers) {
    std::string all_bytes;
    for (int i = 0; i < 4096; ++i) all_bytes += char(i * 7 + 1);
    // A message of more than 1024 bytes once formatted: cut to the buffer.
    const std::string long_text = "%s" + std::string(1019, 't') + "%d";
    const RegistryCase cases[] = {
        {"bytes that are no registry file", all_bytes,
         "win32: registry file {T}/registry.reg, line 1: not a registry file", kDefaultCaption,
         kDefaultText},
        {"lines that cannot be read",
         std::string(kHeader) + "\"FreeDiskSpaceWarningCaption\"=\"unclosed\n" +
             "\"FreeDiskSpaceWarningText\"=dword:xyz\n\"x\"=hex(2:00\n=\n[\n",
         "win32: registry file {T}/registry.reg, line 4: string value not closed", kDefaultCaption,
         kDefaultText},
        {"a file over the 16 MiB the reader takes",
         std::string(kHeader) + "\"FreeDiskSpaceWarningCaption\"=\"Low\"\n; " +
             std::string(16u << 20, 'p') + "\n",
         "win32: registry file {T}/registry.reg cannot be read", kDefaultCaption, kDefaultText},
        {"a caption of 1023 characters fits, a text of 1024 does not",
         std::string(kHeader) + "\"FreeDiskSpaceWarningCaption\"=\"" + std::string(1023, 'c') +
             "\"\n\"FreeDiskSpaceWarningText\"=\"%s" + std::string(1020, 't') + "%d\"\n",
         "", std::string(1023, 'c'), kDefaultText},
        {"binary data filling the buffer without a NUL is refused",
         std::string(kHeader) + "\"FreeDiskSpaceWarningCaption\"=hex:" + Repeat("41,", 1023) +
             "41\n",
         "", kDefaultCaption, kDefaultText},
        {"a message longer than its buffer is cut to it",
         std::string(kHeader) + "\"FreeDiskSpaceWarningText\"=\"" + long_text + "\"\n", "",
         kDefaultCaption, "{W}" + std::string(1019, 't') + "200"},
        {"a WriteDir of 260 characters does not fit",
         std::string(kHeader) + "\"WriteDir\"=\"" + std::string(260, 'w') + "\"\n", "",
         kDefaultCaption, kDefaultText},
        {"a WriteDir of 259 characters fits, but not under the documents folder",
         std::string(kHeader) + "\"WriteDir\"=\"" + std::string(259, 'w') + "\"\n", "",
         kDefaultCaption, kDefaultText},
    };
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.Write("registry.reg", c.file);
        const std::vector<std::string> args = {"-frames=1", "--wd"};
        Launch run{args};
        run.env["WIN32_FREE_DISK_BYTES"] = "0";
        run.env["WIN32_MESSAGEBOX_ANSWER"] = "cancel";
        const Result r = RunLauncher(box, run);
        EXPECT_EQ(r.exit_code, 0);
        const std::string write_dir = Fill(c.write_dir, box);
        EXPECT_THAT(r.calls, ElementsAreArray(DefaultRun(box, args)));
        std::string text = Fill(c.text, box, write_dir);
        if (text.size() > 1023) text.resize(1023);
        const std::string box_text = Box(c.caption, text, "OK/Cancel", "warning", "Cancel");
        ASSERT_GE(r.err.size(), box_text.size());
        EXPECT_TRUE(r.err.compare(r.err.size() - box_text.size(), box_text.size(), box_text) == 0)
            << r.err.substr(0, 300);
        EXPECT_EQ(r.err.rfind(Fill(c.err_first, box), 0), 0u) << r.err.substr(0, 300);
    }
}

// ---- the configuration file ----

struct ConfigCase {
    const char* name;
    std::optional<std::string> text;  // game.ini; none: see `make`
    enum class Make {
        kText,
        kNothing,
        kFolder,
        kFifo,
        kDanglingLink,
        kOverLimit
    } make = Make::kText;
    std::string library_tail;      // what GameDLL added to the library path
    const char* logged = nullptr;  // expected in the log; null: no parser report
};

TEST(LauncherInput, ConfigurationFilesMissingEmptyUnreadableOrFaulty) {
    using Make = ConfigCase::Make;
    std::string garbage;
    for (int i = 0; i < 2048; ++i) garbage += char(i * 13 + 5);
    const std::string keys = kKeyDeclarations;
    const ConfigCase cases[] = {
        {"missing", std::nullopt, Make::kNothing, ""},
        {"empty", "", Make::kText, ""},
        {"only a byte-order mark", "\xFF\xFE", Make::kText, ""},
        {"only declarations", keys, Make::kText, ""},
        {"a folder of that name", std::nullopt, Make::kFolder, ""},
        {"a named pipe of that name (never opened, so no hang)", std::nullopt, Make::kFifo, ""},
        {"a link to nowhere", std::nullopt, Make::kDanglingLink, ""},
        {"over the file-system library's size limit", std::nullopt, Make::kOverLimit, "",
         "[filesystem] file larger than the script limit: 'game.ini'"},
        {"bytes that are no script", garbage, Make::kText, "",
         "Parser: cant parse file 'game.ini'"},
        {"an error after the keys loses all of them",
         keys + "GameDLL(\"game.dll\")\nGameClassName(\"X\")\nGameDLL(\"more.dll\"", Make::kText,
         "", "Parser: cant parse file 'game.ini'"},
        {"an unclosed comment after a key ends the file quietly",
         keys + "GameDLL(\"game.dll\")\n/* never closed", Make::kText, "game.dll"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.MakeDir("HM/Data");
        const std::string path = box.Path(kConfigPath);
        switch (c.make) {
            case Make::kText:
                box.Write(kConfigPath, *c.text);
                break;
            case Make::kNothing:
                break;
            case Make::kFolder:
                box.MakeDir(kConfigPath);
                break;
            case Make::kFifo:
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                break;
            case Make::kDanglingLink:
                std::filesystem::create_symlink(box.Path("nowhere/game.ini"), path);
                break;
            case Make::kOverLimit:
                // Sparse: 300 MiB that take no room.
                box.Write(kConfigPath, "");
                std::filesystem::resize_file(path, std::uintmax_t(300) << 20);
                break;
        }
        const std::vector<std::string> args = {"-frames=1", "--wd"};
        const Result r = RunLauncher(box, {args});
        EXPECT_EQ(r.exit_code, 0);
        const std::string base = box.root() + "\\";
        EXPECT_THAT(
            r.calls,
            ElementsAreArray(
                Cat({StartLines(base + "HM\\out", 5), SourceLines(base, "HM"),
                     GameLines({LauncherDir() + c.library_tail, false, "Game", "HM", Joined(args)}),
                     FrameLines(1, 0), ShutdownLines()})));
        if (c.logged) {
            EXPECT_THAT(r.log, HasSubstr(c.logged));
        } else {
            EXPECT_THAT(r.log, Not(HasSubstr("[CBLParse]")));
        }
        EXPECT_EQ(r.err, "");
    }
}

TEST(LauncherInput, IncludesFanningOutOfAnArchiveStopAtTheParseBudget) {
    // Forty-one small files in HM/data0.mpak, each including the next one
    // twice, reached from game.ini: 2^41 loads without a bound on their
    // number. The parse stops at the count, the keys it read are lost, and
    // the start goes on with the defaults.
    std::vector<test_zip::ZipFile> files;
    for (int i = 0; i <= 40; ++i) {
        const std::string next = "!include(\"f" + std::to_string(i + 1) + ".ini\")\n";
        files.push_back({"f" + std::to_string(i) + ".ini", next + next});
    }
    files.push_back({"f41.ini", ""});
    Sandbox box;
    box.Write("HM/data0.mpak", test_zip::zip_bytes(files));
    box.Write(kConfigPath,
              std::string(kKeyDeclarations) + "GameDLL(\"fan.dll\")\n" + "!include(\"f0.ini\")\n");
    const std::vector<std::string> args = {"-frames=1", "--wd"};
    const Result r = RunLauncher(box, {args});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_THAT(r.calls, ElementsAreArray(DefaultRun(box, args)));
    EXPECT_THAT(r.log, HasSubstr("[CBLParse] include count limit (16384) exceeded: in file "
                                 "'game.ini' in line 7\n!include(\"f0.ini\")\n"));
    EXPECT_THAT(r.log, HasSubstr("Parser: cant parse file 'game.ini'"));
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace launcher_test
