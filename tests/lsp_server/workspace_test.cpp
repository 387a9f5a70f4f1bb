// The workspace's files: what it reads from disk and when, what it refuses,
// which analyses a change redoes. The analysis here is a stand-in that reads
// only the overlay it is handed and follows lines "include NAME", so that the
// workspace is tested apart from the language.
#include "lsp/workspace/script_workspace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "cblparse/overlay.h"
#include "lsp/workspace/file_uri.h"
#include "parser/script_parser.h"
#include "syntax/tree_builder.h"
#include "tests/common/temp_dir.h"

namespace {

// Checks the workspace's reading, refusing and refreshing with a tiny analysis in place of the
// real one. AnalyzeScript below counts its calls and lets a StandIn walk the files of the overlay,
// reporting each file and include to the syntax observer, whose Finish makes the result. The
// fixture points a Workspace at a private folder. Its tests open documents or write files, call
// Refresh with the keys that changed, and then compare DiskReads, the call count and the analysis
// found through Of.
struct StandIn {
    CBLPARSE_SYNTAX_OBSERVER observer;
    // Owns the parsers until the StandIn goes, so those handed to the observer are still alive
    // when Finish runs.
    std::vector<std::unique_ptr<CBLParse>> parsers;
    const CBLPARSE_OVERLAY* overlay = nullptr;

    // Reports one file and, through recursion, the files it includes. The root is at depth 0 and
    // depth 9 is turned away, which ends files that include each other in a circle.
    void Visit(const std::string& name, CBLParse* parent, int depth) {
        const wchar16* text = nullptr;
        std::size_t length = 0;
        if (depth > 8 || !overlay || !overlay->Find(name, &text, &length)) return;
        auto* p = new CBLParse(nullptr, false, nullptr);
        std::strncpy(p->file_name, name.c_str(), sizeof p->file_name - 1);
        p->parent = parent;
        // Growing the vector moves the owning pointers but not the parsers, so p stays valid
        // through the nested visits.
        parsers.emplace_back(p);
        observer.EnterFile(*p, text, uint32_t(length), true);
        const std::u16string units(text, text + length);
        std::size_t at = 0;
        while (at < units.size()) {
            std::size_t end = units.find(u'\n', at);
            // A last line without a line feed ends with the text.
            if (end == std::u16string::npos) end = units.size();
            const std::u16string line = units.substr(at, end - at);
            if (line.rfind(u"include ", 0) == 0) {
                // "include " has 8 characters. For "include a.ini" at offset 0 the name is
                // "a.ini", and a missing file is reported for the span 8 to 13.
                const std::string included(line.begin() + 8, line.end());
                observer.Open(*p, CBLPARSE_NODE::INCLUDE, INT, uint32_t(at));
                const wchar16* t = nullptr;
                std::size_t n = 0;
                if (overlay->Find(included, &t, &n)) {
                    // The visit runs between Open and Close, so the included file falls inside its
                    // INCLUDE node.
                    Visit(included, p, depth + 1);
                } else {
                    observer.MissingFile(*p, included.c_str(), uint32_t(at + 8), uint32_t(end));
                }
                observer.Close(*p, uint32_t(end));
            }
            at = end + 1;
        }
        observer.LeaveFile(*p);
    }
};

// Counts over the whole run of the program, so a test compares it with a value taken before.
int g_analyses = 0;

}  // namespace

// Defined outside the unnamed namespace, so that the workspace's call links to it. The overlay is
// all it takes from the options.
CBLPARSE_ANALYSIS AnalyzeScript(const char* file_name, const CBLPARSE_ANALYSIS_OPTIONS& options) {
    ++g_analyses;
    StandIn s;
    s.overlay = options.overlay;
    s.Visit(file_name, nullptr, 0);
    return s.observer.Finish();
}

namespace {

class WorkspaceTest : public ::testing::Test {
protected:
    test_files::TempDir dir{"lsp_workspace"};
    Workspace ws;

    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        Settings s;
        s.root = dir.path();
        ws.SetSettings(s);
    }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_FALSE(dir.write(name, text).empty());
    }
    std::string Uri(const std::string& name) { return UriOfPath(dir.path() + "/" + name); }
    // Null when there is no analysis for the document; the file index that AnalysisOf fills in is
    // dropped.
    const ScriptAnalysis* Of(const std::string& name) {
        uint32_t file = 0;
        return ws.AnalysisOf(Uri(name), &file);
    }
    // Another stamp for a file: another size and a later time.
    void Rewrite(const std::string& name, const std::string& text) {
        Write(name, text);
        const auto path = std::filesystem::path(dir.path()) / name;
        // Moves the time on by five seconds, since two writes in quick succession may get the same
        // time from a coarse file system clock.
        std::filesystem::last_write_time(
            path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    }
};

TEST_F(WorkspaceTest, ReadsADiskFileOncePerStamp) {
    Write("game.ini", "include a.ini\ninclude b.ini\n");
    Write("a.ini", "include c.ini\n");
    Write("b.ini", "b\n");
    Write("c.ini", "c\n");
    ASSERT_EQ(ws.Open(Uri("game.ini"), "include a.ini\ninclude b.ini\n", 1),
              Workspace::OpenResult::kOpen);
    ws.Refresh({"game.ini"});
    EXPECT_EQ(ws.DiskReads(), 3u);  // a, b, c: game.ini is the document
    const ScriptAnalysis* a = Of("game.ini");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->closure, (std::set<std::string>{"game.ini", "a.ini", "b.ini", "c.ini"}));
    // Nothing has changed, so the repeated refreshes must do without the disk.
    for (int i = 0; i < 3; ++i) ws.Refresh({"game.ini"});
    EXPECT_EQ(ws.DiskReads(), 3u);
    Rewrite("b.ini", "b changed\n");
    // DiskChanged gives back the key that Refresh needs. Only b.ini has a new stamp, so the count
    // goes from 3 to 4.
    ws.Refresh({ws.DiskChanged(Uri("b.ini"))});
    EXPECT_EQ(ws.DiskReads(), 4u);
}

