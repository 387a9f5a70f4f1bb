// sources_test.cpp - finding files across folder sources: precedence,
// missing sources, mixed separators, rooted names, root_path.
#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/standins/filesystem/log_control.h"
#include "support/heap.h"
#include "tests/platform/standins/filesystem/temp_files.h"

namespace {

using platform_test::load;
using platform_test::rooted;
using platform_test::TempDir;

class SourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform_test::reset_sources();
        ASSERT_FALSE(dir.path().empty());
        base = dir.path();
    }
    void TearDown() override { platform_test::reset_sources(); }

    TempDir dir;
    std::string base;
};

TEST_F(SourcesTest, LastAddedSourceWins) {
    dir.write("a/x.ini", "from a");
    dir.write("b/x.ini", "from b");
    dir.write("a/only_a.ini", "only a");
    ASSERT_TRUE(fs::add_source((base + "/a").c_str(), 7));
    ASSERT_TRUE(fs::add_source((base + "/b").c_str(), 7));
    EXPECT_EQ(load("x.ini"), u"from b");
    EXPECT_EQ(rooted("x.ini"), base + "/b/x.ini");
    EXPECT_EQ(load("only_a.ini"), u"only a");
    EXPECT_EQ(rooted("only_a.ini"), base + "/a/only_a.ini");
}

TEST_F(SourcesTest, InMemoryFilesComeBeforeEverySource) {
    dir.write("a/x.ini", "disk");
    ASSERT_TRUE(fs_mem::add_file("x.ini", "memory", 6));
    ASSERT_TRUE(fs::add_source((base + "/a").c_str(), 7));
    EXPECT_EQ(load("x.ini"), u"memory");
    EXPECT_EQ(rooted("x.ini"), "mem:/x.ini");
    fs_mem::clear();
    EXPECT_EQ(load("x.ini"), u"disk");
}

TEST_F(SourcesTest, MissingSourceIsAcceptedAndFindsNothing) {
    EXPECT_TRUE(fs::add_source((base + "/nothing/here").c_str(), 7));
    EXPECT_TRUE(fs::add_source((base + "/nothing/data0.pak").c_str(), 1));
    EXPECT_EQ(load("x.ini"), u"<null>");
    EXPECT_EQ(rooted("x.ini"), "x.ini");  // not found: the name as given
}

