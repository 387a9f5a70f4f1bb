// The observer: one tree per file entered, every report a record with its
// place, its include chain and whether it arose in a taken context. The
// events are played by hand, with parser objects standing for the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/syntax/fake_parse.h"
#include "tests/syntax/syntax_check.h"
#include "tests/syntax/syntax_fixture.h"

namespace {

using namespace syntax_test;

// Lines and columns both count from 0, and the end column is exclusive: a one-unit token at the
// start of the second line is "1:0-1:1".
std::string Place(const CBLPARSE_TEXT_RANGE& r) {
    return std::to_string(r.begin.line) + ":" + std::to_string(r.begin.column) + "-" +
           std::to_string(r.end.line) + ":" + std::to_string(r.end.column);
}

// Each site brings its own leading space, so an empty chain adds nothing to the line it is
// appended to.
std::string Chain(const std::vector<CBLPARSE_INCLUDE_SITE>& chain) {
    std::string out;
    for (const CBLPARSE_INCLUDE_SITE& site : chain) {
        out += " <" + site.file_name + "#" +
               (site.file == kNoSyntaxIndex ? "-" : std::to_string(site.file)) + " " +
               Place(site.range) + ">";
    }
    return out;
}

// "file#entry place severity [untaken] message <chain>", one a line.
std::string Render(const CBLPARSE_ANALYSIS& analysis) {
    std::string out;
    for (const CBLPARSE_DIAGNOSTIC& d : analysis.diagnostics) {
        // The message goes in unchanged before the closing LF, so one that ends in an LF of its
        // own leaves an empty line behind it. A report without an entered file shows "#-".
        out += d.file_name + "#" + (d.file == kNoSyntaxIndex ? "-" : std::to_string(d.file)) + " " +
               Place(d.range) + (d.severity == CBLPARSE_SEVERITY::ERROR ? " error" : " warning") +
               (d.taken ? "" : " untaken") + " " + d.message + Chain(d.chain) + "\n";
    }
    return out;
}

TEST(SyntaxObserver, AReportIsAboutTheTokenOfTheLastUnitRead) {
    struct Case {
        const char* text;
        uint32_t pos;
        const char* place;
    } const cases[] = {
        // After a name: the whole word, even where it began on a line before.
        {"!Music(f)\nMusik(0.5)", 15, "1:0-1:5"},
        {"!a_name_that_is_far_too_long(i)", 28, "0:1-0:28"},
        // After punctuation, a number, a string.
        {"a(1, )", 6, "0:5-0:6"},
        {"a(1.5)", 5, "0:2-0:5"},
        {"say(\"x\\\"y\")", 10, "0:4-0:10"},
        // After a blank or a line break: zero width where the parser stood.
        {"a(1 2)", 4, "0:4-0:4"},
        {"a(1,\r\n", 6, "1:0-1:0"},
        // After a comment: the same.
        {"a(1 /* c */", 11, "0:11-0:11"},
        // Nothing read yet; read past the end (the parser's own CR LF).
        {"x", 0, "0:0-0:0"},
        {"say(\"x", 8, "0:6-0:6"},
        {"say(\"x", 7, "0:6-0:6"},
        {"a(\n", 3, "1:0-1:0"},
        // A token over lines (a string never closed): from the line the
        // parser stands on.
        {"say(\"x\n\ny", 9, "2:0-2:1"},
        {"say(\"x\n\ny", 8, "2:0-2:1"},
        // Within a surrogate pair's word: columns count UTF-16 units.
        {"\"\xF0\x9F\x98\x80\" x", 6, "0:5-0:6"},
    };
    for (const Case& c : cases) {
        // A fresh parse for each case keeps the diagnostic count at one and the file index at 0.
        FakeParse parse;
        CBLParse& top = parse.File("game.ini");
        parse.Enter(top, c.text);
        parse.Report(top, c.pos, "m");
        parse.Leave(top);
        const CBLPARSE_ANALYSIS a = parse.Finish();
        ASSERT_EQ(a.diagnostics.size(), 1u);
        EXPECT_EQ(Place(a.diagnostics[0].range), c.place) << c.text << " @" << c.pos;
        const CBLPARSE_SYNTAX_TREE& tree = a.files[0].tree;
        // A record holds its place twice, as offsets and as line and column. Converting the
        // offsets through the tree must give the same range, also where pos lay past the text's
        // end.
        EXPECT_EQ(tree.PositionOf(a.diagnostics[0].begin), a.diagnostics[0].range.begin);
        EXPECT_EQ(tree.PositionOf(a.diagnostics[0].end), a.diagnostics[0].range.end);
    }
}

TEST(SyntaxObserver, ReportsKeepTheirOrderSeverityAndWords) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    parse.Enter(top, "!speed(f)\nspeed(%speed);\n");
    parse.Report(top, 22, "float variable 'speed' not found!\n", CBLPARSE_SEVERITY::WARNING);
    parse.Report(top, 24, "unexpected semicolon", CBLPARSE_SEVERITY::WARNING);
    // Offset 25 is the text's end, just after the final LF, so the place has zero width on the new
    // line. With no severity given, the report is an error.
    parse.Report(top, 25, "closing bracket expected");
    parse.Leave(top);
    EXPECT_EQ(Render(parse.Finish()),
              "game.ini#0 1:7-1:12 warning float variable 'speed' not found!\n\n"
              "game.ini#0 1:13-1:14 warning unexpected semicolon\n"
              "game.ini#0 2:0-2:0 error closing bracket expected\n");
}

