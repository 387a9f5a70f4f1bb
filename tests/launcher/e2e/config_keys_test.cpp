// config_keys_test.cpp - the five configuration keys with their edge cases,
// as InitializeGameScript, CreateGame, CrashShowMessageBox and the locale
// sources show them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "tests/common/expected_text.h"
#include "tests/launcher/e2e/expected_trace.h"
#include "tests/launcher/e2e/game_tree.h"
#include "tests/launcher/e2e/launcher_runner.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Runs the launcher on small configuration files and checks what each key changes in the call
// trace. A KeyCase names the files to write, the additional arguments and the expected effects;
// ExpectKeys writes the files into a new sandbox, launches once and compares the whole trace, with
// the case's own lines placed between the sources and the game start. Ini puts the key
// declarations in front of a body, while cases about the declarations themselves write the full
// text. The tests cover defaults and repeated keys, value types, where keys are seen, and faulty
// input.
struct KeyCase {
    const char* name;
    std::map<std::string, std::string> files;  // sandbox-relative path -> text
    std::vector<std::string> extra_args;       // before "-frames=1"
    // Expected: the lines between the sources and InitializeGameScript ("{B}"
    // stands for the base directory), the text after the executable
    // directory in the library path, the FastInitializePDB flag.
    Lines config_lines;
    // Appended to the launcher's directory without a separator; empty means that no library was
    // named, so the path expected is the directory alone.
    std::string library_tail;
    bool pdb = false;
    // Null leaves the log unchecked.
    const char* logged = nullptr;
};

// The cases are written before any sandbox exists, so they carry "{B}" until the run has a root to
// put in its place.
std::string FillBase(const std::string& text, const std::string& base) {
    return expected_text::Fill(text, "{B}", base);
}

// Expects exit code 0 even for faulty configuration files: a bad key or file must never keep the
// game from starting.
void ExpectKeys(const KeyCase& c) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    for (const auto& [path, text] : c.files) box.Write(path, text);
    std::vector<std::string> args = {"--wd"};
    // The additional arguments go between "--wd" and "-frames=1". The same list is joined for the
    // expected game lines, so it has to be complete before the launch.
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    args.push_back("-frames=1");
    const Result r = RunLauncher(box, {args});
    const std::string base = box.root() + "\\";
    Lines config;
    for (const std::string& line : c.config_lines) config.push_back(FillBase(line, base));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_THAT(r.calls,
                ElementsAreArray(Cat(
                    {StartLines(base + "HM\\out", 5), SourceLines(base, "HM"), config,
                     GameLines({LauncherDir() + c.library_tail, c.pdb, "Game", "HM", Joined(args)}),
                     FrameLines(1, 0), ShutdownLines()})));
    if (c.logged) {
        EXPECT_THAT(r.log, HasSubstr(c.logged));
    }
}

// A body may use a key only if it is declared, so most cases go through here; one that needs
// another parameter type must write its own declaration instead.
std::string Ini(const std::string& body) {
    return std::string(kKeyDeclarations) + body;
}

// The pack comes before the folder of the same language, and the trace must show them in that
// order.
const char* kLocaleEN[] = {"fs::add_source(\"{B}HM\\DataEN.pak\", 1)",
                           "fs::add_source(\"{B}HM\\DataEN\", 1)"};

TEST(ConfigKeys, TheFiveKeysAndTheirDefaults) {
    // Repeated keys do not all behave alike: the last GameClassName wins, GameDLL values are
    // joined ("bin/" and "game.dll" give "bin/game.dll"), and each Locale adds its own two
    // sources. For FastInitializePDB mere presence counts, so even a parameter of 0 turns the flag
    // on. The Locale text is added to "Data", so an empty one names "Data.pak" and "Data".
    const KeyCase cases[] = {
        {"every key",
         {{kConfigPath, Ini("GameClassName(\"Game\")\nGameDLL(\"game.dll\")\n"
                            "CrashCanShowMessageBox(1)\nLocale(\"EN\")\nFastInitializePDB()\n")}},
         {},
         {"CrashShowMessageBox(true)", kLocaleEN[0], kLocaleEN[1]},
         "game.dll",
         true},
        {"no configuration file", {}, {}, {}, ""},
        {"a file without keys", {{kConfigPath, Ini("")}}, {}, {}, ""},
        {"a later GameClassName wins",
         {{kConfigPath, Ini("GameClassName(\"Other\")\nGameClassName(\"Game\")\n")}},
         {},
         {},
         ""},
        {"two GameDLL keys append both",
         {{kConfigPath, Ini("GameDLL(\"bin/\")\nGameDLL(\"game.dll\")\n")}},
         {},
         {},
         "bin/game.dll"},
        {"two Locale keys, in order",
         {{kConfigPath, Ini("Locale(\"EN\")\nLocale(\"DE\")\n")}},
         {},
         {kLocaleEN[0], kLocaleEN[1], "fs::add_source(\"{B}HM\\DataDE.pak\", 1)",
          "fs::add_source(\"{B}HM\\DataDE\", 1)"},
         ""},
        {"FastInitializePDB with any parameters",
         {{kConfigPath, "!FastInitializePDB(i)\nFastInitializePDB(0)\n"}},
         {},
         {},
         "",
         true},
        {"an empty Locale",
         {{kConfigPath, Ini("Locale(\"\")\n")}},
         {},
         {"fs::add_source(\"{B}HM\\Data.pak\", 1)", "fs::add_source(\"{B}HM\\Data\", 1)"},
         ""},
    };
    for (const KeyCase& c : cases) ExpectKeys(c);
}