TEST_F(WorkspaceTest, RefusesAHugeFileOnceWithoutReadingIt) {
    Write("huge.ini", "");
    // Sets the size to 2^30 bytes without the test having to write them.
    std::filesystem::resize_file(std::filesystem::path(dir.path()) / "huge.ini", std::uintmax_t(1)
                                                                                     << 30);
    ws.Open(Uri("game.ini"), "include huge.ini\n", 1);
    for (int i = 0; i < 3; ++i) ws.Refresh({"game.ini"});
    EXPECT_EQ(ws.DiskReads(), 0u);
    const ScriptAnalysis* a = Of("game.ini");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->unread.count("huge.ini"), 1u);
    // rfind from position 0 tests for a prefix. A refused file has a reason here, while one that
    // does not exist has an empty text.
    EXPECT_EQ(a->unread.at("huge.ini").rfind("larger than", 0), 0u);
}

TEST_F(WorkspaceTest, RedoesOnlyTheAnalysesWhoseClosureHoldsTheChange) {
    Write("game.ini", "include part.ini\n");
    Write("part.ini", "p\n");
    ws.Open(Uri("part.ini"), "p\n", 1);
    ws.Open(Uri("alone.ini"), "a\n", 1);
    ws.Refresh({"part.ini", "alone.ini"});
    // The fragment is checked through the entry that includes it.
    EXPECT_EQ(Of("part.ini")->root, "game.ini");
    EXPECT_EQ(Of("alone.ini")->root, "alone.ini");
    const int before = g_analyses;
    std::vector<TextChange> edit{TextChange{true, {}, {}, "b\n"}};
    ws.Change(Uri("alone.ini"), edit, 2);
    EXPECT_EQ(ws.Refresh({"alone.ini"}), std::vector<std::string>{Uri("alone.ini")});
    EXPECT_EQ(g_analyses, before + 1);
    // part.ini itself did not change, but naming its key is enough to redo it. The root game.ini
    // is not an open document, so only part.ini's URI comes back.
    const std::vector<std::string> redone = ws.Refresh({"part.ini"});
    EXPECT_EQ(redone, std::vector<std::string>{Uri("part.ini")});
}

TEST_F(WorkspaceTest, FindsAnIncludeOnceItsFileIsMade) {
    ws.Open(Uri("game.ini"), "include later.ini\n", 1);
    ws.Refresh({"game.ini"});
    ASSERT_EQ(Of("game.ini")->unread.count("later.ini"), 1u);
    EXPECT_EQ(Of("game.ini")->unread.at("later.ini"), "");
    Write("later.ini", "here\n");
    ws.Refresh({ws.DiskChanged(Uri("later.ini"))});
    EXPECT_EQ(Of("game.ini")->unread.count("later.ini"), 0u);
    // The two files are game.ini and later.ini, which is now entered instead of reported missing.
    EXPECT_EQ(Of("game.ini")->result.files.size(), 2u);
    std::filesystem::remove(std::filesystem::path(dir.path()) / "later.ini");
    // A removal is announced like any other change, and the include goes back to unread.
    ws.Refresh({ws.DiskChanged(Uri("later.ini"))});
    EXPECT_EQ(Of("game.ini")->unread.count("later.ini"), 1u);
}

TEST_F(WorkspaceTest, ReadsNothingOutsideTheRootNorThroughAnotherHostOrANul) {
    test_files::TempDir outside("lsp_outside");
    ASSERT_FALSE(outside.write("x.ini", "x\n").empty());
    ws.Open(Uri("game.ini"), "include " + outside.path() + "/x.ini\ninclude ../x.ini\n", 1);
    ws.Refresh({"game.ini"});
    EXPECT_EQ(ws.DiskReads(), 0u);
    EXPECT_EQ(ws.Open("file://otherhost" + dir.path() + "/game.ini", "other\n", 1),
              Workspace::OpenResult::kOpen);
    // The same path on another host gets a key of its own kind, so it cannot be taken for game.ini
    // in the workspace.
    EXPECT_EQ(ws.KeyOfUri("file://otherhost" + dir.path() + "/game.ini").rfind("~doc/", 0), 0u);
    EXPECT_EQ(ws.Open(Uri("game.ini") + "%00.bak", "nul\n", 1), Workspace::OpenResult::kRefusedUri);
    // Neither the document of the other host nor the refused URI has replaced the text opened
    // first.
    EXPECT_EQ(ws.Document(Uri("game.ini"))->Text(),
              "include " + outside.path() + "/x.ini\ninclude ../x.ini\n");
}

TEST_F(WorkspaceTest, ADocumentShadowsTheDiskUntilItCloses) {
    Write("game.ini", "include a.ini\n");
    Write("a.ini", "disk\n");
    ws.Open(Uri("a.ini"), "open\ninclude b.ini\n", 1);
    ws.Refresh({"a.ini"});
    const ScriptAnalysis* a = Of("a.ini");
    ASSERT_NE(a, nullptr);
    // b.ini was not written anywhere, yet it belongs to the closure, because a.ini names it.
    EXPECT_EQ(a->closure.count("b.ini"), 1u);
    ws.Close(Uri("a.ini"));
    ws.Open(Uri("game.ini"), "include a.ini\n", 1);
    ws.Refresh({"a.ini", "game.ini"});
    // After Close the text on disk counts again, and that one includes nothing.
    EXPECT_EQ(Of("game.ini")->closure.count("b.ini"), 0u);
}

}  // namespace
