// path_names_test.cpp - separators and letters in a double-byte code page:
// the byte after a lead byte is part of its character, even 0x5C ('\').
#include "platform/standins/filesystem/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// cp932's lead bytes (Shift JIS with the vendor rows): 0x81-0x9F, 0xE0-0xFC.
fs_names::LeadBytes Cp932() {
    fs_names::LeadBytes lead;
    for (unsigned c = 0x81; c <= 0x9F; ++c) lead.set(c);
    for (unsigned c = 0xE0; c <= 0xFC; ++c) lead.set(c);
    return lead;
}

// "表" is 0x95 0x5C, "ソ" 0x83 0x5C, "ア" 0x83 0x41 in cp932.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";
const std::string kA = "\x83\x41";

TEST(PathNamesCp932, TheSecondByteOfACharacterIsNeverASeparatorNorALetter) {
    const fs_names::LeadBytes cp932 = Cp932();
    struct Case {
        std::string in;
        std::string normal;
        bool ends_in_separator;
    } const cases[] = {
        {"C:\\Games\\" + kHyo + "\\HM/Data", "C:/Games/" + kHyo + "/HM/Data", false},
        {"C:\\Games\\" + kHyo, "C:/Games/" + kHyo, false},
        {"C:\\Games\\" + kHyo + "\\", "C:/Games/" + kHyo, true},
        {kSo + kHyo + "\\\\x", kSo + kHyo + "/x", false},
        {"a\\\\b\\", "a/b", true},  // single bytes keep their rules
        {"\x95", "\x95", false},    // a lead byte cut off at the end stays a byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fs_names::normalise(c.in, cp932), c.normal);
        EXPECT_EQ(fs_names::ends_in_separator(c.in, cp932), c.ends_in_separator);
    }
    // Without lead bytes (POSIX names, single-byte code pages) 0x5C separates.
    EXPECT_EQ(fs_names::normalise("C:\\" + kHyo + "\\x", {}), "C:/\x95/x");
    EXPECT_TRUE(fs_names::ends_in_separator(kHyo, {}));

    // A second byte in A-Z is not folded: "ア" does not turn into another kana.
    EXPECT_EQ(fs_names::lower_ascii("DATA/" + kA + "B.INI", cp932), "data/" + kA + "b.ini");

    std::string_view inside;
    const std::string root = "C:/Games/" + kHyo;
    const std::string name = root + "/HM/game.ini";
    ASSERT_TRUE(fs_names::split_rooted(name, root, &inside, cp932));
    EXPECT_EQ(inside, "HM/game.ini");
}

}  // namespace
