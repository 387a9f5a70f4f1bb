// registry_test.cpp - the .reg text format and the registry calls over it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/win32_posix/src/reg_file.h"

namespace {

using win32_posix::find_key;
using win32_posix::find_value;
using win32_posix::parse_reg_text;
using win32_posix::RegistryFile;

// Tests a registry kept as .reg text, first the parser and then the Windows calls on top of it.
// The RegFile tests hand text straight to parse_reg_text and inspect the resulting keys, values
// and list of problems. The RegistryCalls tests write the same format to a temporary file named by
// WIN32_REGISTRY_FILE and read it back through RegOpenKeyExA and RegQueryValueExA. Values are
// compared as raw bytes, so a string's terminating NUL counts as part of its data.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product";

// Returns the value's bytes whole, NUL included, which is why the expected strings are built with
// explicit lengths. A missing key and a missing value give different markers, so a test can tell
// which lookup failed.
std::string Text(const RegistryFile& file, const char* key, const char* name) {
    const win32_posix::RegKey* k = find_key(file, key);
    if (!k) return "<no key>";
    const win32_posix::RegValue* v = find_value(*k, name);
    if (!v) return "<no value>";
    return std::string(v->data.begin(), v->data.end());
}

TEST(RegFile, StringsWithTheirEscapesAndTerminator) {
    // Two layers of escaping meet here: four backslashes in the source are two in the .reg text
    // and one in the value. The path thus ends up as 12 characters plus its NUL, 13 bytes.
    const RegistryFile f = parse_reg_text(
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product]\r\n"
        "\"Plain\"=\"text\"\r\n"
        "\"Path\"=\"C:\\\\Games\\\\HM\\\\\"\r\n"
        "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
        "\"Other\"=\"a\\nb\"\r\n"
        "\"Empty\"=\"\"\r\n"
        "@=\"default\"\r\n"
        "\"Name \\\"q\\\"\"=\"v\"\r\n");
    EXPECT_THAT(f.problems, ::testing::IsEmpty());
    EXPECT_EQ(Text(f, kKey, "Plain"), std::string("text\0", 5));
    EXPECT_EQ(Text(f, kKey, "Path"), std::string("C:\\Games\\HM\\\0", 13));
    EXPECT_EQ(Text(f, kKey, "Quote"), std::string("say \"hi\"\0", 9));
    EXPECT_EQ(Text(f, kKey, "Other"), std::string("a\\nb\0", 5));  // not an escape
    EXPECT_EQ(Text(f, kKey, "Empty"), std::string("\0", 1));
    // The "@" line sets the key's default value, which is found under the empty name.
    EXPECT_EQ(Text(f, kKey, ""), std::string("default\0", 8));
    EXPECT_EQ(Text(f, kKey, "Name \"q\""), std::string("v\0", 2));
    // Lookup ignores case, takes HKLM for the long root name and allows a trailing backslash.
    EXPECT_EQ(Text(f, "hklm\\software\\MAKER\\product\\", "plain"), std::string("text\0", 5));
}

TEST(RegFile, NumbersBinaryAndContinuedLists) {
    // The backslash at the end of the "B" line continues the list on the next one, whose leading
    // blanks are skipped, giving three bytes in all.
    const RegistryFile f = parse_reg_text(
        "REGEDIT4\n"
        "[HKLM\\SOFTWARE\\Maker\\Product]\n"
        "\"D\"=dword:0000010a\n"
        "\"B\"=hex:01,ff,\\\n"
        "  7e\n"
        "\"E\"=hex(2):41,42,00\n"
        "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n");
    EXPECT_THAT(f.problems, ::testing::IsEmpty());
    const win32_posix::RegKey* k = find_key(f, kKey);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(find_value(*k, "D")->type, DWORD(REG_DWORD));
    // A dword is stored little-endian: 0x0000010a becomes 0a 01 00 00.
    EXPECT_EQ(find_value(*k, "D")->data, (std::vector<uint8_t>{0x0a, 0x01, 0, 0}));
    EXPECT_EQ(find_value(*k, "B")->type, DWORD(REG_BINARY));
    EXPECT_EQ(find_value(*k, "B")->data, (std::vector<uint8_t>{0x01, 0xff, 0x7e}));
    EXPECT_EQ(find_value(*k, "E")->type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(Text(f, kKey, "E"), std::string("AB\0", 3));  // REGEDIT4: bytes as they are
    EXPECT_EQ(find_value(*k, "Q")->type, DWORD(REG_QWORD));
}

TEST(RegFile, UnicodeFilesAndTheirExpandStrings) {
    // The byte order mark FF FE marks the text as UTF-16LE.
    std::string utf16 = "\xFF\xFE";
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product]\r\n"
        "\"N\"=\"caf\xC3\xA9\"\r\n\"E\"=hex(2):43,00,3a,00,00,00\r\n";
    // ASCII and one two-byte UTF-8 sequence, as UTF-16LE.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The pair C3 A9 is one character, U+00E9, so it becomes the single unit E9 00 and the
        // extra step skips the A9.
        if (uint8_t(text[i]) == 0xC3) {
            utf16 += '\xE9';
            utf16 += '\0';
            ++i;
        } else {
            utf16 += text[i];
            utf16 += '\0';
        }
    }
    const RegistryFile f = parse_reg_text(utf16);
    EXPECT_THAT(f.problems, ::testing::IsEmpty());
    // Text comes back as UTF-8: three letters, two bytes for the accented one and the NUL make 6.
    EXPECT_EQ(Text(f, kKey, "N"), std::string("caf\xC3\xA9\0", 6));
    // Under the version 5 header the hex(2) bytes are UTF-16LE, so 43 00 3a 00 00 00 turns into
    // "C:" and a NUL. The REGEDIT4 test above keeps such bytes unchanged.
    EXPECT_EQ(Text(f, kKey, "E"), std::string("C:\0", 3));
}

