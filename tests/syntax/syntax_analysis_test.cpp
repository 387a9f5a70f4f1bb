// AnalyzeScript over real files: the parser's own events make the trees, its
// reports the records, and the trees' meaning says what the game's tree says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/observed_parse.h"
#include "syntax/tree_builder.h"
#include "tests/common/differential_check.h"
#include "tests/parser/script_fixture.h"
#include "tests/syntax/syntax_check.h"
#include "tests/syntax/syntax_fixture.h"

namespace {

using script_test::KeywordPtr;
using script_test::RenderTree;
using script_test::ScriptFolder;
using script_test::TestVariables;

// Analyzes scripts written to a test folder and checks the syntax trees, diagnostics, include
// records and outcome that come back. Most tests go through the fixture, which writes the main
// script, analyzes it, keeps the log and checks the trees' structure. Others call the parser or
// the analysis directly, where they need their own observer or an overlay. Several compare two
// routes over the same script: against the game's log, with and without the game's tree, and the
// trees' meaning against the game's own parse.
class Analysis : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) { folder_.Write(name, text); }

    // Overwrites game.ini with the given text, so files it includes have to be written before the
    // call.
    CBLPARSE_ANALYSIS Analyze(const std::string& main_text,
                              const CBLPARSE_ANALYSIS_OPTIONS& options = {}) {
        Write("game.ini", main_text);
        // Has to be in place before the analysis runs, since the log is read from it afterwards.
        fs_log::Capture capture;
        CBLPARSE_ANALYSIS a = AnalyzeScript("game.ini", options);
        log_ = capture.text();
        for (const CBLPARSE_ANALYZED_FILE& f : a.files) {
            // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value.
            EXPECT_EQ(syntax_check::CheckTree(f.tree), "") << f.tree.FileName();
        }
        return a;
    }

    ScriptFolder folder_;
    // The log of the latest Analyze call only.
    std::string log_;
};

// ---- trees ----

TEST_F(Analysis, EachConstructGivesItsNode) {
    // The marks are the nodes the tree must have; the script is the text
    // without them.
    const char* const rows[] = {
        "«d!a(«ti», «t^3v3 pos», «t^fF»)»\n«ca(«l1», «v^3[«l^f1», «l^f- 2», «l^f3.5»]», «l^f0»)»",
        "«d!g()» «d!s(«t^ss»)»\n«cg() «b{\n  «cs(«l^s\"x\\\"y\"»);»\n}»»",
        "«k$half(f, «l^f0.5»)» «d!h(«t^ff»)» «ch(«r^fHALF»)»",
        "«k$up(v4, «v^4[«l^f0», «l^f1», «l^f0», «l^f1»]»)» // up\n",
        "«i!include(«l^s\"none.ini\"»)»",
        "«j!include_if_int(«l1» >= «l2», «l^s\"none.ini\"»)»",
        "«j^f!include_if_float(«l^f1» != «l^f2», «l^s\"\"»)»",
        // Recovery: what the failed call left is skipped text.
        "«d!v(«ti»)» «cv(«a%x»»«e)»",
        "",
    };
    for (const char* row : rows) {
        // Splits the row into the plain script and its marks; only the plain script is analyzed.
        const syntax_test::Annotated a = syntax_test::Unannotate(row);
        const CBLPARSE_ANALYSIS analysis = Analyze(syntax_test::Utf8(a.text));
        // The files named in the include rows do not exist in the folder, so the main script stays
        // the only tree.
        ASSERT_EQ(analysis.files.size(), 1u) << row;
        // Writing the tree back out with marks compares the nodes' kinds, types and extents in one
        // go.
        EXPECT_EQ(syntax_test::Annotate(analysis.files[0].tree), row);
        // The tokens joined in order have to give the script back whole, including blanks,
        // comments and text skipped after an error.
        EXPECT_EQ(syntax_check::JoinTokens(analysis.files[0].tree), a.text);
    }
}

