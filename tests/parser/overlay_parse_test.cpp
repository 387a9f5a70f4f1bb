// ParseScriptFileWithOptions with an overlay: texts held in memory read in
// place of files, for the top file and its includes, by that parse alone.
#include <string>

#include "cblparse/overlay.h"
#include "tests/parser/script_fixture.h"

namespace script_test {
namespace {

class OverlayParseTest : public ScriptTest {
protected:
    struct Result {
        std::string tree;
        std::string log;
        CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    };
    static Result Run(const std::string& name, const CBLPARSE_OVERLAY* overlay) {
        Result r;
        fs_log::Capture capture;
        CBLPARSE_PARSE_OPTIONS options;
        options.overlay = overlay;
        options.text_piece_units = TestTextPieceUnits();
        r.outcome = CBLPARSE_OUTCOME(99);
        KeywordPtr tree(ParseScriptFileWithOptions(name.c_str(), options, &r.outcome));
        r.tree = RenderTree(tree.get());
        r.log = capture.text();
        return r;
    }
    static void Put(CBLPARSE_OVERLAY& overlay, const std::string& name, const std::string& text) {
        ASSERT_TRUE(overlay.PutUtf8(name, text.data(), text.size())) << name;
    }
};

TEST_F(OverlayParseTest, TopFileAndIncludesComeFromTheOverlay) {
    // Nothing on disk: a relative include resolves beside its includer's
    // name, a bare one at the overlay's top, "..' against the name's folders.
    CBLPARSE_OVERLAY overlay;
    Put(overlay, "game\\main.ini",
        "!hit(s)\n!n(i)\nhit(\"main\")\n!include(\"sub/part.ini\")\n!include(\"common.ini\")\n");
    Put(overlay, "game/sub/part.ini", "hit(\"part\")\n!include(\"../../up.ini\")\nn(x)\n");
    Put(overlay, "common.ini", "hit(\"common\")\n");
    Put(overlay, "up.ini", "hit(\"up\")\n");

    const Result r = Run("game\\main.ini", &overlay);
    EXPECT_EQ(r.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(r.tree, "hit(\"main\")\nhit(\"part\")\nhit(\"up\")\nn(0)\nhit(\"common\")\n");
    // The include is named as the parse built its path: the includer's folder
    // as written, then the include's name.
    EXPECT_EQ(r.log, Report("WARNING unknown const name 'x'", "game\\main.ini", 4,
                            "!include(\"sub/part.ini\")") +
                         Report("WARNING unknown const name 'x'", "game\\sub/part.ini", 3, "n(x)"));
}

TEST_F(OverlayParseTest, OverlayShadowsTheFilesOfTheFileSystem) {
    Write("main.ini", "!hit(s)\nhit(\"disk main\")\n");
    Write("inc.ini", "hit(\"disk inc\")\n");
    Write("sub/rel.ini", "hit(\"disk rel\")\n");
    Write("top.ini", "!hit(s)\n!include(\"inc.ini\")\n!include(\"sub/rel.ini\")\n");

    // A disk file's relative include is looked up under its rooted path.
    CBLPARSE_OVERLAY overlay;
    Put(overlay, "main.ini", "!hit(s)\nhit(\"overlay main\")\n");
    Put(overlay, "inc.ini", "hit(\"overlay inc\")\n");
    Put(overlay, folder_.path() + "/sub/./rel.ini", "hit(\"overlay rel\")\n");

    EXPECT_EQ(Run("main.ini", &overlay).tree, "hit(\"overlay main\")\n");
    EXPECT_EQ(Run("top.ini", &overlay).tree, "hit(\"overlay inc\")\nhit(\"overlay rel\")\n");
    // Taken out again, the disk answers.
    ASSERT_TRUE(overlay.Remove("inc.ini"));
    EXPECT_EQ(Run("top.ini", &overlay).tree, "hit(\"disk inc\")\nhit(\"overlay rel\")\n");
    EXPECT_EQ(Run("top.ini", nullptr).tree, "hit(\"disk inc\")\nhit(\"disk rel\")\n");
}

TEST_F(OverlayParseTest, ASealedOverlayIsTheParsesOnlySource) {
    // On disk beside the parse, in its working folder and by an absolute name:
    // a sealed overlay reads none of them.
    Write("disk.ini", "!hit(s)\nhit(\"disk\")\n");
    CBLPARSE_OVERLAY overlay;
    Put(overlay, "main.ini",
        "!hit(s)\nhit(\"overlay\")\n!include(\"disk.ini\")\n!include(\"" + folder_.path() +
            "/disk.ini\")\n");
    EXPECT_EQ(Run("main.ini", &overlay).tree, "hit(\"overlay\")\nhit(\"disk\")\nhit(\"disk\")\n");
    overlay.Seal();
    const Result sealed = Run("main.ini", &overlay);
    EXPECT_EQ(sealed.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(sealed.tree, "hit(\"overlay\")\n");
    EXPECT_EQ(Run("disk.ini", &overlay).outcome, CBLPARSE_OUTCOME::UNREADABLE);
    CBLPARSE_OVERLAY moved(std::move(overlay));
    EXPECT_TRUE(moved.Sealed());
}

TEST_F(OverlayParseTest, EachParseSeesOnlyItsOwnOverlay) {
    CBLPARSE_OVERLAY first, second;
    Put(first, "main.ini", "!hit(i)\nhit(1)\n");
    Put(second, "main.ini", "!hit(i)\nhit(2)\n!include(\"only_second.ini\")\n");
    Put(second, "only_second.ini", "hit(3)\n");

    EXPECT_EQ(Run("main.ini", &first).tree, "hit(1)\n");
    EXPECT_EQ(Run("main.ini", &second).tree, "hit(2)\nhit(3)\n");
    EXPECT_EQ(Run("only_second.ini", &first).outcome, CBLPARSE_OUTCOME::UNREADABLE);
    const Result none = Run("main.ini", nullptr);
    EXPECT_EQ(none.outcome, CBLPARSE_OUTCOME::UNREADABLE);
    EXPECT_EQ(none.log, "");
    EXPECT_EQ(KeywordPtr(ParseScriptFile("main.ini")), nullptr);
}

TEST_F(OverlayParseTest, NamesTheOverlayRefusesAreNotFoundThere) {
    // "x.ini" is held, but an include that climbs above the top of its name
    // is no way to it; nor is a different case.
    CBLPARSE_OVERLAY overlay;
    Put(overlay, "x.ini", "hit(\"x\")\n");
    Put(overlay, "dir/main.ini",
        "!hit(s)\n!include(\"../x.ini\")\n!include(\"../../x.ini\")\n!include(\"../X.INI\")\n");
    EXPECT_FALSE(overlay.PutUtf8("../y.ini", "", 0));
    EXPECT_FALSE(overlay.PutUtf8(std::string_view("x.ini\0z", 7), "", 0));
    EXPECT_EQ(overlay.Count(), 2u);

    const Result r = Run("dir/main.ini", &overlay);
    EXPECT_EQ(r.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(r.tree, "hit(\"x\")\n");
    EXPECT_EQ(r.log, "");
}

TEST_F(OverlayParseTest, OverlaidTextsKeepTheBoundsOfFiles) {
    CBLPARSE_OVERLAY overlay;
    const std::string long_name = std::string(300, 'n') + ".ini";
    Put(overlay, long_name, "!hit(i)\nhit(1)\n");
    const Result refused = Run(long_name, &overlay);
    EXPECT_EQ(refused.tree, "");
    EXPECT_NE(refused.log.find("file name limit (255) exceeded"), std::string::npos) << refused.log;

    // A NUL in the text is held as U+FFFD: the script goes on past it.
    const char16_t with_nul[] = u"!s(s)\ns(\"a\0b\")\ns(\"c\")\n";
    ASSERT_TRUE(overlay.Put("nul.ini", reinterpret_cast<const wchar16*>(with_nul),
                            sizeof with_nul / sizeof with_nul[0] - 1));
    const Result nul = Run("nul.ini", &overlay);
    EXPECT_EQ(nul.outcome, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(nul.tree,
              "s(\"a\xEF\xBF\xBD"
              "b\")\ns(\"c\")\n");
}

}  // namespace
}  // namespace script_test
