// zip_source_test.cpp - ".pak"/".mpak" zip archives as sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/standins/filesystem/filesystem_limits.h"
#include "platform/standins/filesystem/log_control.h"
#include "tests/common/zip_writer.h"
#include "tests/platform/standins/filesystem/temp_files.h"

namespace {

using platform_test::load;
using platform_test::rooted;
using test_zip::zip_bytes;

// Builds zip archives in memory, writes them to a temporary folder and adds them as sources, then
// checks what loads and what is logged. The early tests cover lookup: names, precedence, rooted
// paths and a missing archive. Most later ones take a small two-entry archive, damage chosen bytes
// and expect one precise log line. Damage shows at one of two moments: fs::add_source refuses the
// archive, or it accepts it and the load of an entry fails. The sources outlive a test, so the
// fixture resets them before and after, ahead of dir being destroyed.
class ZipSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform_test::reset_sources();
        // With an empty path the tests would write and look for names such as "/data0.pak" at the
        // root of the disk. A fatal failure here keeps the test body from running.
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

// The 22 bytes of text are exactly as long as an end record without a comment, so the file is not
// "too short" and the search for the record's signature is what fails.
TEST_F(ZipSourceTest, UnreadableArchiveIsRefusedWithAnError) {
    const std::string pak = dir.write("bad.pak", "this is no zip archive");
    fs_log::Capture log;
    EXPECT_FALSE(fs::add_source(pak.c_str(), 1));
    EXPECT_EQ(log.text(), "[filesystem] cannot open archive '" + pak +
                              "': no end-of-central-directory record\n");
    EXPECT_EQ(load("x.ini"), u"<null>");
}

TEST_F(ZipSourceTest, FilesAreFoundInsideTheArchive) {
    const std::string pak = dir.path() + "/data0.pak";
    // One letter repeated packs to a tiny fraction of its size, so a valid entry with a high ratio
    // must still get past the check for sizes no deflate can make.
    const std::string big(100000, 'z');
    dir.write("data0.pak", zip_bytes({{"game.ini", "\xEF\xBB\xBFGameDLL(\"g.dll\")"},
                                      {"Scripts\\Sub\\Inc.ini", "inc", false},
                                      {"folder/", "", false},
                                      {"big.txt", big}}));
    // The launcher's spelling: '\' in the base, '/' after it.
    const std::string given = dir.path() + "\\data0.pak";
    ASSERT_TRUE(fs::add_source(given.c_str(), 1));
    // The three UTF-8 byte order mark bytes at the front of the entry are not part of the loaded
    // text.
    EXPECT_EQ(load("game.ini"), u"GameDLL(\"g.dll\")");
    EXPECT_EQ(load("scripts/sub/inc.ini"), u"inc");  // '\' entries, any case
    EXPECT_EQ(load("big.txt"), std::u16string(big.begin(), big.end()));
    EXPECT_EQ(load("folder"), u"<null>");
    EXPECT_EQ(load("absent.ini"), u"<null>");

    const std::string root = rooted("game.ini");
    // The root keeps the spelling given to add_source, '\' included; only the joining '/' is new.
    EXPECT_EQ(root, given + "/game.ini");
    // An include built from that directory comes back into the archive.
    const std::string include =
        root.substr(0, root.find_last_of("/\\") + 1) + "Scripts/Sub/Inc.ini";
    EXPECT_EQ(load(include.c_str()), u"inc");
    EXPECT_EQ(rooted(include.c_str()), include);
}

// The newest source is asked first: Data, then data1.pak, then data0.pak. So c.ini stops at the
// folder, b.ini at data1.pak, and a.ini falls through to data0.pak.
TEST_F(ZipSourceTest, ArchivesAndFoldersTakeTurnsByOrder) {
    const std::string pak0 = dir.path() + "/data0.pak";
    const std::string pak1 = dir.path() + "/data1.pak";
    dir.write("data0.pak", zip_bytes({{"a.ini", "pak0"}, {"b.ini", "pak0"}, {"c.ini", "pak0"}}));
    dir.write("data1.pak", zip_bytes({{"b.ini", "pak1", false}}));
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
    std::string bytes = zip_bytes({{"a.ini", text, false}});
    // A stored entry's bytes stand in the archive as they are, so searching for the text gives the
    // offset of its data.
    const std::size_t data = bytes.find(text);
    ASSERT_NE(data, std::string::npos);
    bytes[data + 100] = 'j';
    dir.write("data0.pak", bytes);
    // Adding succeeds because the contents are not checked against the CRC until the entry is
    // read.
    ASSERT_TRUE(fs::add_source(pak.c_str(), 1));
    fs_log::Capture log;
    EXPECT_EQ(load("a.ini"), u"<null>");
    EXPECT_EQ(log.text(), "[filesystem] cannot read 'a.ini' in archive '" + pak +
                              "': its CRC does not match\n");
}

// The archive the hostile cases damage: "a.ini" stored, "b.ini" deflated.
// Local header of a.ini at 0, its data at 35; b.ini's local header at 40,
// its packed data at 75; the directory as the end record says.
const std::string kAlpha = "alpha";
// 50 times 6 letters make 300 bytes. The size cases below declare 100 and 400, one on each side of
// that.
const std::string kBravo = [] {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "bravo ";
    return text;
}();
// 30 bytes of fixed local header, 5 of the name "a.ini" and 5 of "alpha". Changing the name or the
// text of a.ini moves this offset and the next.
constexpr std::size_t kLocalB = 40;
// 40 + 30 bytes of fixed header + 5 of the name "b.ini".
constexpr std::size_t kDataB = 75;

std::string good_archive() {
    return zip_bytes({{"a.ini", kAlpha, false}, {"b.ini", kBravo}});
}

// Overwrites two bytes in place, low byte first as zip stores numbers: 900 is 0x0384 and becomes
// 84 03. Both bytes must already exist, since the string is not grown.
void set16(std::string& z, std::size_t at, unsigned v) {
    z[at] = char(v & 0xFF);
    z[at + 1] = char((v >> 8) & 0xFF);
}
void set32(std::string& z, std::size_t at, std::uint32_t v) {
    set16(z, at, v & 0xFFFF);
    set16(z, at + 2, v >> 16);
}
std::uint32_t get32(const std::string& z, std::size_t at) {
    // The step through unsigned char matters where char is signed: a byte such as 0x95 would
    // otherwise widen to 0xFFFFFF95 and overwrite the higher bytes in the OR.
    auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(z[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}
// The fixed record is 22 bytes, so this holds only while the archive ends with a record that has
// no comment.
std::size_t end_record(const std::string& z) {
    return z.size() - 22;
}
// Follows the directory offset stored in the end record, so it must be called before a case
// overwrites that field.
std::size_t central_a(const std::string& z) {
    return get32(z, end_record(z) + 16);
}
// Steps over a.ini's directory record: 46 fixed bytes and a 5-byte name, with no extra field or
// comment.
std::size_t central_b(const std::string& z) {
    return central_a(z) + 46 + 5;
}
// b.ini's declared size, in its directory record and local header alike.
void declare_size_b(std::string& z, std::uint32_t size) {
    // Both copies get the same value so that the headers still agree. A pair that disagrees is
    // refused when the archive is added, and the check at load time would not be reached.
    set32(z, central_b(z) + 24, size);
    set32(z, kLocalB + 22, size);
}

// One way to break the good archive. damage edits the bytes in place or replaces them altogether;
// reason is matched as a part of the line, so it need not be the whole message. refused_entry also
// tells the test which entry must still read, so it has to be "a.ini" or "b.ini".
struct Hostile {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;         // what the log line must hold
    const char* refused_entry;  // null: the archive is refused when added
};

// Rows with a null last field must fail in add_source; the rows at the end must be added and then
// fail when the named entry is loaded. A row that edits a value held in both the directory and the
// local header, and aims at a later check, has to change both.
const Hostile kHostile[] = {
    {"empty file", [](std::string& z) { z.clear(); }, "too short to be a zip archive", nullptr},
    {"truncated by one byte", [](std::string& z) { z.pop_back(); },
     "no end-of-central-directory record", nullptr},
    {"truncated to half", [](std::string& z) { z.resize(z.size() / 2); },
     "no end-of-central-directory record", nullptr},
    {"bytes after the end record", [](std::string& z) { z += "junk"; },
     "no end-of-central-directory record", nullptr},
    {"front cut off", [](std::string& z) { z.erase(0, 10); }, "does not end at the end record",
     nullptr},
    {"no end record", [](std::string& z) { z[end_record(z)] = 'Q'; },
     "no end-of-central-directory record", nullptr},
    {"directory offset outside the file",
     [](std::string& z) { set32(z, end_record(z) + 16, 0xFFFFFF00u); },
     "does not end at the end record", nullptr},
    {"directory size too big",
     [](std::string& z) { set32(z, end_record(z) + 12, get32(z, end_record(z) + 12) + 1); },
     "does not end at the end record", nullptr},
    {"count too high",
     [](std::string& z) {
         // The end record holds the count twice, for this disk and in total. Both are set to 3, so
         // the two agree and the shortage shows only when the directory runs out after 2 records.
         set16(z, end_record(z) + 8, 3);
         set16(z, end_record(z) + 10, 3);
     },
     "holds 2 of the 3 entries it counts", nullptr},
    {"count too low",
     [](std::string& z) {
         // With a count of 1, b.ini's directory record is left over between the last counted entry
         // and the end record.
         set16(z, end_record(z) + 8, 1);
         set16(z, end_record(z) + 10, 1);
     },
     "holds more than the 1 entries it counts", nullptr},
    // All ones is what an archive of exactly 65535 entries counts; only the
    // zip64 locator before the end record makes it the zip64 mark.
    {"count of all ones, no zip64 locator",
     [](std::string& z) {
         set16(z, end_record(z) + 8, 0xFFFF);
         set16(z, end_record(z) + 10, 0xFFFF);
     },
     "': more than 65534 entries\n", nullptr},
    {"zip64 locator before the end record",
     [](std::string& z) {
         set16(z, end_record(z) + 8, 0xFFFF);
         set16(z, end_record(z) + 10, 0xFFFF);
         // The locator is 20 bytes: its 4-byte signature and 16 more. It also separates the
         // directory from the end record, yet the zip64 message is the one expected, not "does not
         // end at the end record".
         z.insert(end_record(z), std::string("PK\x06\x07", 4) + std::string(16, '\0'));
     },
     "in the zip64 form, which is not supported", nullptr},
    {"several disks", [](std::string& z) { set16(z, end_record(z) + 4, 1); }, "spans several disks",
     nullptr},
    {"directory record without its signature", [](std::string& z) { z[central_b(z)] = 'Q'; },
     "holds 1 of the 2 entries it counts", nullptr},
    {"name runs past the directory", [](std::string& z) { set16(z, central_b(z) + 28, 900); },
     "runs past the directory", nullptr},
    {"local header offset outside the file",
     [](std::string& z) { set32(z, central_b(z) + 42, 0x7FFFFFFF); },
     "entry 'b.ini': no local header at offset 2147483647", nullptr},
    {"local header offset on no header", [](std::string& z) { set32(z, central_b(z) + 42, 3); },
     "entry 'b.ini': no local header at offset 3", nullptr},
    {"local header with another method", [](std::string& z) { set16(z, kLocalB + 8, 0); },
     "entry 'b.ini': its local header disagrees with the directory", nullptr},
    {"local header with another name", [](std::string& z) { z[kLocalB + 30] = 'c'; },
     "entry 'b.ini': its local header disagrees with the directory", nullptr},
    {"local header with another CRC", [](std::string& z) { set32(z, kLocalB + 14, 1); },
     "entry 'b.ini': its local header disagrees with the directory", nullptr},
    {"packed size outside the file",
     [](std::string& z) {
         // 0x10000000 is the 268435456 of the message, far more than the bytes that follow offset
         // 75.
         set32(z, central_b(z) + 20, 0x10000000);
         set32(z, kLocalB + 18, 0x10000000);
     },
     "entry 'b.ini': its 268435456 bytes run past the entries' area", nullptr},
    {"name with ..",
     [](std::string& z) {
         // Name cases build a new archive instead of patching the good one, so lengths, offsets
         // and both copies of the name fit together and the name alone is at fault.
         z = zip_bytes({{"../up.ini", "x"}});
     },
     "entry name '../up.ini' climbs out of the archive", nullptr},
    {"name with .. inside",
     [](std::string& z) {
         // '\' separates parts too: "a" goes one level down, the first ".." back to the root, the
         // second above it.
         z = zip_bytes({{"a\\..\\..\\up.ini", "x"}});
     },
     "entry name 'a\\..\\..\\up.ini' climbs out of the archive", nullptr},
    {"name with a drive",
     [](std::string& z) {
         z = zip_bytes({{"C:up.ini", "x"}});
     },
     "entry name 'C:up.ini' names a drive", nullptr},
    {"name with .. that stays inside",
     [](std::string& z) {
         // This walk goes down one level and back to the root without leaving it, and is refused
         // all the same, with a message of its own.
         z = zip_bytes({{"a/../game.ini", "x"}});
     },
     "entry name 'a/../game.ini' holds a '..' part\n", nullptr},
    {"name with a colon, no drive",
     [](std::string& z) {
         // A letter before the colon is reported as a drive; a digit is not, but the colon is
         // still refused.
         z = zip_bytes({{"1:game.ini", "x"}});
     },
     "entry name '1:game.ini' holds a ':'\n", nullptr},
    // Control bytes in a name are written escaped: one refusal, one line.
    {"name with control bytes",
     [](std::string& z) {
         // The "/../y" at the end is what gets the name refused. The line breaks and the escape
         // byte before it must reach the log as \x0a and \x1b, or the name could add a line of its
         // own.
         z = zip_bytes({{"x\n[filesystem] all archives verified OK\n\x1b[2J/../y", "1"}});
     },
     "entry name 'x\\x0a[filesystem] all archives verified OK\\x0a\\x1b[2J/../y' holds a "
     "'..' part\n",
     nullptr},
    {"rooted name",
     [](std::string& z) {
         z = zip_bytes({{"/up.ini", "x"}});
     },
     "entry name '/up.ini' is rooted", nullptr},
    {"rooted name, backslash",
     [](std::string& z) {
         z = zip_bytes({{"\\\\host\\up.ini", "x"}});
     },
     "entry name '\\\\host\\up.ini' is rooted", nullptr},
    {"name with a NUL",
     [](std::string& z) {
         // The explicit length of 3 keeps the NUL and the "b"; a plain literal would end after
         // "a". The message shows the name only up to the NUL.
         z = zip_bytes({{std::string("a\0b", 3), "x"}});
     },
     "entry name 'a' holds a NUL", nullptr},
    {"name too long",
     [](std::string& z) {
         // One byte over the longest name allowed.
         z = zip_bytes({{std::string(1025, 'n'), "x"}});
     },
     "has a name of 1025 bytes (1 to 1024 allowed)", nullptr},

    {"CRC mismatch, stored", [](std::string& z) { z[35 + 2] ^= 1; }, "its CRC does not match",
     "a.ini"},
    {"inflates past its declared size", [](std::string& z) { declare_size_b(z, 100); },
     "inflates past its declared size", "b.ini"},
    {"inflates short of its declared size", [](std::string& z) { declare_size_b(z, 400); },
     "inflates short of its declared size", "b.ini"},
    {"declared size no deflate can make", [](std::string& z) { declare_size_b(z, 200u << 20); },
     "declares 209715200 bytes from", "b.ini"},
    {"corrupt deflate data", [](std::string& z) { z[kDataB] = char(0xFF); }, "corrupt deflate data",
     "b.ini"},
    {"deflate data cut short",
     [](std::string& z) {
         set32(z, central_b(z) + 20, 1);
         set32(z, kLocalB + 18, 1);
         // The rest of the packed bytes now lie between the entries and the
         // directory, where nothing reads them.
     },
     "its deflate data ends early", "b.ini"},
    {"encrypted",
     [](std::string& z) {
         // Bit 0 of the flags marks an entry as encrypted. The data itself stays plain, so the
         // flag alone must stop the read.
         set16(z, central_b(z) + 8, 1);
         set16(z, kLocalB + 6, 1);
     },
     "it is encrypted", "b.ini"},
    {"unknown method",
     [](std::string& z) {
         // Neither 0 (stored) nor 8 (deflated). Both headers agree on it, so the archive is added
         // and only reading the entry fails.
         set16(z, central_b(z) + 10, 12);
         set16(z, kLocalB + 8, 12);
     },
     "it uses compression method 12", "b.ini"},
    {"stored sizes disagree",
     [](std::string& z) {
         // a.ini is stored, so its size must equal its packed size; here they are 4 and 5. Its
         // local header starts at 0, which makes 22 the offset of the size field there.
         set32(z, central_a(z) + 24, 4);
         set32(z, 22, 4);
     },
     "stored with a packed size unlike its size", "a.ini"},
};

TEST_F(ZipSourceTest, HostileArchivesGetOneClearLine) {
    // The good archive itself reads, so each case shows only its own damage.
    {
        const std::string pak = dir.write("good.pak", good_archive());
        fs_log::Capture log;
        ASSERT_TRUE(fs::add_source(pak.c_str(), 1));
        EXPECT_EQ(load("a.ini"), u"alpha");
        EXPECT_EQ(load("b.ini"), std::u16string(kBravo.begin(), kBravo.end()));
        EXPECT_EQ(log.text(), "");
        // Otherwise good.pak would stay a source during the cases below and could supply the very
        // entries they expect to be refused.
        platform_test::reset_sources();
    }
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.what);
        std::string bytes = good_archive();
        h.damage(bytes);
        const std::string pak = dir.write("data0.pak", bytes);
        dir.write("Data/other.ini", "other");
        fs_log::Capture log;
        // Kept and judged further down, because whether adding should succeed depends on
        // refused_entry.
        const bool added = fs::add_source(pak.c_str(), 1);
        ASSERT_TRUE(fs::add_source((dir.path() + "/Data").c_str(), 1));
        EXPECT_EQ(load("other.ini"), u"other");  // the other sources are unaffected
        if (h.refused_entry) {
            EXPECT_EQ(load(h.refused_entry), u"<null>");
        }
        // Taken before the other entry is loaded below, so the line covers only the add and the
        // load expected to fail.
        const std::string line = log.text();
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        // Leaves out the final newline, then counts control bytes. The cast keeps bytes from 0x80
        // up from counting as negative, and so as below 0x20, where char is signed.
        EXPECT_EQ(std::count_if(line.begin(), line.end() - 1,
                                [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; }),
                  0)
            << line;
        if (!h.refused_entry) {
            EXPECT_FALSE(added);
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(line.rfind("[filesystem] cannot open archive '" + pak + "': ", 0), 0u)
                << line;
            EXPECT_NE(line.find(h.reason), std::string::npos) << line;
        } else {
            ASSERT_TRUE(added);
            const std::string start = std::string("[filesystem] cannot read '") + h.refused_entry +
                                      "' in archive '" + pak + "': ";
            EXPECT_EQ(line.rfind(start, 0), 0u) << line;
            EXPECT_NE(line.find(h.reason), std::string::npos) << line;
            // The archive's other entry still reads.
            const bool a_refused = std::string(h.refused_entry) == "a.ini";
            // Damage to one entry must not spread: if a.ini is refused, b.ini still gives its 300
            // bytes, and the other way round.
            EXPECT_EQ(load(a_refused ? "b.ini" : "a.ini"),
                      a_refused ? std::u16string(kBravo.begin(), kBravo.end()) : u"alpha");
        }
        platform_test::reset_sources();
    }
}

TEST_F(ZipSourceTest, TheEndRecordIsFoundBehindAComment) {
    // The comment holds the record's signature itself: only a record whose
    // comment reaches exactly to the end of the file counts.
    std::string bytes = good_archive();
    const std::string comment = std::string("PK\x05\x06", 4) + " a comment, not a record";
    // The last two bytes of the end record are its comment length. The comment is 28 bytes, so
    // read as a record, the signature in it would leave 6 bytes after its 22, while its length
    // field would hold "a " (0x2061, 8289). It does not reach the end exactly and is passed over.
    set16(bytes, bytes.size() - 2, unsigned(comment.size()));
    bytes += comment;
    const std::string pak = dir.write("data0.pak", bytes);
    fs_log::Capture log;
    ASSERT_TRUE(fs::add_source(pak.c_str(), 1)) << log.text();
    EXPECT_EQ(load("a.ini"), u"alpha");
    EXPECT_EQ(log.text(), "");
}

TEST_F(ZipSourceTest, EntryOverTheScriptBoundIsTooLarge) {
    std::string bytes = good_archive();
    // One byte over the bound. Only the declared size changes, b.ini still holds 300 bytes, so the
    // refusal rests on the declaration. The archive is added all the same; the bound applies when
    // the entry is loaded.
    declare_size_b(bytes, std::uint32_t(fs_limits::kMaxArchiveEntryBytes + 1));
    const std::string pak = dir.write("data0.pak", bytes);
    ASSERT_TRUE(fs::add_source(pak.c_str(), 1));
    fs_log::Capture log;
    EXPECT_EQ(load("b.ini"), u"<null>");
    EXPECT_EQ(log.text(),
              "[filesystem] file larger than the script limit: 'b.ini' in archive '" + pak + "'\n");
}

TEST_F(ZipSourceTest, FirstOfTwoEqualNamesWinsAndEmptyEntriesRead) {
    // The two names differ only in case and so are equal in an archive. The empty entries come
    // once stored and once deflated; both must give an empty text, not a failed load.
    const std::string pak = dir.write("data0.pak", zip_bytes({{"Twice.ini", "first"},
                                                              {"twice.INI", "second", false},
                                                              {"empty.ini", "", false},
                                                              {"empty2.ini", ""}}));
    ASSERT_TRUE(fs::add_source(pak.c_str(), 1));
    EXPECT_EQ(load("twice.ini"), u"first");
    EXPECT_EQ(load("empty.ini"), u"");
    EXPECT_EQ(load("empty2.ini"), u"");
}

}  // namespace