// "file line:column-line:column severity [untaken] message", one a line,
// the file without its folder.
std::string Render(const std::vector<CBLPARSE_DIAGNOSTIC>& diagnostics) {
    std::string out;
    for (const CBLPARSE_DIAGNOSTIC& d : diagnostics) {
        // Messages may end in line breaks, which would split one report over several lines.
        std::string message = d.message;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        // A name without a '/' is kept whole: rfind then gives npos, and adding 1 wraps it to 0.
        out += d.file_name.substr(d.file_name.rfind('/') + 1) + " " +
               std::to_string(d.range.begin.line) + ":" + std::to_string(d.range.begin.column) +
               "-" + std::to_string(d.range.end.line) + ":" + std::to_string(d.range.end.column) +
               (d.severity == CBLPARSE_SEVERITY::ERROR ? " error " : " warning ") +
               (d.taken ? "" : "untaken ") + message + "\n";
    }
    return out;
}

// The messages of the game's log, "[CBLParse] MESSAGE: in file", in order.
std::vector<std::string> LoggedMessages(const std::string& log) {
    std::vector<std::string> messages;
    const std::string open = "[CBLParse] ";
    // Each round starts behind the message just opened, so the search moves on and ends when no
    // further opening is found.
    for (std::size_t at = log.find(open); at != std::string::npos; at = log.find(open, at)) {
        at += open.size();
        const std::size_t end = log.find(": in file '", at);
        // An opening without the closing part ends the collection, as there is no telling where
        // its message stops.
        if (end == std::string::npos) break;
        messages.push_back(log.substr(at, end - at));
    }
    return messages;
}

// Lines and columns count from 0 and the end is exclusive. In "Music(1, 2)" the comma is at column
// 7, where the declaration of one parameter calls for the closing bracket, so the report covers
// 3:7-3:8. One analysis reports several errors because it goes on after the first.
TEST_F(Analysis, OnePassGivesEveryReportOnItsToken) {
    struct Case {
        const char* script;
        const char* reports;
    } const cases[] = {
        {"!Music(f)\nMusik(0.5)\nMusic(0.8);\nMusic(1, 2)\n",
         "game.ini 1:0-1:5 error unknown keyword musik\n"
         "game.ini 2:10-2:11 warning unexpected semicolon\n"
         "game.ini 3:7-3:8 error closing bracket expected\n"},
        {"!n(i)\nn(1.5)\n}\n!vol(f) vol(loudnes)\n",
         "game.ini 1:2-1:4 error invalid termination of integer\n"
         "game.ini 2:0-2:1 error unexpected closing curly bracket\n"
         "game.ini 3:12-3:19 warning WARNING unknown const name 'loudnes'\n"},
        {"!say(s)\nsay(\"unfinished)\n", "game.ini 2:0-2:0 error expected ending \"\n"},
        {"!p(v3)\np([1 2 3])\n", "game.ini 1:5-1:6 error comma after 1st float missed in vec3\n"},
        // A quote in a declaration's slot is no string: the report stands on
        // the parser's line, not where the quote's token began.
        // A quote in a declaration's slot is no string: the report stands
        // after the line breaks, on the game's line.
        {"!v(i,f\")\n\n/", "game.ini 2:0-2:0 error unknown keyword \n"},
    };
    for (const Case& c : cases) {
        const CBLPARSE_ANALYSIS a = Analyze(c.script);
        EXPECT_EQ(Render(a.diagnostics), c.reports) << c.script;
        EXPECT_EQ(a.outcome, CBLPARSE_OUTCOME::PARSE_ERROR) << c.script;
        // The first error is the one the game's parse stops at.
        const std::vector<std::string> logged = LoggedMessages(log_);
        for (const CBLPARSE_DIAGNOSTIC& d : a.diagnostics) {
            // Warnings are passed over; only the first error is compared, and the break below ends
            // the loop there.
            if (d.severity != CBLPARSE_SEVERITY::ERROR) continue;
            ASSERT_FALSE(logged.empty());
            // Looks for the message anywhere in the log, not at a fixed place, since other
            // messages may be logged as well.
            EXPECT_NE(std::find(logged.begin(), logged.end(), d.message), logged.end());
            break;
        }
    }
}