TEST(ConfigKeys, CrashCanShowMessageBoxPassesTrueOnlyForANonzeroInt) {
    // The type decides before the value: 1.5 and "1" both give false because neither is an int,
    // while -7 gives true. Each use of the key makes its own call, so 1 followed by 0 must show
    // true and then false, not just the last one.
    const KeyCase cases[] = {
        {"int 1",
         {{kConfigPath, Ini("CrashCanShowMessageBox(1)\n")}},
         {},
         {"CrashShowMessageBox(true)"},
         ""},
        {"int -7",
         {{kConfigPath, Ini("CrashCanShowMessageBox(-7)\n")}},
         {},
         {"CrashShowMessageBox(true)"},
         ""},
        {"int 0",
         {{kConfigPath, Ini("CrashCanShowMessageBox(0)\n")}},
         {},
         {"CrashShowMessageBox(false)"},
         ""},
        {"once per key",
         {{kConfigPath, Ini("CrashCanShowMessageBox(1)\nCrashCanShowMessageBox(0)\n")}},
         {},
         {"CrashShowMessageBox(true)", "CrashShowMessageBox(false)"},
         ""},
        {"a float",
         {{kConfigPath, "!CrashCanShowMessageBox(f)\nCrashCanShowMessageBox(1.5)\n"}},
         {},
         {"CrashShowMessageBox(false)"},
         ""},
        {"a string",
         {{kConfigPath, "!CrashCanShowMessageBox(s)\nCrashCanShowMessageBox(\"1\")\n"}},
         {},
         {"CrashShowMessageBox(false)"},
         ""},
        {"no parameter",
         {{kConfigPath, "!CrashCanShowMessageBox()\nCrashCanShowMessageBox()\n"}},
         {},
         {"CrashShowMessageBox(false)"},
         ""},
    };
    for (const KeyCase& c : cases) ExpectKeys(c);
}

TEST(ConfigKeys, WhereKeysAreSeen) {
    // An included file takes effect at the place of its include: "a/", then "inc" from more.ini,
    // then ".dll" give "a/inc.dll". It needs no declarations of its own, as those of the including
    // file cover it. Keys inside a block are ignored, so neither "in.dll" nor the locale in it
    // shows up. A file named by "ini=" replaces the usual one instead of adding to it.
    const KeyCase cases[] = {
        {"any case",
         {{kConfigPath,
           "!GAMEDLL(s)\n!fastinitializepdb()\ngamedll(\"a.dll\")\nFASTINITIALIZEPDB()\n"}},
         {},
         {},
         "a.dll",
         true},
        {"not inside a block",
         {{kConfigPath, Ini("!Block()\nGameDLL(\"top.dll\")\nBlock() {\n  GameDLL(\"in.dll\")\n"
                            "  Locale(\"EN\")\n}\n")}},
         {},
         {},
         "top.dll"},
        {"from a file included at the top level",
         {{kConfigPath, Ini("GameDLL(\"a/\")\n!include(\"more.ini\")\nGameDLL(\".dll\")\n")},
          {"HM/Data/more.ini", "GameDLL(\"inc\")\nLocale(\"EN\")\n"}},
         {},
         {kLocaleEN[0], kLocaleEN[1]},
         "a/inc.dll"},
        {"ini= names another file",
         {{kConfigPath, Ini("GameDLL(\"game.dll\")\n")},
          {"HM/Data/other.ini", Ini("GameDLL(\"other.dll\")\n")}},
         {"ini=other.ini"},
         {},
         "other.dll"},
        {"an empty ini= finds no file",
         {{kConfigPath, Ini("GameDLL(\"game.dll\")\n")}},
         {"ini="},
         {},
         ""},
    };
    for (const KeyCase& c : cases) ExpectKeys(c);
}

TEST(ConfigKeys, AFaultyFileOrValueLeavesTheDefaults) {
    // Two degrees of failure are kept apart. An undeclared key spoils the whole file, so even the
    // correctly declared GameDLL before it is lost. A key declared with the wrong parameters is
    // passed over alone, so "g.dll" still counts, and the log gives its name in lower case. A
    // GameDLL value that would make the path too long is refused whole, leaving "a.dll" from the
    // key before it.
    const KeyCase cases[] = {
        {"a key used without its declaration makes the whole file faulty",
         {{kConfigPath, "!GameDLL(s)\nGameDLL(\"game.dll\")\nCrashCanShowMessageBox(1)\n"}},
         {},
         {},
         ""},
        {"GameClassName declared with an int is passed over",
         {{kConfigPath, "!GameClassName(i)\n!GameDLL(s)\nGameClassName(3)\nGameDLL(\"g.dll\")\n"}},
         {},
         {},
         "g.dll",
         false,
         "launcher: configuration key \"gameclassname\" needs a string, passed over"},
        {"Locale without a parameter is passed over",
         {{kConfigPath, "!Locale()\nLocale()\n"}},
         {},
         {},
         "",
         false,
         "launcher: configuration key \"locale\" needs a string, passed over"},
        {"a GameDLL path too long is refused",
         {{kConfigPath, Ini("GameDLL(\"a.dll\")\nGameDLL(\"" + std::string(300, 'x') + "\")\n")}},
         {},
         {},
         "a.dll",
         false,
         "launcher: game library path"},
    };
    for (const KeyCase& c : cases) ExpectKeys(c);
}

}  // namespace
}  // namespace launcher_test
