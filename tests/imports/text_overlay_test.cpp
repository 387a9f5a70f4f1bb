// CBLPARSE_OVERLAY on its own: how names are spelled, what a text is held as,
// and the set's operations.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "cblparse/overlay.h"
#include "imports/overlay_name.h"

namespace {

std::u16string Held(const CBLPARSE_OVERLAY& overlay, std::string_view name) {
    const wchar16* text = nullptr;
    std::size_t length = 0;
    if (!overlay.Find(name, &text, &length)) return u"<none>";
    EXPECT_NE(text, nullptr);
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

TEST(OverlayName, NormalFormsAndRefusals) {
    struct Case {
        std::string_view name;
        const char* normal;  // null: refused
    } cases[] = {
        {"a.ini", "a.ini"},
        {"Dir/A.INI", "Dir/A.INI"},
        {"dir\\sub\\a.ini", "dir/sub/a.ini"},
        {"dir//sub\\\\./a.ini", "dir/sub/a.ini"},
        {"./a.ini", "a.ini"},
        {"dir/x/../a.ini", "dir/a.ini"},
        {"dir/x/y/../../a.ini", "dir/a.ini"},
        {"dir/a.ini/", "dir/a.ini"},
        {"dir/", "dir"},
        {"/home/u/../a.ini", "/home/a.ini"},
        {"\\home\\u\\a.ini", "/home/u/a.ini"},
        {"\\\\server\\share\\a.ini", "//server/share/a.ini"},
        {"C:\\Games\\..\\a.ini", "C:/a.ini"},
        {"c:a.ini", "c:a.ini"},
        {"mem:/a.ini", "mem:/a.ini"},
        // Names of no file.
        {"", nullptr},
        {".", nullptr},
        {"a/..", nullptr},
        {"/", nullptr},
        {"C:\\", nullptr},
        // Climbing above the root, wherever the root is.
        {"..", nullptr},
        {"../a.ini", nullptr},
        {"a/../../b.ini", nullptr},
        {"/../a.ini", nullptr},
        {"/home/../../a.ini", nullptr},
        {"C:/../a.ini", nullptr},
        {"//server/../../a.ini", nullptr},
        // A NUL anywhere.
        {std::string_view("a.ini\0", 6), nullptr},
        {std::string_view("a\0/b.ini", 8), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        std::string out = "stale";
        const bool ok = NormalOverlayName(c.name, &out);
        EXPECT_EQ(ok, c.normal != nullptr);
        EXPECT_EQ(out, c.normal ? c.normal : "");
    }
}

TEST(TextOverlay, UnitsHeldFromUtf8) {
    struct Case {
        std::string_view bytes;
        std::u16string units;
    } cases[] = {
        {"key(1)\r\n", u"key(1)\r\n"},
        {"", u""},
        {"\xEF\xBB\xBF"
         "a",
         u"a"},                         // a leading mark is dropped
        {"\xEF\xBB\xBF", u""},          // and may be all there is
        {"a\xEF\xBB\xBF", u"a\uFEFF"},  // elsewhere it is a character
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},      // a pair of surrogates
        {"a\x80z", u"a\uFFFDz"},                  // a lone continuation byte
        {"\xE2\x82", u"\uFFFD\uFFFD"},            // cut short: one for each byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"\xFF", u"\uFFFD"},
        {std::string_view("a\0b", 3), u"a\uFFFDb"},  // a NUL never ends a script
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        CBLPARSE_OVERLAY overlay;
        ASSERT_TRUE(overlay.PutUtf8("a.ini", c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(Held(overlay, "a.ini"), c.units);
    }
}

TEST(TextOverlay, UnitsHeldFromUtf16) {
    const char16_t units[] = {u'a', 0, 0xD800, u'b', 0xFEFF};
    CBLPARSE_OVERLAY overlay;
    ASSERT_TRUE(overlay.Put("a.ini", reinterpret_cast<const wchar16*>(units), 5));
    // Only the NUL changes; a lone surrogate and a mark are the caller's text.
    EXPECT_EQ(Held(overlay, "a.ini"), std::u16string({u'a', 0xFFFD, 0xD800, u'b', 0xFEFF}));
    EXPECT_TRUE(overlay.Put("empty.ini", nullptr, 0));
    EXPECT_EQ(Held(overlay, "empty.ini"), u"");
    EXPECT_FALSE(overlay.Put("b.ini", nullptr, 1));
    EXPECT_FALSE(overlay.PutUtf8("b.ini", nullptr, 1));
    EXPECT_EQ(overlay.Count(), 2u);
}

TEST(TextOverlay, PutFindRemoveClearGoByTheNormalName) {
    CBLPARSE_OVERLAY overlay;
    EXPECT_EQ(Held(overlay, "a.ini"), u"<none>");
    EXPECT_FALSE(overlay.Remove("a.ini"));

    ASSERT_TRUE(overlay.PutUtf8("dir\\a.ini", "one", 3));
    EXPECT_EQ(Held(overlay, "dir/./a.ini"), u"one");
    EXPECT_EQ(Held(overlay, "dir/x/../a.ini"), u"one");
    EXPECT_EQ(Held(overlay, "DIR/a.ini"), u"<none>");
    EXPECT_EQ(Held(overlay, "a.ini"), u"<none>");
    EXPECT_EQ(Held(overlay, "../dir/a.ini"), u"<none>");

    // A second put under another spelling replaces the text.
    ASSERT_TRUE(overlay.PutUtf8("dir//a.ini", "two", 3));
    EXPECT_EQ(Held(overlay, "dir/a.ini"), u"two");
    ASSERT_TRUE(overlay.PutUtf8("/dir/a.ini", "rooted", 6));
    EXPECT_EQ(overlay.Count(), 2u);

    // Refused names change nothing.
    EXPECT_FALSE(overlay.PutUtf8("../dir/a.ini", "x", 1));
    EXPECT_FALSE(overlay.PutUtf8(std::string_view("dir/a.ini\0", 10), "x", 1));
    EXPECT_FALSE(overlay.Remove("dir/a.ini/.."));
    EXPECT_EQ(Held(overlay, "dir/a.ini"), u"two");
    EXPECT_EQ(overlay.Count(), 2u);

    EXPECT_TRUE(overlay.Remove("dir\\a.ini"));
    EXPECT_FALSE(overlay.Remove("dir/a.ini"));
    EXPECT_EQ(Held(overlay, "/dir/a.ini"), u"rooted");

    // Moved, the texts go along; cleared, none is left.
    CBLPARSE_OVERLAY moved(std::move(overlay));
    EXPECT_EQ(overlay.Count(), 0u);
    EXPECT_EQ(Held(overlay, "/dir/a.ini"), u"<none>");
    EXPECT_EQ(Held(moved, "/dir/a.ini"), u"rooted");
    moved.Clear();
    EXPECT_EQ(moved.Count(), 0u);
    EXPECT_EQ(Held(moved, "/dir/a.ini"), u"<none>");
    ASSERT_TRUE(moved.PutUtf8("b.ini", "b", 1));
    EXPECT_EQ(Held(moved, "b.ini"), u"b");
}

}  // namespace