TEST_F(Analysis, IncludesGiveAFileEachWithItsChain) {
    Write("parts/broken.ini", "!Part(i)\nPart(1)\nPart(two)\nPart(3\n");
    Write("low.ini", "Shadows(x y)\n");
    const CBLPARSE_ANALYSIS a = Analyze(
        "!Shadows(i)\n!include(\"parts/broken.ini\")\n"
        "!include_if_int(1 < 0, \"low.ini\")\n!include(\"gone.ini\")\n");
    // The main script, broken.ini and low.ini. The condition 1 < 0 is false, yet low.ini is still
    // read and analyzed, marked as untaken; gone.ini gives no file.
    ASSERT_EQ(a.files.size(), 3u);
    const std::string name = a.files[1].tree.FileName();
    // "/parts/broken.ini" is 17 characters long; the folder in front of it varies.
    EXPECT_EQ(name.substr(name.size() - 17), "/parts/broken.ini");
    EXPECT_EQ(a.files[1].parent, 0u);
    // Guards the node lookup on the next line against an index out of range.
    ASSERT_LT(a.files[1].include_node, a.files[0].tree.Nodes().size());
    EXPECT_EQ(a.files[0].tree.Node(a.files[1].include_node).kind, CBLPARSE_NODE::INCLUDE);
    EXPECT_TRUE(a.files[1].taken);
    EXPECT_FALSE(a.files[2].taken);
    ASSERT_EQ(a.files[2].chain.size(), 1u);
    // The chain holds the whole directive, from its '!' to just past the ')' at column 32.
    EXPECT_EQ(a.files[2].chain[0].range, (CBLPARSE_TEXT_RANGE{{2, 0}, {2, 33}}));
    // Reports come file by file in the order of the includes. The one at 4:0 stands at the end of
    // broken.ini, behind its last line break, where the bracket was still missing.
    EXPECT_EQ(Render(a.diagnostics),
              "broken.ini 2:5-2:8 warning WARNING unknown const name 'two'\n"
              "broken.ini 4:0-4:0 error closing bracket expected\n"
              "low.ini 0:8-0:9 warning untaken WARNING unknown const name 'x'\n"
              "low.ini 0:10-0:11 error untaken closing bracket expected\n");
    ASSERT_EQ(a.diagnostics[0].chain.size(), 1u);
    EXPECT_EQ(a.diagnostics[0].chain[0].file_name, "game.ini");
    EXPECT_EQ(a.diagnostics[0].chain[0].range, (CBLPARSE_TEXT_RANGE{{1, 0}, {1, 28}}));
    ASSERT_EQ(a.missing.size(), 1u);
    // Only the quoted file name is marked, columns 9 to 19, not the whole directive. The missing
    // file is listed here and adds no diagnostic.
    EXPECT_EQ(a.missing[0].range, (CBLPARSE_TEXT_RANGE{{3, 9}, {3, 19}}));
    EXPECT_EQ(a.outcome, CBLPARSE_OUTCOME::PARSE_ERROR);
}

// A main script that cannot be read has an outcome of its own, unlike a missing include, which is
// listed while the rest is still analyzed.
TEST_F(Analysis, AnUnreadableFileGivesNoTree) {
    CBLPARSE_ANALYSIS a;
    {
        fs_log::Capture capture;
        a = AnalyzeScript("nowhere.ini", {});
    }
    EXPECT_TRUE(a.files.empty());
    EXPECT_EQ(a.outcome, CBLPARSE_OUTCOME::UNREADABLE);
}

