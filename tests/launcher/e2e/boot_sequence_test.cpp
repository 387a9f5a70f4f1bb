// boot_sequence_test.cpp - the order of every engine and file-system call, the
// exit code from the quit message, the early ends, "/repltest", the loop and
// Ctrl-C.
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/launcher/e2e/expected_trace.h"
#include "tests/launcher/e2e/game_tree.h"
#include "tests/launcher/e2e/launcher_runner.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// A sandbox whose game.ini sets every key; runs with "--wd" from its root.
class BootSequence : public ::testing::Test {
protected:
    // The declarations come first because a key used without one makes the whole file faulty. A
    // test that needs other keys writes the same path again before it launches.
    void SetUp() override {
        box_.Write(kConfigPath, std::string(kKeyDeclarations) +
                                    "GameClassName(\"Game\")\n"
                                    "GameDLL(\"game.dll\")\n"
                                    "CrashCanShowMessageBox(1)\n"
                                    "Locale(\"EN\")\n"
                                    "FastInitializePDB()\n");
    }
    // Ends in a backslash, as the base directory from "--wd" does, so names can be appended
    // directly.
    std::string Base() const { return box_.root() + "\\"; }
    // Every call up to IGame::Initialize for this sandbox's game.ini.
    Lines StartUpTo(const std::vector<std::string>& args) const {
        // The order is part of the check: the lines caused by configuration keys follow the
        // ordinary sources and come before the game is initialized. The arguments are passed in
        // because the game lines repeat them as one joined text.
        return Cat({StartLines(Base() + "HM\\out", 5),
                    SourceLines(Base(), "HM"),
                    {"CrashShowMessageBox(true)"},
                    LocaleLines(Base(), "HM", "EN"),
                    GameLines({LauncherDir() + "game.dll", true, "Game", "HM", Joined(args)})});
    }

    // Each test gets its own fixture object and so its own sandbox, but all runs within one test
    // share it.
    Sandbox box_;
};

TEST_F(BootSequence, EveryCallInOrderAndTheQuitCodeIsTheExitCode) {
    const std::vector<std::string> args = {"--wd", "-frames=3", "-exit=7"};
    const Result r = RunLauncher(box_, {args});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_THAT(r.calls,
                ElementsAreArray(Cat({StartUpTo(args), FrameLines(3, 7), ShutdownLines()})));
    EXPECT_EQ(r.err, "");  // no message box
}

TEST_F(BootSequence, QuitCodeIsTheWParamEvenWithoutAFrame) {
    struct Case {
        std::string exit_option;
        int frames;
        int exit_code;     // as posted
        int process_code;  // as the shell sees it
    };
    // The trace shows the code as posted, while the shell sees only its low eight bits: -1 becomes
    // 255, and 300 becomes 300 - 256 = 44. The case with 0 frames shows that the code also arrives
    // when no frame has run.
    for (const Case& c : {Case{"-exit=5", 0, 5, 5}, Case{"-exit=-1", 1, -1, 255},
                          Case{"-exit=300", 2, 300, 300 & 0xFF}, Case{"-exit=0", 1, 0, 0}}) {
        SCOPED_TRACE(c.exit_option);
        const std::vector<std::string> args = {"--wd", "-frames=" + std::to_string(c.frames),
                                               c.exit_option};
        const Result r = RunLauncher(box_, {args});
        EXPECT_EQ(r.exit_code, c.process_code);
        EXPECT_THAT(r.calls,
                    ElementsAreArray(Cat(
                        {StartUpTo(args), FrameLines(c.frames, c.exit_code), ShutdownLines()})));
    }
}

TEST_F(BootSequence, APlainStartRunsAboutTwoSecondsOfFramesAndEndsWithZero) {
    const Result r = RunLauncher(box_, {{"--wd"}});
    EXPECT_EQ(r.exit_code, 0);
    // Without "-frames=" the game runs 120 frames, which is two seconds at 60 frames a second, and
    // then quits with 0.
    EXPECT_THAT(r.calls,
                ElementsAreArray(Cat({StartUpTo({"--wd"}), FrameLines(120, 0), ShutdownLines()})));
}

TEST_F(BootSequence, FailingInitializeExitsWithOneAndNoTeardown) {
    // The value given to the option must make no difference: with none, 9 or -3, the exit code is
    // 1.
    for (const char* option : {"-fail_init", "-fail_init=9", "-fail_init=-3"}) {
        SCOPED_TRACE(option);
        const std::vector<std::string> args = {"--wd", option};
        const Result r = RunLauncher(box_, {args});
        EXPECT_EQ(r.exit_code, 1);
        // The expected list stops at the start lines, so any frame or shutdown call after the
        // failed Initialize would fail the test.
        EXPECT_THAT(r.calls, ElementsAreArray(StartUpTo(args)));
    }
}