TEST(RegFile, DeletionsMergesAndBadLines) {
    // Naming a key again reopens it: the later "A" replaces the first, and "B"=- deletes that
    // value alone. A minus sign before the key name removes the whole key.
    const RegistryFile f = parse_reg_text(
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product]\n"
        "\"A\"=\"1\"\n"
        "\"B\"=\"2\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product\\Sub]\n"
        "\"S\"=\"s\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product]\n"
        "\"A\"=\"one\"\n"
        "\"B\"=-\n"
        "\"Bad\"=\"unclosed\n"
        "\"X\"=dword:123456789\n"
        "\"Y\"=hex:1,2\n"
        "\"Z\"=weird:1\n"
        "noquote=\"v\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Gone]\n"
        "\"G\"=\"g\"\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Gone]\n"
        "\"Orphan\"=\"o\"\n");
    EXPECT_EQ(Text(f, kKey, "A"), std::string("one\0", 4));
    EXPECT_EQ(Text(f, kKey, "B"), "<no value>");
    EXPECT_EQ(Text(f, kKey, "Bad"), "<no value>");
    EXPECT_EQ(Text(f, "HKLM\\SOFTWARE\\Maker\\Product\\Sub", "S"), std::string("s\0", 2));
    EXPECT_EQ(Text(f, "HKLM\\SOFTWARE\\Maker\\Gone", "G"), "<no key>");
    // Each bad line is noted and skipped while reading goes on. X has nine hex digits where a
    // dword holds eight, Y has single-digit bytes, and Orphan follows a deleted key, so it has no
    // key to belong to.
    EXPECT_EQ(f.problems.size(), 6u);  // Bad, X, Y, Z, noquote, Orphan
}

TEST(RegFile, WithoutItsHeaderNothingIsRead) {
    const RegistryFile f =
        parse_reg_text("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product]\n\"A\"=\"1\"\n");
    EXPECT_TRUE(f.keys.empty());
    EXPECT_EQ(f.problems.size(), 1u);
    EXPECT_TRUE(parse_reg_text("").keys.empty());
}

// The registry calls, over a file named by WIN32_REGISTRY_FILE.
class RegistryCalls : public ::testing::Test {
protected:
    // mkstemp creates the file, so the path exists but is empty until a test calls Write. The
    // descriptor is closed at once because Write opens the file by name.
    void SetUp() override {
        char name[] = "/tmp/hm-registry-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
        setenv("WIN32_REGISTRY_FILE", path_.c_str(), 1);
    }
    void TearDown() override {
        std::remove(path_.c_str());
        unsetenv("WIN32_REGISTRY_FILE");
    }
    void Write(const std::string& text) {
        // Mode "wb" replaces the earlier content and keeps line endings exactly as given.
        FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::string path_;
};

TEST_F(RegistryCalls, QueryGivesMoreDataWhenTheBufferIsShort) {
    Write(
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Product]\n"
        "\"Dir\"=\"abcd\"\n");
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\Product", 0, KEY_QUERY_VALUE, &key),
        ERROR_SUCCESS);
    // The filler makes even a partial copy visible when the call fails for lack of room.
    char buffer[8] = "zzzzzzz";
    DWORD size = 4;  // "abcd" needs 5 with its NUL
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Dir", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_MORE_DATA);
    // A failed call still reports the size needed, so the caller can try again with 5.
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(buffer, "zzzzzzz");  // untouched
    size = 5;
    EXPECT_EQ(RegQueryValueExA(key, "Dir", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(type, DWORD(REG_SZ));
    // Without a buffer the call just asks for the size: it succeeds and raises 0 to 5.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Dir", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryCalls, AMissingFileOrKeyIsNotFound) {
    HKEY key = nullptr;
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\Product", 0, KEY_QUERY_VALUE, &key),
        ERROR_FILE_NOT_FOUND);  // an empty file
    // With the file gone the answer is the same as for an empty one, and the key handle stays
    // null.
    std::remove(path_.c_str());
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\Product", 0, KEY_QUERY_VALUE, &key),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
}

}  // namespace