TEST_F(Analysis, WithoutTheGameTreeTheSyntaxIsTheSame) {
    // Blocks, includes (taken, untaken, in a block), recovery: freeing each
    // statement's keywords once read changes no event and no outcome.
    Write("part.ini", "Item(1) { Item(2) }\n!include(\"deep.ini\")\n");
    // The second line is faulty on purpose, so an error also arises two includes down.
    Write("deep.ini", "Item(3)\nItem(x y)\n");
    // part.ini is included twice, once inside a block and once under a false condition, and the
    // unclosed "Item(" makes the parser recover in the main script too.
    const std::string script =
        "!Item(i)\nItem(0) { Item(1) { Item(2) } !include(\"part.ini\") }\n"
        "!include_if_int(1 > 2, \"part.ini\")\nItem(\nItem(4);\n";
    Write("game.ini", script);
    CBLPARSE_ANALYSIS with_tree, without_tree;
    CBLPARSE_OUTCOME outcome_with = CBLPARSE_OUTCOME::PARSED;
    CBLPARSE_OUTCOME outcome_without = CBLPARSE_OUTCOME::PARSED;
    {
        fs_log::Capture capture;
        CBLPARSE_SYNTAX_OBSERVER keeping(true);
        // The caller owns the returned tree. It is not needed here, and deleting it is fine even
        // when the result is null.
        delete ParseObserved("game.ini", false, nullptr, {}, &keeping, &outcome_with);
        with_tree = keeping.Finish();
        CBLPARSE_SYNTAX_OBSERVER dropping(false);
        // An observer made with false gets no tree back, whatever the script holds.
        EXPECT_EQ(ParseObserved("game.ini", false, nullptr, {}, &dropping, &outcome_without),
                  nullptr);
        without_tree = dropping.Finish();
    }
    EXPECT_EQ(outcome_without, outcome_with);
    EXPECT_EQ(Render(without_tree.diagnostics), Render(with_tree.diagnostics));
    // Has to be fatal, as the loop below uses one index for both lists.
    ASSERT_EQ(without_tree.files.size(), with_tree.files.size());
    for (std::size_t f = 0; f < with_tree.files.size(); ++f) {
        EXPECT_EQ(syntax_test::Annotate(without_tree.files[f].tree),
                  syntax_test::Annotate(with_tree.files[f].tree));
    }
    // And where the script parses, the game's tree comes only when wanted.
    Write("game.ini", "!Item(i)\nItem(0) { Item(1) }\n!include(\"part.ini\")\n");
    // part.ini is still in the folder and includes this file, so its faulty line has to go before
    // the whole script can parse.
    Write("deep.ini", "Item(3)\n");
    fs_log::Capture capture;
    CBLPARSE_SYNTAX_OBSERVER keeping(true);
    // Owns the tree and frees it at the end of the test.
    KeywordPtr tree(ParseObserved("game.ini", false, nullptr, {}, &keeping, &outcome_with));
    EXPECT_NE(tree, nullptr);
    CBLPARSE_SYNTAX_OBSERVER dropping(false);
    EXPECT_EQ(ParseObserved("game.ini", false, nullptr, {}, &dropping, &outcome_without), nullptr);
    EXPECT_EQ(outcome_with, CBLPARSE_OUTCOME::PARSED);
    EXPECT_EQ(outcome_without, CBLPARSE_OUTCOME::PARSED);
}

TEST_F(Analysis, AnOverlayIsReadInPlaceOfTheFiles) {
    // On disk the top file includes a file with an error; the overlay holds a
    // corrected top file and an include the disk lacks.
    Write("game.ini", "!K(i)\n!include(\"bad.ini\")\n");
    Write("bad.ini", "K(\n");
    CBLPARSE_OVERLAY overlay;
    const std::string top = "!K(i)\n!include(\"parts/good.ini\")\n";
    const std::string part = "K(1)\n";
    const std::string top_name = "game.ini";
    const std::string part_name = "parts/good.ini";
    ASSERT_TRUE(overlay.PutUtf8(top_name, top.data(), top.size()));
    ASSERT_TRUE(overlay.PutUtf8(part_name, part.data(), part.size()));
    CBLPARSE_ANALYSIS_OPTIONS options;
    options.overlay = &overlay;
    fs_log::Capture capture;
    // Called directly because the fixture's Analyze would write its text over game.ini, and disk
    // and overlay would no longer differ.
    const CBLPARSE_ANALYSIS a = AnalyzeScript(top_name.c_str(), options);
    ASSERT_EQ(a.files.size(), 2u);
    // The trees hold the overlay's text, not the disk's.
    EXPECT_EQ(syntax_test::Utf8(a.files[0].tree.Text()), top);
    EXPECT_EQ(syntax_test::Utf8(a.files[1].tree.Text()), part);
    // Reading bad.ini would have left an error here, and looking for good.ini on disk a missing
    // file.
    EXPECT_TRUE(a.diagnostics.empty());
    EXPECT_TRUE(a.missing.empty());
    EXPECT_EQ(a.outcome, CBLPARSE_OUTCOME::PARSED);
}

// ---- meaning against the game's tree ----

