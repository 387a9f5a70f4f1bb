// startup_signals_test.cpp - Ctrl-C and SIGTERM while the start-up is busy
// reading a large configuration: the run ends there with the shell's code,
// and leaves the files it found and wrote whole.
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/launcher/e2e/expected_trace.h"
#include "tests/launcher/e2e/game_tree.h"
#include "tests/launcher/e2e/launcher_runner.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAreArray;

// Keyword calls in the large game.ini: about 5 MB of valid script, seconds of
// parsing in the sanitizer build, well beyond the time a signal takes to come.
constexpr int kSlowConfigLines = 100000;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A valid game.ini whose reading takes long: the usual keys, then many calls
// of a declared keyword.
std::string SlowConfig() {
    std::string text =
        std::string(kKeyDeclarations) + "!Setting(s, i, v3)\n" + "GameClassName(\"Game\")\n";
    for (int i = 0; i < kSlowConfigLines; ++i) {
        text += "Setting(\"entry_" + std::to_string(i) + "\", " + std::to_string(i * 7) +
                ", [1.5, 2.5, " + std::to_string(i % 100) + ".25])\n";
    }
    return text;
}

TEST(StartupSignals, SigintAndSigtermEndTheConfigurationStepWithTheShellsCode) {
    Sandbox box;
    box.Write(kConfigPath, SlowConfig());
    box.WriteRegistry({{"AlreadyRunningCaption", "\"Harrowmere\""}});
    const std::string registry = ReadFile(box.RegistryPath());
    const std::string base = box.root() + "\\";
    // Everything up to the configuration step, which begins right after the
    // last data source is mounted.
    const Lines before_config = Cat({StartLines(base + "HM\\out", 5), SourceLines(base, "HM")});

    for (const auto& [signal_number, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal_number);
        Process p(box, {{"--wd", "-frames=1"}});
        ASSERT_TRUE(p.WaitForLog(before_config.back()));
        p.Signal(signal_number);
        const Result r = p.Wait();
        EXPECT_EQ(r.exit_code, code);
        // Ended in the configuration step: no key was acted on, no game made.
        EXPECT_THAT(r.calls, ElementsAreArray(before_config));
        // The log holds whole lines only; the registry file is as it was.
        ASSERT_FALSE(r.log.empty());
        EXPECT_EQ(r.log.back(), '\n');
        EXPECT_EQ(ReadFile(box.RegistryPath()), registry);
    }

    // The single-instance lock died with the process: the next start runs.
    box.Write(kConfigPath, std::string(kKeyDeclarations) + "GameClassName(\"Game\")\n");
    const Result again = RunLauncher(box, {{"--wd", "-frames=1"}});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.err, "");
}

}  // namespace
}  // namespace launcher_test