TEST_F(BootSequence, NoGameObjectHidesTheSplashTearsDownAndFails) {
    // Replaces the file from SetUp. With only the class name left, the message box and locale
    // lines disappear from the trace, and the library path is just the launcher's directory with
    // the flag false.
    box_.Write(kConfigPath, std::string(kKeyDeclarations) + "GameClassName(\"Nobody\")\n");
    const Result r = RunLauncher(box_, {{"--wd", "-frames=1"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(
        r.calls,
        ElementsAreArray(Cat({StartLines(Base() + "HM\\out", 5),
                              SourceLines(Base(), "HM"),
                              {"InitializeGameScript(instance, \"" + LauncherDir() + "\", false)",
                               "CreateGame(\"Nobody\", instance, 1, \"HM\")", "HideSplashscreen()",
                               "UninitializeGameScript()", "CrashClose()", "fs::shutdown()"}})));
    EXPECT_THAT(r.log, HasSubstr("launcher: CreateGame(\"Nobody\") gave no game object"));
}

// The text is searched for anywhere in the command line, the program name included, with case and
// slash counting. Finding it twice must still give a single run.
TEST_F(BootSequence, ReplTestRunsOnceAfterTheSourcesWhereverItStands) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string argv0;
        bool runs;
    };
    const Case cases[] = {
        {"own argument", {"--wd", "/repltest", "-frames=1"}, "", true},
        {"inside another word", {"--wd", "x/repltesty", "-frames=1"}, "", true},
        {"in the program name", {"--wd", "-frames=1"}, "/opt/repltest/launcher", true},
        {"twice", {"--wd", "/repltest", "/repltest", "-frames=1"}, "", true},
        {"other case", {"--wd", "/REPLTEST", "-frames=1"}, "", false},
        {"without the slash", {"--wd", "repltest", "-frames=1"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch run{c.args};
        run.argv0 = c.argv0;
        const Result r = RunLauncher(box_, run);
        EXPECT_EQ(r.exit_code, 0);
        Lines expected = Cat({StartUpTo(c.args), FrameLines(1, 0), ShutdownLines()});
        if (c.runs) {
            // Skips the 3 start lines and 131 source lines, so the new line lands directly before
            // the first configuration line. The offset has to change whenever the number of
            // expected sources does.
            const auto after_sources = expected.begin() + 3 + 131;
            expected.insert(after_sources, "Net::Repl::RunTest()");
        }
        EXPECT_THAT(r.calls, ElementsAreArray(expected));
    }
}

TEST_F(BootSequence, FramesRunOnlyWhenNoMessageWaits) {
    // The demo game posts five messages in Initialize and after every frame,
    // and notes any frame that finds a message still queued.
    const std::vector<std::string> args = {"--wd", "-post=5", "-frames=3", "-exit=2"};
    const Result r = RunLauncher(box_, {args});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_THAT(r.calls,
                ElementsAreArray(Cat({StartUpTo(args), FrameLines(3, 2), ShutdownLines()})));
    // The trace would look the same if a frame ran too early, so only the absence of this note in
    // the log shows that the queue was empty each time.
    EXPECT_THAT(r.log, Not(HasSubstr("while message")));
}

TEST_F(BootSequence, CtrlCEndsTheLoopAndShutsDownInOrder) {
    // SIGINT raised inside frame 2: the loop ends at its next look at the
    // queue, with 128 + 2.
    const std::vector<std::string> args = {"--wd", "-sigint_at=2", "-frames=100000"};
    // The frame limit is far beyond frame 2, so only the signal can end this run. The two frames
    // are written out below instead of using FrameLines, which expects a quit code from the game.
    const Result r = RunLauncher(box_, {args});
    EXPECT_EQ(r.exit_code, 130);
    EXPECT_THAT(r.calls,
                ElementsAreArray(Cat(
                    {StartUpTo(args), {"IGame::OnPaint()", "IGame::OnPaint()"}, ShutdownLines()})));
}

TEST_F(BootSequence, SigtermFromOutsideShutsDownInOrder) {
    // Enough frames for hours at 60 a second, so the game cannot finish by itself before the
    // signal arrives.
    const std::vector<std::string> args = {"--wd", "-frames=1000000"};
    Process p(box_, {args});
    // Waits for the first frame to be logged; a signal sent earlier could reach the launcher
    // before its loop is running.
    ASSERT_TRUE(p.WaitForLog("IGame::OnPaint()"));
    p.Signal(SIGTERM);
    const Result r = p.Wait();
    // 128 plus 15, the number of SIGTERM.
    EXPECT_EQ(r.exit_code, 143);
    // Four shutdown lines and the frame before them are read from the end, so a shorter trace must
    // stop the test first.
    ASSERT_GE(r.calls.size(), 5u);
    // How many frames ran depends on timing, so only the end of the trace can be compared.
    const Lines tail(r.calls.end() - 4, r.calls.end());
    EXPECT_THAT(tail, ElementsAreArray(ShutdownLines()));
    EXPECT_EQ(r.calls[r.calls.size() - 5], "IGame::OnPaint()");
    // Shows that the signal ended the loop, not a quit posted by the game.
    EXPECT_EQ(Count(r.calls, "PostQuitMessage(0)"), 0);
}

}  // namespace
}  // namespace launcher_test
