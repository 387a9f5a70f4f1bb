// The language's names and type names as tools get them.
#include <gtest/gtest.h>

#include <string>

#include "cblparse/syntax.h"
#include "tests/common/type_spellings.h"

namespace {

// Checks which words count as script names and which spellings tools get for the types. The limits
// are tested on both sides, with 39 characters accepted and 40 refused.
TEST(ScriptNames, AWordOfAtMostThirtyNineNameCharacters) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"a", true},
        {"Mouse_Sensitivity2", true},
        {"9lives", true},  // the word reader takes digits first as well
        {std::string(39, 'x'), true},
        {std::string(40, 'x'), false},
        {"", false},
        {"a-b", false},
        {"a b", false},
        {"caf\xC3\xA9", false},  // nothing beyond ASCII
        {std::string("a\0b", 3), false},
    };
    // The name with a 0 inside is built with its length, so the check sees all three characters.
    for (const auto& c : cases) EXPECT_EQ(IsScriptName(c.name), c.ok) << c.name;
    EXPECT_TRUE(IsScriptNameChar('_'));
    EXPECT_FALSE(IsScriptNameChar(0xE9));
    EXPECT_FALSE(IsScriptNameChar(-1));
}

TEST(ScriptNames, TypeNamesAndLetters) {
    for (const type_spellings::TypeSpelling& c : type_spellings::kTypeSpellings) {
        EXPECT_STREQ(ScriptTypeName(c.type), c.name);
        EXPECT_STREQ(ScriptTypeLetters(c.type), c.letters);
    }
    // Values outside the enumeration, above and below, have to give null.
    EXPECT_EQ(ScriptTypeName(static_cast<CBLPARSE_TYPE>(99)), nullptr);
    EXPECT_EQ(ScriptTypeLetters(static_cast<CBLPARSE_TYPE>(-1)), nullptr);
}

}  // namespace