#if !defined(_WIN32)
// Neither a folder nor an archive can ever stand there: one line says why, and
// nothing waits on a FIFO that no one writes.
TEST_F(SourcesTest, FifoDeviceOrLinkLoopInASourcesPlaceIsSkippedWithOneLine) {
    ASSERT_EQ(::mkfifo((base + "/data0.pak").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((base + "/Data").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("loop_b", (base + "/loop_a").c_str()), 0);
    ASSERT_EQ(::symlink("loop_a", (base + "/loop_b").c_str()), 0);
    struct Case {
        std::string path;
        const char* why;
    } const cases[] = {
        {base + "/data0.pak", "it is a FIFO"},
        {base + "/Data", "it is a FIFO"},
        {"/dev/null", "it is a device"},
        {base + "/loop_a", "it is a symbolic link loop"},
        {base + "/loop_a/data1.mpak", "it is a symbolic link loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs_log::Capture log;
        EXPECT_FALSE(fs::add_source(c.path.c_str(), 1));
        EXPECT_EQ(log.text(), "[filesystem] source '" + c.path + "' skipped: " + c.why + "\n");
    }
    EXPECT_EQ(load("x.ini"), u"<null>");
}
#endif

TEST_F(SourcesTest, FolderMadeAfterItWasAddedIsSeen) {
    ASSERT_TRUE(fs::add_source((base + "/late").c_str(), 5));
    EXPECT_EQ(load("x.ini"), u"<null>");
    dir.write("late/x.ini", "late");
    EXPECT_EQ(load("x.ini"), u"late");
}

TEST_F(SourcesTest, BothSeparatorsWorkAndTheGivenSpellingIsKept) {
    dir.write("HM/Data/scripts/x.ini", "x");
    const std::string mixed = base + "\\HM/Data";  // as the launcher builds it
    ASSERT_TRUE(fs::add_source(mixed.c_str(), 7));
    EXPECT_EQ(load("scripts\\x.ini"), u"x");
    EXPECT_EQ(load("scripts//x.ini"), u"x");
    EXPECT_EQ(rooted("scripts\\x.ini"), mixed + "/scripts\\x.ini");
    // A root given with its separator gets no second one.
    platform_test::reset_sources();
    ASSERT_TRUE(fs::add_source((base + "/HM/Data\\").c_str(), 7));
    EXPECT_EQ(rooted("scripts/x.ini"), base + "/HM/Data\\scripts/x.ini");
}

TEST_F(SourcesTest, RootedNameComesBackToItsSource) {
    // What the parser's include builds: root_path's directory + a name.
    dir.write("a/sub/inc.ini", "in a");
    dir.write("b/sub/inc.ini", "in b");
    const std::string a = base + "\\a";
    ASSERT_TRUE(fs::add_source(a.c_str(), 7));
    ASSERT_TRUE(fs::add_source((base + "/b").c_str(), 7));
    const std::string name = a + "/sub\\inc.ini";
    EXPECT_EQ(load(name.c_str()), u"in a");  // not b, although b is newer
    EXPECT_EQ(rooted(name.c_str()), name);   // already rooted: unchanged
}

TEST_F(SourcesTest, RootPathKeepsTheFoldersForTheParsersDirectory) {
    dir.write("d/scripts/game.ini", "g");
    ASSERT_TRUE(fs::add_source((base + "/d").c_str(), 7));
    const std::string r = rooted("scripts/game.ini");
    EXPECT_EQ(r, base + "/d/scripts/game.ini");
    // The parser keeps everything up to the last separator: the file's folder.
    EXPECT_EQ(r.substr(0, r.find_last_of("/\\") + 1), base + "/d/scripts/");
    EXPECT_EQ(rooted(""), "");
    EXPECT_EQ(rooted(nullptr), "");
}

TEST_F(SourcesTest, NamesCannotClimbOutOfTheirSource) {
    dir.write("secret.ini", "outside");
    dir.write("d/inner/ok.ini", "inside");
    ASSERT_TRUE(fs::add_source((base + "/d").c_str(), 7));
    EXPECT_EQ(load("inner/../inner/./ok.ini"), u"inside");
    // "../secret.ini" is not in the source; relative to the current
    // directory it does not exist either.
    EXPECT_EQ(load("../secret.ini"), u"<null>");
    const std::string climbing = base + "/d/../secret.ini";
    EXPECT_EQ(rooted(climbing.c_str()), climbing);  // only the disk holds it
}

TEST_F(SourcesTest, FileOnDiskIsReadWhenNoSourceHoldsIt) {
    const std::string path = dir.write("loose.ini", "loose");
    EXPECT_EQ(load(path.c_str()), u"loose");
    EXPECT_EQ(rooted(path.c_str()), path);
    EXPECT_EQ(load((base + "/absent.ini").c_str()), u"<null>");
    EXPECT_EQ(load(base.c_str()), u"<null>");  // a folder is no file
    EXPECT_EQ(load(nullptr), u"<null>");
}

// On POSIX a name is its bytes, whatever they would mean in a code page:
// 80 and 8C (not UTF-8) name a folder source and a loose file as given.
TEST_F(SourcesTest, NamesWithBytesAboveAsciiAreTakenAsTheirBytes) {
    const std::string folder = "Spiel\x80\x8C";
    dir.write(folder + "/HM/Data/game.ini", "in the folder");
    const std::string loose = dir.write(folder + "/loose\x8C.ini", "loose");
    ASSERT_TRUE(fs::add_source((base + "/" + folder + "\\HM/Data").c_str(), 7));
    EXPECT_EQ(load("game.ini"), u"in the folder");
    EXPECT_EQ(rooted("game.ini"), base + "/" + folder + "\\HM/Data/game.ini");
    EXPECT_EQ(load(loose.c_str()), u"loose");
}

TEST_F(SourcesTest, ShutdownDropsEverySource) {
    dir.write("a/x.ini", "x");
    ASSERT_TRUE(fs::add_source((base + "/a").c_str(), 7));
    ASSERT_EQ(load("x.ini"), u"x");
    fs::shutdown();
    EXPECT_EQ(load("x.ini"), u"<null>");
}

TEST_F(SourcesTest, InMemoryNamesFollowTheSameRules) {
    ASSERT_TRUE(fs_mem::add_file("sub\\a.ini", "a", 1));
    EXPECT_EQ(load("sub/a.ini"), u"a");
    EXPECT_EQ(load("mem:/sub/a.ini"), u"a");
    EXPECT_EQ(load("mem:\\sub\\x\\..\\a.ini"), u"a");
    EXPECT_EQ(load("SUB/a.ini"), u"<null>");             // case counts, as in a folder
    EXPECT_TRUE(fs_mem::add_file("sub/a.ini", "b", 1));  // replaces
    EXPECT_EQ(load("sub/a.ini"), u"b");
    // "//.." once looped for ever: a ".." above the root must end the walk.
    for (const char* bad : {"", ".", "..", "a/..", "mem:/..", "//..", "a/../../b"}) {
        EXPECT_FALSE(fs_mem::add_file(bad, "x", 1)) << bad;
    }
    EXPECT_FALSE(fs_mem::add_file(nullptr, "x", 1));
    EXPECT_TRUE(fs_mem::add_file("zero.ini", nullptr, 0));
    EXPECT_EQ(load("zero.ini"), u"");
}

#if defined(HM_HEAP_FAULTS)
TEST_F(SourcesTest, OutOfMemoryGivesNoTextAndAnEmptyRoot) {
    dir.write("a/x.ini", "x");
    ASSERT_TRUE(fs::add_source((base + "/a").c_str(), 7));
    {
        fs_log::Capture log;
        heap_fail_nth(1);  // the file's byte block
        EXPECT_EQ(load("x.ini"), u"<null>");
        EXPECT_EQ(log.text(), "[filesystem] cannot read 'x.ini'\n");
    }
    heap_fail_nth(1);  // root_path's block
    string_base r = fs::root_path("x.ini");
    heap_fail_nth(0);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(load("x.ini"), u"x");  // nothing was left broken
}
#endif

}  // namespace