TEST_F(Analysis, TheTreesMeanWhatTheGamesTreeHolds) {
    Write("common/keys.ini", "!Window(s, i, i)\n!Scale(f)\n$default_scale(f, 1.25)\n");
    Write("common/window.ini", "Window(title, 1280, 720)\n");
    Write("high.ini", "Shadows(4096)\n");
    Write("low.ini", "Shadows(512)\n");
    // Several values sit at the edge of their type: 2147483648 and 4294967297 do not fit a signed
    // 32-bit integer, and 16777217 is the first whole number a float cannot hold. The trees have
    // to give the same value as the game there too. Other scripts refer to constants in another
    // case, redefine one with another type, or use a name that was never declared.
    const char* const scripts[] = {
        "!n(i, i, i, i)\nn(42, - /* minus */ 7, 4294967297, 2147483648)\n",
        // A quote in a type list is no string to the parser.
        "!k(s \"name, n)\nk(\"a\", - 36) k(\"b\", 1)\n",
        "!f(f, f, f, f, f)\nf(2.50, 1., -0, 3, 0.001) f(123456789012345678901234.5, 0.1, 16777217, "
        "7, 7)\n",
        "!say(s)\nsay(\"He said \\\"hi\\\",\\tthen left.\\n\")\nsay(\"C:\\\\G\\q\") "
        "say(\"\xC3\xA9\xF0\x9F\x98\x80\")\n",
        "$half(f, 0.5)\n!colour(v4)\n!pos(v3)\ncolour([1, half, 0.25, 1])\n"
        "pos([ -1.5 , 0 , /* up */ 2 ])\n",
        "$Speed(F, 2.5)\n$lives(i, 3)\n$start_lives(i, LIVES)\n$title(s, \"Harrowmere\")\n"
        "$up(v3, [0, 1, 0])\n$sky(v4, [0.3, 0.5, 0.8, 1])\n!config(f, i, s, v3, v4)\n"
        "config(speed, start_lives, title, up, sky)\n$x(i, 1) $x(f, 2) !g(f) g(X)\n",
        "!Group()\n!Name(s)\nGroup() {\n    !Tag(s)\n    Tag(\"inside\") Group() { Tag(\"deep\") "
        "}\n"
        "}\n!volume(f)\nvolume(loudnes)\n$dir(v3, nowhere)\n!aim(v3)\naim(dir)\n",
        "!include(\"common/keys.ini\")\n$title(s, \"Harrowmere\")\n"
        "!include(\"common/window.ini\")\nScale(default_scale)\n",
        "!Shadows(i)\n$quality(i, 2)\n!Level()\nLevel() {\n"
        "!include_if_int(quality >= 2, \"high.ini\")\n!include_if_int(quality<2, \"low.ini\")\n}\n"
        "$gamma(f, 1.8)\n!include_if_float(gamma != 2.2, \"low.ini\")\n",
        "!level(i)\n!place(f, f, f)\n!wind(v3)\n!hero(s)\nlevel(%difficulty)\n"
        "place(%pos.x, %pos.y, %pos)\nwind(%wind)\nhero(%hero) place(%nope, 1, 2)\n",
    };
    TestVariables vars;
    // The last script reads these with '%'. It also uses %nope, which is not set, so both routes
    // have to treat a missing variable alike.
    vars.ints["difficulty"] = 2;
    vars.floats["pos"] = 1.5f;
    vars.vectors["wind"] = {1, 0, 0};
    vars.strings["hero"] = "Ada";
    // The same variables and callbacks go to the analysis, to the meaning and to the game's parse;
    // otherwise the results could differ for reasons outside the trees.
    CBLPARSE_ANALYSIS_OPTIONS options;
    options.varlist = &vars;
    options.callbacks = TestVariables::All();
    for (const char* script : scripts) {
        // This also leaves the script in game.ini, which the game's parse below reads, so it has
        // to come first.
        const CBLPARSE_ANALYSIS a = Analyze(script, options);
        // An unknown constant name is only a warning, so the script with "loudnes" still counts as
        // parsed.
        ASSERT_EQ(a.outcome, CBLPARSE_OUTCOME::PARSED) << script << log_;
        std::string game;
        {
            fs_log::Capture capture;
            KeywordPtr tree(
                ParseScriptFileWith("game.ini", false, &vars, TestVariables::All(), nullptr));
            // Rendered to a string while the tree exists, since it is freed at the end of this
            // block.
            game = RenderTree(tree.get());
        }
        EXPECT_EQ(differential::MeaningAsTree(MeaningOf(a, options)), game) << script;
    }
}

}  // namespace