TEST(SyntaxObserver, IncludeChainsNameEveryIncludingFileOutermostFirst) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& mid = parse.File("./a/mid.ini", &top);
    CBLParse& leaf = parse.File("./a/leaf.ini", &mid);
    // Offsets in the reports count the plain text, without the annotation marks. Here the closing
    // curly bracket is at 34, so the report at 35 is about it.
    parse.Enter(top, "x()\n«cg() «b{\n  «i!include(«l^s\"a/mid.ini\"»¦)»\n}»»\ny()");
    // The pause stands before the directive's closing bracket, yet the expected chain range runs
    // to 1:35, past that bracket. So a chain shows the directive's finished extent, not what had
    // been read when the file was entered.
    parse.Enter(mid, "// mid\n«j!include_if_int(«l1» == «l1», «l^s\"leaf.ini\"»¦)»");
    parse.Enter(leaf, "«ca(«l1»)»\nb(");
    parse.Report(leaf, 6, "unknown keyword b");
    parse.Leave(leaf);
    parse.Report(mid, 42, "right bracket expected in 'include_if_int'");
    parse.Leave(mid);
    parse.Report(top, 35, "unexpected closing curly bracket");
    parse.Leave(top);
    const CBLPARSE_ANALYSIS a = parse.Finish();
    EXPECT_EQ(Render(a),
              "./a/leaf.ini#2 1:0-1:1 error unknown keyword b"
              " <game.ini#0 2:2-2:23> <./a/mid.ini#1 1:0-1:35>\n"
              "./a/mid.ini#1 1:34-1:35 error right bracket expected in 'include_if_int'"
              " <game.ini#0 2:2-2:23>\n"
              "game.ini#0 3:0-3:1 error unexpected closing curly bracket\n");
    // Files are stored in the order they were entered, and the count is asserted before they are
    // indexed.
    ASSERT_EQ(a.files.size(), 3u);
    EXPECT_EQ(a.files[0].tree.FileName(), "game.ini");
    EXPECT_EQ(a.files[0].parent, kNoSyntaxIndex);
    EXPECT_EQ(a.files[1].parent, 0u);
    EXPECT_EQ(a.files[0].tree.Node(a.files[1].include_node).kind, CBLPARSE_NODE::INCLUDE);
    EXPECT_EQ(a.files[2].parent, 1u);
    EXPECT_EQ(a.files[1].tree.Node(a.files[2].include_node).kind, CBLPARSE_NODE::INCLUDE_IF);
    // A file's own chain lists the directives that led to it, outermost first, and leaves out the
    // file itself.
    EXPECT_EQ(Chain(a.files[2].chain), " <game.ini#0 2:2-2:23> <./a/mid.ini#1 1:0-1:35>");
    EXPECT_EQ(Annotate(a.files[2].tree), "«ca(«l1»)»\nb(");
    // CheckTree returns an empty string for a sound tree, so a failure prints what broke together
    // with the file's name.
    for (const CBLPARSE_ANALYZED_FILE& f : a.files) {
        EXPECT_EQ(syntax_check::CheckTree(f.tree), "") << f.tree.FileName();
    }
}

