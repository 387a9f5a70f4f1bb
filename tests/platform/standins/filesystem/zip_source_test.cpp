// zip_source_test.cpp - ".pak"/".mpak" zip archives as sources.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/standins/filesystem/log_control.h"
#include "tests/platform/standins/filesystem/temp_files.h"

#if defined(HM_HAVE_LIBZIP)
#include <zip.h>
#endif

namespace {

using platform_test::load;
using platform_test::rooted;

class ZipSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform_test::reset_sources();
        ASSERT_FALSE(dir.path().empty());
    }
    void TearDown() override { platform_test::reset_sources(); }

    platform_test::TempDir dir;
};

TEST_F(ZipSourceTest, MissingArchiveIsAccepted) {
    fs_log::Capture log;
    EXPECT_TRUE(fs::add_source((dir.path() + "/data0.pak").c_str(), 1));
    EXPECT_TRUE(fs::add_source((dir.path() + "/data0.MPAK").c_str(), 35));
    EXPECT_EQ(load("x.ini"), u"<null>");
    EXPECT_EQ(log.text(), "");
}

TEST_F(ZipSourceTest, UnreadableArchiveIsRefusedWithAnError) {
    const std::string pak = dir.write("bad.pak", "this is no zip archive");
    fs_log::Capture log;
    EXPECT_FALSE(fs::add_source(pak.c_str(), 1));
    EXPECT_EQ(log.text().rfind("[filesystem] cannot open archive '" + pak + "': ", 0), 0u)
        << log.text();
    EXPECT_EQ(load("x.ini"), u"<null>");
}

#if defined(HM_HAVE_LIBZIP)

using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds a zip with libzip; entries are deflated unless `stored`.
std::string make_zip(const std::string& path, const Entries& entries, bool stored = false) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return "zip_open failed";
    for (const auto& [name, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        const zip_int64_t at = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (at < 0) {
            zip_source_free(src);
            zip_discard(z);
            return "zip_file_add failed";
        }
        if (stored && zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0) != 0) {
            zip_discard(z);
            return "zip_set_file_compression failed";
        }
    }
    return zip_close(z) == 0 ? "" : "zip_close failed";
}

TEST_F(ZipSourceTest, FilesAreFoundInsideTheArchive) {
    const std::string pak = dir.path() + "/data0.pak";
    const std::string big(100000, 'z');
    ASSERT_EQ(make_zip(pak, {{"game.ini", "\xEF\xBB\xBFGameDLL(\"g.dll\")"},
                             {"Scripts\\Sub\\Inc.ini", "inc"},
                             {"folder/", ""},
                             {"big.txt", big}}),
              "");
    // The launcher's spelling: '\' in the base, '/' after it.
    const std::string given = dir.path() + "\\data0.pak";
    ASSERT_TRUE(fs::add_source(given.c_str(), 1));
    EXPECT_EQ(load("game.ini"), u"GameDLL(\"g.dll\")");
    EXPECT_EQ(load("scripts/sub/inc.ini"), u"inc");  // '\' entries, any case
    EXPECT_EQ(load("big.txt"), std::u16string(big.begin(), big.end()));
    EXPECT_EQ(load("folder"), u"<null>");
    EXPECT_EQ(load("absent.ini"), u"<null>");

    const std::string root = rooted("game.ini");
    EXPECT_EQ(root, given + "/game.ini");
    // An include built from that directory comes back into the archive.
    const std::string include =
        root.substr(0, root.find_last_of("/\\") + 1) + "Scripts/Sub/Inc.ini";
    EXPECT_EQ(load(include.c_str()), u"inc");
    EXPECT_EQ(rooted(include.c_str()), include);
}

TEST_F(ZipSourceTest, ArchivesAndFoldersTakeTurnsByOrder) {
    const std::string pak0 = dir.path() + "/data0.pak";
    const std::string pak1 = dir.path() + "/data1.pak";
    ASSERT_EQ(make_zip(pak0, {{"a.ini", "pak0"}, {"b.ini", "pak0"}, {"c.ini", "pak0"}}), "");
    ASSERT_EQ(make_zip(pak1, {{"b.ini", "pak1"}}), "");
    dir.write("Data/c.ini", "folder");
    ASSERT_TRUE(fs::add_source(pak0.c_str(), 1));
    ASSERT_TRUE(fs::add_source(pak1.c_str(), 1));
    ASSERT_TRUE(fs::add_source((dir.path() + "/Data").c_str(), 7));
    EXPECT_EQ(load("a.ini"), u"pak0");
    EXPECT_EQ(load("b.ini"), u"pak1");    // the later archive patches
    EXPECT_EQ(load("c.ini"), u"folder");  // a loose file overrides the archive
}

TEST_F(ZipSourceTest, DamagedEntryGivesNoText) {
    // Stored, not deflated: a flipped byte still reads, only the CRC tells.
    const std::string pak = dir.path() + "/data0.pak";
    const std::string text(4000, 'k');
    ASSERT_EQ(make_zip(pak, {{"a.ini", text}}, true), "");
    std::string bytes;
    {
        std::ifstream in(pak, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t data = bytes.find(text);
    ASSERT_NE(data, std::string::npos);
    bytes[data + 100] = 'j';
    dir.write("data0.pak", bytes);
    ASSERT_TRUE(fs::add_source(pak.c_str(), 1));
    fs_log::Capture log;
    EXPECT_EQ(load("a.ini"), u"<null>");
    EXPECT_EQ(log.text(), "[filesystem] cannot read 'a.ini'\n");
}

#else

TEST_F(ZipSourceTest, WithoutLibzipArchivesAreUnsupported) {
    const std::string pak = dir.write("data0.pak", "PK\x03\x04");
    fs_log::Capture log;
    EXPECT_FALSE(fs::add_source(pak.c_str(), 1));
    EXPECT_NE(log.text().find("not supported"), std::string::npos);
}

#endif

}  // namespace