TEST(SyntaxObserver, ReportsUnderAnUntakenIncludeAreMarkedSo) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& low = parse.File("low.ini", &top);
    // The directive's node closes before its file is read.
    parse.Enter(top, "«j!include_if_int(«l1» < «l0», «l^s\"low.ini\"»)»¦\nz(");
    // The text has 11 units, so the report at 13 lies past its end and is cut to 0:11. The untaken
    // mark comes from the false given here.
    parse.Enter(low, "Shadows(512", false);
    parse.Report(low, 13, "closing bracket expected");
    parse.Leave(low);
    // Reported after low.ini was left, so it must be free of the untaken mark again.
    parse.Report(top, 35, "unknown keyword z");
    parse.Leave(top);
    const CBLPARSE_ANALYSIS a = parse.Finish();
    EXPECT_EQ(Render(a),
              "low.ini#1 0:11-0:11 error untaken closing bracket expected <game.ini#0 0:0-0:33>\n"
              "game.ini#0 1:0-1:1 error unknown keyword z\n");
    EXPECT_TRUE(a.files[0].taken);
    EXPECT_FALSE(a.files[1].taken);
}

TEST(SyntaxObserver, AFileWhoseTextNeverLoadedReportsOnItsIncludersChain) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& refused = parse.File("./long.ini", &top);
    parse.Enter(top, "«i!include(«l^s\"long.ini\"»¦)»");
    // This parser was created with an includer but never entered, so there is no tree to place the
    // report in: the index is missing and the range is 0:0-0:0. The chain still comes from the
    // including file.
    parse.Report(refused, 0, "text limit (1073741823) exceeded");
    parse.Report(top, 19, "cannot include file './long.ini'");
    parse.Leave(top);
    EXPECT_EQ(Render(parse.Finish()),
              "./long.ini#- 0:0-0:0 error text limit (1073741823) exceeded <game.ini#0 0:0-0:20>\n"
              "game.ini#0 0:9-0:19 error cannot include file './long.ini'\n");
}

TEST(SyntaxObserver, MissingIncludesAreRecordedWithTheNamesPlace) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& off = parse.File("off.ini", &top);
    parse.Enter(top,
                "x()\n«i!include(«l^s\"gone.ini\"»¦)»\n«j!include_if_int(«l1» == «l2», "
                "«l^s\"off.ini\"»¦)»");
    parse.observer().MissingFile(top, "./gone.ini", 13, 23);
    parse.Play(top);
    parse.Enter(off, "!include(\"far.ini\")", false);
    parse.observer().MissingFile(off, "far.ini", 9, 99);  // a bound past the text is cut
    parse.Leave(off);
    parse.Leave(top);
    const CBLPARSE_ANALYSIS a = parse.Finish();
    ASSERT_EQ(a.missing.size(), 2u);
    EXPECT_EQ(a.missing[0].path, "./gone.ini");
    EXPECT_EQ(a.missing[0].file, 0u);
    EXPECT_EQ(Place(a.missing[0].range), "1:9-1:19");
    EXPECT_TRUE(a.missing[0].taken);
    EXPECT_EQ(a.missing[1].file, 1u);
    EXPECT_EQ(Place(a.missing[1].range), "0:9-0:19");
    // The missing file inherits its state from off.ini, which was entered as not taken.
    EXPECT_FALSE(a.missing[1].taken);
}

TEST(SyntaxObserver, FilesStillEnteredAtTheEndAreFinishedAsTheyStand) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& inc = parse.File("b.ini", &top);
    parse.Enter(top, "«i!include(«l^s\"b.ini\"»¦)» tail");
    // Neither file is left, and the events after each pause are not played. The open call is
    // closed at the text's end, which here is where its own closing mark stood, so its annotation
    // looks complete.
    parse.Enter(inc, "«ca(«l1»¦)»");
    // Events for a parser never entered change nothing.
    CBLParse& stranger = parse.File("x.ini");
    parse.Report(stranger, 0, "m");
    const CBLPARSE_ANALYSIS a = parse.Finish();
    ASSERT_EQ(a.files.size(), 2u);
    // The include still open runs to the text's end.
    EXPECT_EQ(Annotate(a.files[0].tree), "«i!include(«l^s\"b.ini\"») tail»");
    EXPECT_EQ(Annotate(a.files[1].tree), "«ca(«l1»)»");
    ASSERT_EQ(a.diagnostics.size(), 1u);
    // The stranger's report is kept, but without a file index, and it adds no entry to the files.
    EXPECT_EQ(a.diagnostics[0].file, kNoSyntaxIndex);
}

}  // namespace
