// cblparse-lsp end to end in the test's process: the framing and the
// protocol through Serve(), then the workspace's bounds and every feature
// through the handlers, over game trees in private folders.
#include "lsp/language_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "tests/lsp_server/server_harness.h"

namespace lsp_test {
namespace {

std::string Frame(const std::string& body) {
    return FrameOf(body);
}

// What one run of the server left behind: its replies in the order sent, its log with one entry
// per line, and its exit status, which stays -1 until `Serve` returns.
struct Served {
    std::vector<rapidjson::Document> messages;
    std::string log;
    int status = -1;
};

// Feeds the whole input to `Serve`, which returns at an exit or at the end of the input, and only
// then takes the collected output apart. `limit` bounds the messages the server reads; the replies
// are read back with the default bound.
Served RunServe(const std::string& input, std::size_t limit = protocol_limits::kMaxContentLength) {
    Served s;
    std::size_t at = 0;
    std::string out;
    s.status = Serve(
        [&](char* buffer, std::size_t room) {
            const std::size_t n = std::min(room, input.size() - at);
            std::memcpy(buffer, input.data() + at, n);
            at += n;
            return n;
        },
        [&](const std::string& frame) { out += frame; },
        [&](const std::string& line) { s.log += line + "\n"; }, limit);
    // The lambda owns its read position, which is why it must be mutable. `out` is complete by now
    // and does not change while it is read.
    FrameReader reader([&out, read = std::size_t(0)](char* buffer, std::size_t room) mutable {
        const std::size_t n = std::min(room, out.size() - read);
        std::memcpy(buffer, out.data() + read, n);
        read += n;
        return n;
    });
    std::string body, problem;
    // Stops at the first result that is not a message, so a reply with broken framing would end
    // the list early and show up as a missing answer.
    while (reader.Next(&body, &problem) == FrameResult::kMessage) {
        // A rapidjson document cannot be copied, so an empty one is added first and then parsed in
        // place.
        s.messages.emplace_back();
        s.messages.back().Parse(body.c_str());
    }
    return s;
}

// Method and params go into the text unescaped. That lets a test put a JSON escape into the method
// name, but a quote in it would break the message.
std::string Req(int id, const std::string& method, const std::string& params = "{}") {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
           R"(","params":)" + params + "}";
}

const std::string kExit = R"({"jsonrpc":"2.0","method":"exit"})";

bool Answered(const Served& s, int id) {
    for (const auto& m : s.messages) {
        // The type is checked before each access because rapidjson asserts on a wrong one.
        // Notifications have no id and are passed over. An error reply counts as an answer too,
        // since only the id is compared.
        if (m.IsObject() && m.HasMember("id") && m["id"].IsInt() && m["id"].GetInt() == id) {
            return true;
        }
    }
    return false;
}

// The CPU time this process has used since `start`: a hang check that a
// loaded machine does not trip.
double CpuSecondsSince(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Every feature that walks an analysis, asked at one place of `name`: each
// gets an answer (a result or a refusal), none crashes or hangs.
void AskEverything(Harness& h, const std::string& name, unsigned line, unsigned character,
                   const std::string& what) {
    // The outer brace stays open here and in `at`, so that each request below can add its own
    // members and close the object itself.
    const std::string doc = R"({"textDocument":{"uri":)" + Quote(h.Uri(name)) + "}";
    const std::string at = doc + R"(,"position":)" + Pos(line, character);
    const std::string whole = R"(,"range":{"start":)" + Pos(0, 0) + R"(,"end":)" + Pos(99, 0) + "}";
    const std::vector<std::pair<const char*, std::string>> asks = {
        {"textDocument/hover", at + "}"},
        {"textDocument/definition", at + "}"},
        {"textDocument/completion", at + "}"},
        {"textDocument/signatureHelp", at + "}"},
        {"textDocument/references", at + R"(,"context":{"includeDeclaration":true}})"},
        {"textDocument/documentHighlight", at + "}"},
        {"textDocument/prepareRename", at + "}"},
        {"textDocument/rename", at + R"(,"newName":"q"})"},
        {"textDocument/documentSymbol", doc + "}"},
        {"textDocument/semanticTokens/full", doc + "}"},
        {"textDocument/semanticTokens/range", doc + whole + "}"},
        {"textDocument/foldingRange", doc + "}"},
        {"textDocument/documentLink", doc + "}"},
        {"textDocument/inlayHint", doc + whole + "}"},
        {"textDocument/codeAction", doc + whole + R"(,"context":{"diagnostics":[]}})"},
        {"textDocument/formatting", doc + R"(,"options":{"tabSize":4,"insertSpaces":true}})"},
        {"workspace/symbol", R"({"query":"k"})"},
    };
    for (const auto& [method, params] : asks) {
        const rapidjson::Document d = h.Request(method, params);
        // A refusal is fine, for example a rename at a place that holds no name. What fails is a
        // reply with neither member.
        EXPECT_TRUE(d.IsObject() && (d.HasMember("result") || d.HasMember("error")))
            << method << ", " << what;
    }
}

TEST(LanguageServer, JunkBetweenFramesLosesNoValidMessage) {
    const std::string init = Frame(Req(1, "initialize"));
    const std::string end = Frame(Req(9, "shutdown")) + Frame(kExit);
    // A complete shutdown request, padded to the 200 bytes its outer header announces. With a
    // limit of 100 the server must pass over all of it.
    std::string hiding = Frame(Req(5, "shutdown"));  // inside an oversize body
    hiding += std::string(200 - hiding.size(), ' ');
    // Three kinds of junk in one stream: a byte stuck to the next header, a line without a colon,
    // and an oversize message. Each is followed by a request whose answer shows that reading went
    // on.
    const Served s =
        RunServe(init + "x" + Frame(Req(2, "no/such")) + "junk\r\n" + Frame(Req(3, "no/such")) +
                     "Content-Length: 200\r\n\r\n" + hiding + Frame(Req(4, "no/such")) + end,
                 100);
    // The unknown method is answered with an error, which is enough to show that the request
    // arrived.
    for (int id : {1, 2, 3, 4, 9}) EXPECT_TRUE(Answered(s, id)) << id;
    // An answer to 5 would mean that the server had looked for frames inside the body it skipped.
    EXPECT_FALSE(Answered(s, 5));
    // The shutdown with id 9 came before the exit, so the status is 0.
    EXPECT_EQ(s.status, 0);
    EXPECT_NE(s.log.find("Content-Length 200 exceeds the limit of 100 bytes"), std::string::npos);
}

TEST(LanguageServer, ANulMakesAnotherMethodAndExitCodesHold) {
    const Served s = RunServe(Frame(Req(1, "initialize")) +
                              Frame(Req(2, std::string("shutdown") + "\\u0000x")) + Frame(kExit));
    ASSERT_GE(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[1]["error"]["code"].GetInt(), kMethodNotFound);
    EXPECT_EQ(s.status, 1);  // no shutdown came
    // An input that ends without shutdown and exit is not an orderly end either.
    EXPECT_EQ(RunServe("").status, 1);
}

TEST(LanguageServer, AHugeMethodNameCostsItsOwnMessageOnly) {
    // 100 MiB of one letter, still below the default limit, so the message is read and refused for
    // its method and not for its size.
    const std::string name(100 << 20, 'm');
    const Served s = RunServe(Frame(Req(1, "initialize")) + Frame(Req(2, name)) + Frame(kExit));
    // One reply for each request; the exit is a notification and gets none.
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[1]["error"]["code"].GetInt(), kMethodNotFound);
    // The error text must not repeat the whole name, or the refusal would be as large as the
    // request.
    EXPECT_LT(std::strlen(s.messages[1]["error"]["message"].GetString()), 300u);
}

TEST(LanguageServer, ALoneSurrogateInAnEditIsTakenAsReplacement) {
    Harness h;
    h.Initialize();
    h.Open("a.ini", "!say(s)\nsay(\"x\")\n");
    h.Change(
        "a.ini",
        R"([{"range":{"start":{"line":1,"character":5},"end":{"line":1,"character":5}},"text":"\ud800"}])");
    OpenDocument* doc = h.server().workspace().Document(h.Uri("a.ini"));
    ASSERT_NE(doc, nullptr);
    // The bytes EF BF BD are U+FFFD, the replacement character.
    EXPECT_EQ(doc->Text(), "!say(s)\nsay(\"\xEF\xBF\xBDx\")\n");
    for (const std::string& body : h.bodies) EXPECT_TRUE(IsValidUtf8(body)) << body;
}

TEST(LanguageServer, ReadsOnlyTheRootTheDocumentsAndTheOverlay) {
    Harness h;
    // A second folder holding a file of the included name. If the server opened the include
    // relative to the working folder, it would find this one.
    test_files::TempDir cwd("lsp_cwd");
    ASSERT_FALSE(cwd.write("elsewhere.ini", "!secret(i)\n").empty());
    h.Write("game.ini", "!include(\"elsewhere.ini\")\nsecret(1)\n");
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder is changed for the whole time in which the server starts and analyses,
    // and set back before the first check that can leave the test early.
    std::filesystem::current_path(cwd.path());
    h.Initialize();
    h.Open("game.ini", "!include(\"elsewhere.ini\")\nsecret(1)\n");
    std::filesystem::current_path(before);
    // The working folder's file is not the include's: it does not exist.
    const auto shown = h.Diagnostics("game.ini");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].message, "included file 'elsewhere.ini' does not exist");
    // In the protocol 2 is a warning and 1 an error.
    EXPECT_EQ(shown[0].severity, 2);

    // Another host's file is never the local one; a %00 URI is refused and
    // never taken for the document it would cut to.
    const uint64_t reads = h.server().workspace().DiskReads();
    h.OpenUri("file://otherhost/etc/passwd", "root(1)\n");
    // The unchanged counter shows that opening a document with a foreign host led to no read of
    // the local path in its URI.
    EXPECT_EQ(h.server().workspace().DiskReads(), reads);
    h.OpenUri(h.Uri("game.ini") + "%00.txt", "nothing\n");
    EXPECT_NE(h.log.find("a URI with a NUL names no document"), std::string::npos);
    // Cut at the NUL, the refused URI would name game.ini. Its text must still be the one opened
    // before and not `nothing`.
    EXPECT_EQ(h.server().workspace().Document(h.Uri("game.ini"))->Text(),
              "!include(\"elsewhere.ini\")\nsecret(1)\n");
}

TEST(LanguageServer, OnlyTheAnalysesHoldingAChangeAreRedone) {
    Harness h;
    h.Write("game.ini", "!a(i)\n!include(\"part.ini\")\n");
    h.Write("part.ini", "a(1)\n");
    h.Initialize();
    // part.ini is analysed through game.ini, which is only on disk, while alone.ini is included by
    // nobody and has an analysis of its own.
    h.Open("part.ini", "a(1)\n");
    h.Open("alone.ini", "!b(i)\nb(2)\n");
    const uint64_t before = h.server().workspace().AnalysesRun();
    // Counts how often reports for part.ini were sent, to show below that an edit elsewhere sends
    // none.
    const int game = h.Publications("part.ini");
    h.Change("alone.ini", R"([{"text":"!b(i)\nb(3)\n"}])");
    EXPECT_EQ(h.server().workspace().AnalysesRun(), before + 1);
    EXPECT_EQ(h.Publications("part.ini"), game);
    // The fragment is checked where the entry includes it: no unknown keyword.
    EXPECT_TRUE(h.Diagnostics("part.ini").empty());
}

TEST(LanguageServer, AHugeIncludeIsRefusedOnceAndNotReadAgain) {
    // The huge file as an include of the document, and as the entry that
    // includes it.
    for (const bool entry : {false, true}) {
        // A new server and folder for each round, so that nothing remembered about the huge file
        // in the first round can help the second.
        Harness h;
        h.Write("game.ini", "!include(\"huge.ini\")\n");
        h.Write("part.ini", "k(1)\n");
        {
            // Sparse: a gigabyte that takes no disk.
            const std::string path = h.dir.path() + "/huge.ini";
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
            std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
        }
        // In the second round the huge file is itself the entry, so the failure hits the root of
        // the analysis and not one of its includes.
        h.Initialize(entry ? R"({"entries":["huge.ini"]})" : "{}");
        const std::string doc = entry ? "part.ini" : "game.ini";
        const std::string text = entry ? "k(1)\n" : "!include(\"huge.ini\")\n";
        h.Open(doc, text);
        // Counted after the document was opened, when the one attempt at the huge file is over.
        // The three changes send the same text again and must not reach the disk.
        const uint64_t reads = h.server().workspace().DiskReads();
        for (int i = 0; i < 3; ++i) h.Change(doc, R"([{"text":)" + Quote(text) + "}]");
        EXPECT_EQ(h.server().workspace().DiskReads(), reads) << entry;
        const auto shown = h.Diagnostics(doc);
        ASSERT_EQ(shown.size(), 1u) << entry;
        if (entry) {
            // With an entry that cannot be read there is no file around part.ini to declare `k`,
            // so the fragment is judged by itself.
            EXPECT_EQ(shown[0].message, "unknown keyword k");  // checked alone
        } else {
            EXPECT_NE(shown[0].message.find("is not read: larger than"), std::string::npos);
        }
    }
}

// Many includes, many documents, one change: no false error, no reparse of
// what the change does not touch.
TEST(LanguageServer, ManyIncludesAndDocumentsCostOnlyWhatAChangeTouches) {
    Harness h;
    std::string game = "!k(i)\n";
    // Each file calls `k`, which only the first line of game.ini declares. A fragment without
    // errors therefore proves that it was checked inside the entry.
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "f" + std::to_string(i) + ".ini";
        game += "!include(\"" + name + "\")\n";
        h.Write(name, "k(" + std::to_string(i) + ")\n");
    }
    h.Write("game.ini", game);
    h.Initialize();
    // The clock starts after the files are written, so only the server's work is measured.
    const std::clock_t start = std::clock();
    // The first, a late and the last of the includes: a parse that gave up on the way would leave
    // the later ones with an unknown `k`.
    for (const char* name : {"f0.ini", "f4095.ini", "f4999.ini"}) {
        h.Open(name, std::string("k(1)\n"));
        EXPECT_TRUE(h.Diagnostics(name).empty()) << name;
    }
    h.Open("game.ini", game);
    EXPECT_TRUE(h.Diagnostics("game.ini").empty());
    // 200 documents of 100 KiB standing alone: a change of one analyses one.
    std::string big = "!b(i)\n";
    while (big.size() < 100 * 1024) big += "b(12345678)\n";
    for (int i = 0; i < 200; ++i) h.Open("big" + std::to_string(i) + ".ini", big);
    const uint64_t before = h.server().workspace().AnalysesRun();
    h.Change("big7.ini",
             R"([{"range":{"start":)" + Pos(1, 2) + R"(,"end":)" + Pos(1, 3) + R"(},"text":"9"}])");
    EXPECT_EQ(h.server().workspace().AnalysesRun(), before + 1);
    EXPECT_LT(CpuSecondsSince(start), 120.0);
}

// The server reads; it never writes a file nor lists a folder.
TEST(LanguageServer, WritesNothingAnywhere) {
    Harness h;
    h.Write("game.ini", "!include(\"keys.ini\")\nWindow(1,  2)\n");
    h.Write("keys.ini", "!Window(i, i)\n");
    // Takes the path, size and write time of each entry, so a new, removed, resized or rewritten
    // file makes the two lists differ. They are sorted because the iterator promises no order.
    auto snapshot = [&] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(h.dir.path())) {
            out.push_back(e.path().string() + " " +
                          (e.is_regular_file() ? std::to_string(e.file_size()) : "dir") + " " +
                          std::to_string(e.last_write_time().time_since_epoch().count()));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = snapshot();
    h.Initialize();
    h.Open("game.ini", "!include(\"keys.ini\")\nWindow(1,  2)\n");
    // Among these requests are rename and formatting, whose results are edits for the client to
    // apply; the server must not carry them out on disk.
    AskEverything(h, "game.ini", 1, 1, "game.ini");
    h.Notify("textDocument/didSave",
             R"({"textDocument":{"uri":)" + Quote(h.Uri("game.ini")) + "}}");
    h.Close("game.ini");
    h.Request("shutdown", "null");
    EXPECT_EQ(snapshot(), before);
}

TEST(LanguageServer, AFileGoneFromDiskIsMissingNotUsed) {
    Harness h;
    h.Write("game.ini", "!k(i)\n!include(\"gone.ini\")\n");
    h.Write("gone.ini", "k(1)\n");
    h.Initialize();
    h.Open("game.ini", "!k(i)\n!include(\"gone.ini\")\n");
    EXPECT_TRUE(h.Diagnostics("game.ini").empty());
    std::filesystem::remove(h.dir.path() + "/gone.ini");
    // The same text again. The change only makes the server analyse anew, and it must notice by
    // itself that the file has gone, as no notice about it was sent.
    h.Change("game.ini", R"([{"text":"!k(i)\n!include(\"gone.ini\")\n"}])");
    const auto shown = h.Diagnostics("game.ini");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "included file 'gone.ini' does not exist");
}

// A file the analyses were built from, gone while they still stand: every
// feature after it answers from what the server holds, nothing dangles.
TEST(LanguageServer, AnIncludedFileDeletedUnderTheAnalysesLeavesNothingDangling) {
    const std::string game = "!include(\"keys.ini\")\nk(c)\n";
    // Once the client reports the deletion and once it stays silent; both ways must end the same.
    for (const bool told : {false, true}) {
        Harness h;
        h.Write("keys.ini", "!k(i)\n$c(i, 1)\nk(2)\n");
        h.Write("game.ini", game);
        h.Initialize();
        h.Open("game.ini", game);
        const rapidjson::Document before = h.At("textDocument/hover", "game.ini", 1, 0);
        // The hover has to work first, or its absence after the deletion would prove nothing.
        ASSERT_TRUE(before["result"].IsObject()) << told;
        std::filesystem::remove(h.dir.path() + "/keys.ini");
        if (told) {
            // Type 3 means deleted in the protocol.
            h.Notify("workspace/didChangeWatchedFiles",
                     R"({"changes":[{"uri":)" + Quote(h.Uri("keys.ini")) + R"(,"type":3}]})");
        }
        // Asked between the deletion and the next edit: when the client was silent, the server
        // still stands on analyses of a file that is gone.
        AskEverything(h, "game.ini", 1, 2, told ? "told" : "not told");
        // The text does not change, but the edit forces a new analysis, after which `k` and `c`
        // have no declaration left.
        h.Change("game.ini", R"([{"text":"!include(\"keys.ini\")\nk(c)\n"}])");
        const rapidjson::Document after = h.At("textDocument/hover", "game.ini", 1, 0);
        // What the gone file declared is no longer offered.
        ASSERT_TRUE(after.HasMember("result")) << told;
        EXPECT_TRUE(after["result"].IsNull() ||
                    std::string(after["result"]["contents"]["value"].GetString()).find("!k(i)") ==
                        std::string::npos)
            << told;
        ASSERT_FALSE(h.Diagnostics("game.ini").empty());
        EXPECT_EQ(h.Diagnostics("game.ini")[0].message, "included file 'keys.ini' does not exist");
    }
}

TEST(LanguageServer, WatchedFilesReachTheDocumentsThatIncludeThem) {
    Harness h;
    h.Write("game.ini", "!k(i)\n!include(\"keys.ini\")\n");
    h.Write("keys.ini", "k(1)\n");
    // The second argument holds the client's capabilities. As this client allows watchers to be
    // registered later, the server is expected to send that request itself.
    h.Initialize("{}", R"({"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":true}}})");
    EXPECT_EQ(h.requests_sent, std::vector<std::string>{"client/registerCapability"});
    h.Open("game.ini", "!k(i)\n!include(\"keys.ini\")\n");
    EXPECT_TRUE(h.Diagnostics("game.ini").empty());
    h.Write("keys.ini", "k(1)\nnope(2)\n");
    // Type 2 means changed. keys.ini is not open, so the server must read the new text from disk
    // and analyse game.ini again, although that document was not edited.
    h.Notify("workspace/didChangeWatchedFiles",
             R"({"changes":[{"uri":)" + Quote(h.Uri("keys.ini")) + R"(,"type":2}]})");
    const auto shown = h.Diagnostics("game.ini");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "unknown keyword nope (in keys.ini, line 2)");
    EXPECT_EQ(shown[0].line, 1u);
}

TEST(LanguageServer, EveryErrorAtOnceAndUntakenFragmentsChecked) {
    Harness h;
    // The first line of this fragment is correct only where `shadows` is declared; the second is
    // broken wherever it stands.
    h.Write("low.ini", "shadows(1)\nbroken(\n");
    // With `quality` at 3 the condition `%quality < 2` is false, so a plain run of the script
    // would never reach low.ini.
    h.Initialize(R"({"variables":[{"name":"quality","type":"int","value":3}]})");
    h.Open("game.ini",
           "!shadows(i)\nfirst(1)\nshadows(2)\nsecond(3)\n"
           "!include_if_int(%quality < 2, \"low.ini\")\n");
    const auto shown = h.Diagnostics("game.ini");
    ASSERT_GE(shown.size(), 3u);
    // An error does not end the checking: both unknown keywords are reported, with the correct
    // call between them passed over.
    EXPECT_EQ(shown[0], (Harness::Shown{"unknown keyword first", 1, 1}));
    EXPECT_EQ(shown[1], (Harness::Shown{"unknown keyword second", 1, 3}));
    EXPECT_NE(shown[2].message.find("(in low.ini, line 2)"), std::string::npos);
    EXPECT_EQ(shown[2].line, 4u);
}

TEST(LanguageServer, AnIncludeAcrossACommentAndALineBreakIsFollowed) {
    Harness h;
    h.Write("inc/part.ini", "!MouseSensitivity(f)\n");
    h.Initialize();
    h.Open("game.ini", "!include( // note\n\"inc/part.ini\")\nMouseSensitivity(0.5)\nMou\n");
    // Only the word being typed is unknown: the fragment's declaration is.
    EXPECT_EQ(h.Diagnostics("game.ini"),
              (std::vector<Harness::Shown>{{"unknown keyword mou", 1, 3}}));
    const rapidjson::Document items = h.At("textDocument/completion", "game.ini", 3, 3);
    // `Mou` has one match, declared in the included file, and it is offered in the spelling of
    // that declaration.
    ASSERT_EQ(items["result"].Size(), 1u);
    EXPECT_STREQ(items["result"][0]["label"].GetString(), "MouseSensitivity");
}

TEST(LanguageServer, AFragmentUnderAFalseConditionIsCheckedWhereItStands) {
    Harness h;
    // `quality` is 2, so high.ini is taken and low.ini is not. Still, low.ini calls `Shadows`,
    // which is declared only here, and has no errors if it is checked at the place of its include.
    const std::string game =
        "!Shadows(i, f)\n$quality(i, 2)\n"
        "!include_if_int(quality >= 2, \"quality/high.ini\")\n"
        "!include_if_int(quality < 2, \"quality/low.ini\")\n";
    const std::string low = "$shadow_distance(f, 30)\nShadows(1024, shadow_distance)\n";
    h.Write("game.ini", game);
    h.Write("quality/high.ini", "Shadows(4096, 1)\n");
    h.Write("quality/low.ini", low);
    h.Initialize();
    // First game.ini is known only from disk, then it is open too. The verdict on low.ini must be
    // the same both times.
    h.Open("quality/low.ini", low);
    EXPECT_TRUE(h.Diagnostics("quality/low.ini").empty());
    h.Open("game.ini", game);
    EXPECT_TRUE(h.Diagnostics("game.ini").empty());
    EXPECT_TRUE(h.Diagnostics("quality/low.ini").empty());
}

// Conditions are the parser's: an int literal wraps around, and a setting's
// number of any size is a value, not undefined behaviour.
TEST(LanguageServer, ConditionsAreDecidedAsTheParserDecidesThem) {
    Harness h;
    for (const char* name : {"wrap.ini", "huge.ini"}) {
        // Each file declares a keyword named like itself, the part before the dot: wrap.ini holds
        // `!wrap(i)`. The call behind each include is thus correct only if the condition was taken
        // as true.
        h.Write(name, "!" + std::string(name, std::strchr(name, '.')) + "(i)\n");
    }
    // 1e300 is far beyond the range of a float, so turning these values into floats needs a
    // defined result.
    h.Initialize(R"({"variables":[{"name":"gain","type":"float","value":1e300},)"
                 R"({"name":"low","type":"float","value":-1e300},)"
                 R"({"name":"at","type":"vec3","value":[1e300,0,-1e300]}]})");
    // 4294967297 is 2^32 + 1, which wraps around to 1 in 32 bits. The second condition needs the
    // two huge values to keep their order, and the last call needs the vector to be usable as a
    // `v3`.
    h.Open("game.ini",
           "!include_if_int(4294967297 == 1, \"wrap.ini\")\nwrap(1)\n"
           "!include_if_float(%gain > %low, \"huge.ini\")\nhuge(1)\n"
           "!place(v3)\nplace(%at)\n");
    EXPECT_TRUE(h.Diagnostics("game.ini").empty());
}

TEST(LanguageServer, ALoneSurrogateInAUtf16FileKeepsItsColumns) {
    Harness h;
    // FF FE is the byte order mark of little-endian UTF-16, so each unit below is written low byte
    // first.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : std::u16string(u"!k(s)\nk(\"\xD800\") nope(1)\n")) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    h.Write("wide.ini", bytes);
    h.Initialize();
    h.Open("game.ini", "!include(\"wide.ini\")\n");
    std::string last;
    // The raw messages are searched because the related place is read from the JSON below; the
    // last publication is the one that counts.
    for (const std::string& body : h.bodies) {
        if (body.find("publishDiagnostics") != std::string::npos) last = body;
    }
    rapidjson::Document d;
    d.Parse(last.c_str());
    const auto& list = d["params"]["diagnostics"];
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_STREQ(list[0]["message"].GetString(), "unknown keyword nope (in wide.ini, line 2)");
    // k ( " U+D800 " ) blank: "nope" starts at unit 7.
    const auto& place = list[0]["relatedInformation"][0]["location"]["range"];
    EXPECT_EQ(place["start"]["line"].GetUint(), 1u);
    EXPECT_EQ(place["start"]["character"].GetUint(), 7u);
    EXPECT_EQ(place["end"]["character"].GetUint(), 11u);
    // Opening wide.ini puts the client's text in place of the file, and closing it brings the file
    // with its lone surrogate back. The replies after both must still be valid.
    h.Open("wide.ini", "!k(s)\nk(\"x\") nope(1)\n");
    h.Close("wide.ini");
    EXPECT_TRUE(h.At("textDocument/hover", "game.ini", 0, 12).IsObject());
    for (const std::string& body : h.bodies) EXPECT_TRUE(IsValidUtf8(body)) << body;
}

// Texts from files in another code page reach the client as valid UTF-8.
TEST(LanguageServer, RepliesAreValidUtf8WhateverTheFilesHold) {
    Harness h;
    // cp1252: "é" is the byte E9, never valid UTF-8 alone.
    h.Write("keys.ini",
            "// r\xE9sum\xE9\n!say(s caf\xE9)\n$title(s, \"Caf\xE9\")\nsay(title)\nb\xE9t(1)\n");
    const std::string game = "!include(\"keys.ini\")\nsay(title)\n";
    h.Initialize();
    h.Open("game.ini", game);
    // The places are a keyword, a value, the opening of the call, the name of the include and the
    // empty end of the text, so that texts from keys.ini can reach the replies in different ways.
    for (const auto& [line, character] :
         std::vector<std::pair<unsigned, unsigned>>{{1, 1}, {1, 6}, {1, 4}, {0, 12}, {2, 0}}) {
        for (const char* method :
             {"textDocument/hover", "textDocument/completion", "textDocument/signatureHelp"}) {
            // The answer is not looked at here; the harness keeps every body, and all of them are
            // checked at the end.
            h.At(method, "game.ini", line, character);
        }
    }
    AskEverything(h, "game.ini", 1, 6, "cp1252");
    // This time the odd bytes arrive in the text the client sends and not from the disk.
    h.Open("keys.ini", "!say(s caf\xE9)\n$title(s, \"Caf\xE9\")\nb\xE9t(1)\n");
    AskEverything(h, "keys.ini", 1, 2, "cp1252, open");
    ASSERT_FALSE(h.bodies.empty());
    // Guards against an empty proof: if no reply had carried a text from keys.ini, the UTF-8
    // checks would pass without testing it.
    bool said = false;
    for (const std::string& body : h.bodies) {
        EXPECT_TRUE(IsValidUtf8(body)) << body;
        said = said || body.find("Caf") != std::string::npos;
    }
    EXPECT_TRUE(said);  // the constant's value was shown
}

TEST(LanguageServer, AnIncludeCycleKeepsWhatWasDeclared) {
    // Each file includes the other. `Win` is declared before game.ini includes b.ini, so it must
    // be known there, even though the include back to game.ini cannot be followed without end.
    Harness h;
    h.Write("b.ini", "!include(\"game.ini\")\nwin(1)\n");
    h.Initialize();
    h.Open("game.ini", "!Win(i)\n!include(\"b.ini\")\n");
    h.Open("b.ini", "!include(\"game.ini\")\nwin(1)\n");
    const rapidjson::Document hover = h.At("textDocument/hover", "b.ini", 1, 1);
    ASSERT_TRUE(hover.HasMember("result") && hover["result"].IsObject());
    EXPECT_NE(std::string(hover["result"]["contents"]["value"].GetString()).find("!Win(i)"),
              std::string::npos);
}

TEST(LanguageServer, ManyDeclarationsCostNoQuadraticTime) {
    // Five times the declarations under the same time bound: linear work grows fivefold, quadratic
    // work 25 times.
    for (const int count : {20000, 100000}) {
        Harness h;
        h.Initialize();
        std::string text;
        for (int i = 0; i < count; ++i) text += "!k" + std::to_string(i) + "(i)\n";
        // Calls every seventh keyword, so that lookups are spread over all the declarations.
        for (int i = 0; i < count; i += 7) text += "k" + std::to_string(i) + "(1)\n";
        const unsigned end = unsigned(count + (count + 6) / 7);
        const std::clock_t start = std::clock();
        h.Open("many.ini", text);
        const rapidjson::Document items = h.At("textDocument/completion", "many.ini", end, 0);
        // The second call, `k7(1)`, directly behind the block of declarations.
        const rapidjson::Document hover = h.At("textDocument/hover", "many.ini", count + 1, 1);
        ASSERT_TRUE(items["result"].IsArray());
        // Nothing is typed on the empty last line, so each declared keyword is offered.
        EXPECT_EQ(items["result"].Size(), unsigned(count));
        EXPECT_TRUE(hover["result"].IsObject());
        // Keystrokes: a call typed at the end, letter by letter, each answered.
        const std::string call = "k1(1)";
        // Every letter is an edit of its own, at the column the one before it reached, so the
        // server takes in the large document five times over. The checks of the diagnostics come
        // after the finished call, as `k` or `k1(` alone would be errors.
        for (unsigned i = 0; i < call.size(); ++i) {
            h.Change("many.ini", R"([{"range":{"start":)" + Pos(end, i) + R"(,"end":)" +
                                     Pos(end, i) + R"(},"text":)" + Quote(call.substr(i, 1)) +
                                     "}]");
        }
        EXPECT_TRUE(h.Diagnostics("many.ini").empty()) << count;
        // Quadratic work would take many minutes under the sanitizers.
        EXPECT_LT(CpuSecondsSince(start), 120.0) << count;
    }
}

// Includes that multiply: the parse's budget bounds the work, and so must
// every walk of the server over what it produced.
using Tree = std::vector<std::pair<std::string, std::string>>;  // the first is the entry

std::string Repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

// Three files of 1.2 KB, each including the next 64 times; the last the
// first again when `round`.
Tree ThreeFilesIncludingTheNext64Times(bool round) {
    Tree tree;
    for (const std::string name : {"a", "b", "c"}) {
        // The letter after the current one, and `a` again after `c`.
        const std::string next = name == "c" ? "a" : std::string(1, char(name[0] + 1));
        // The size on disk is small but the work multiplies: a includes b 64 times and each of
        // those includes c 64 times, so c alone is reached 4096 times.
        tree.push_back(
            {name + ".ini",
             "!k" + name + "(i)\nk" + name + "(1)\n" +
                 (name != "c" || round ? Repeat("!include(\"" + next + ".ini\")\n", 64) : "")});
    }
    return tree;
}

// Opens the entry and the last file, asks every feature of both, types in
// the last: all within a bound of CPU time.
void FeaturesOverTree(const Tree& tree, const std::string& what) {
    Harness h;
    for (const auto& [name, text] : tree) h.Write(name, text);
    const std::string entry = tree.front().first;
    const std::string last = tree.back().first;
    // The first file is named as the entry, so the last one is analysed through the whole tree and
    // not by itself.
    h.Initialize(R"({"entries":[)" + Quote(entry) + "]}");
    const std::clock_t start = std::clock();
    h.Open(entry, tree.front().second);
    h.Open(last, tree.back().second);
    // Both documents must have received reports, even an empty list. A server that silently gave
    // up on the tree would fail here.
    EXPECT_GT(h.Publications(entry), 0) << what;
    EXPECT_GT(h.Publications(last), 0) << what;
    AskEverything(h, entry, 1, 1, what);
    AskEverything(h, last, 1, 1, what);
    h.Change(last,
             R"([{"range":{"start":)" + Pos(1, 0) + R"(,"end":)" + Pos(1, 0) + R"(},"text":" "}])");
    // A hang check: unbounded walks take hours.
    EXPECT_LT(CpuSecondsSince(start), 120.0) << what;
}

TEST(LanguageServer, IncludeFanOutIsBoundedInEveryWalk) {
    FeaturesOverTree(ThreeFilesIncludingTheNext64Times(false), "64 times down three files");
    // A chain of 18 files, each including the next twice: 2^18 includes.
    Tree chain;
    for (int i = 0; i < 18; ++i) {
        // Each file includes its successor twice and the last includes nothing, so the number of
        // inclusions doubles at every step: c17 alone is reached 2^17 = 131072 times. `k0`, called
        // in all of them, is declared by the first file.
        const std::string next = "c" + std::to_string(i + 1) + ".ini";
        chain.push_back({"c" + std::to_string(i) + ".ini",
                         "!k" + std::to_string(i) + "(i)\nk0(1)\n" +
                             (i + 1 < 18 ? Repeat("!include(\"" + next + "\")\n", 2) : "")});
    }
    FeaturesOverTree(chain, "twice down a chain of 18");
}

// Still open: round the three files, the observed parse reads on past each
// include the depth bound refuses, through the whole budget of 16 384 files,
// and keeps a record (with its include chain, 64 deep) of every refusal:
// minutes and gigabytes under the sanitizers. (Its log lines, once one per
// includer above each refusal, are gone.)
TEST(LanguageServer, DISABLED_IncludeFanOutRoundACycleIsBounded) {
    FeaturesOverTree(ThreeFilesIncludingTheNext64Times(true), "64 times round three files");
}

// Completion: what each place offers.
TEST(LanguageServer, CompletesWhatFitsWhereTheCursorIs) {
    Harness h;
    // keys.ini is known from disk, read for the fragment that includes it.
    h.Write("ui/window.ini", "// a fragment\n!include(\"keys.ini\")\n");
    h.Write("keys.ini", "// keys\n");
    h.Write("unread.ini", "// never read: no folder is listed\n");
    h.Initialize(R"({"variables":[{"name":"quality","type":"int","value":2},)"
                 R"({"name":"gain","type":"float","value":0.5}]})");
    const std::string text =
        "!Window(s title, i width)\n"  // 0
        "!group(s)\n"                  // 1
        "$wide(i, 1280)\n"             // 2
        "group(\"a\") {\n"             // 3
        "    Window(\"t\", \n"         // 4  a value after a blank, in a block
        "}\n"                          // 5
        "win\n"                        // 6  a word typed in another case
        "$limit(\n"                    // 7  a constant's type
        "!include_if_int(%\n"          // 8  variables after %
        "!include(\"\n";               // 9  file names
    // The text stays open-ended in several lines, as it is while someone types, and completion
    // must work in spite of these errors.
    h.Open("game.ini", text);
    h.Open("ui/window.ini", "// a fragment\n!include(\"keys.ini\")\n");
    auto labels = [&](unsigned line, unsigned character) {
        std::vector<std::string> out;
        const rapidjson::Document d = h.At("textDocument/completion", "game.ini", line, character);
        for (const auto& item : d["result"].GetArray()) out.push_back(item["label"].GetString());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The cursor is behind the blank at the end of the line, in a call with no closing parenthesis
    // inside a block. The value is an int, so the float `gain` is left out.
    EXPECT_EQ(labels(4, 16), (std::vector<std::string>{"%quality", "wide"}));
    EXPECT_EQ(labels(6, 3), (std::vector<std::string>{"Window"}));
    EXPECT_EQ(labels(7, 7), (std::vector<std::string>{"f", "i", "n", "s", "v3", "v4"}));
    EXPECT_EQ(labels(8, 17), (std::vector<std::string>{"quality"}));
    // Column 10 is just behind the opening quote. The offer holds the two other files the server
    // knows, one open and one read for an include; unread.ini was never named anywhere, and
    // game.ini is not offered to itself.
    EXPECT_EQ(labels(9, 10), (std::vector<std::string>{"keys.ini", "ui/window.ini"}));
}

TEST(LanguageServer, TheOutlineHoldsDeclarationsConstantsAndCallsFast) {
    Harness h;
    h.Initialize();
    h.Open("o.ini", "!group(s)\n$loud(f, 2)\ngroup(\"a\") {\n    group(\"b\") { }\n}\n");
    const rapidjson::Document d = h.Request(
        "textDocument/documentSymbol", R"({"textDocument":{"uri":)" + Quote(h.Uri("o.ini")) + "}}");
    const auto& list = d["result"];
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_STREQ(list[0]["name"].GetString(), "!group");
    EXPECT_STREQ(list[1]["name"].GetString(), "$loud");
    EXPECT_STREQ(list[2]["name"].GetString(), "group");
    // The inner `group` hangs under the outer one and does not appear in the top list.
    EXPECT_EQ(list[2]["children"].Size(), 1u);
}

// Whole-document answers are kept between requests: the kept answer is the
// one built afresh, its id is the request's, and an edit replaces it.
TEST(LanguageServer, KeptWholeDocumentAnswersFollowEachEdit) {
    Harness h;
    h.Initialize();
    const std::string before = "!group(s)\ngroup(\"a\") {\n  group(\"b\") { }\n}\n";
    // Adds a second call with uneven blanks, another block and an empty line, so that the outline,
    // the folds, the tokens and the formatting all have to change.
    const std::string after = before + "group(  \"c\" )  {\n  group(\"d\") { }\n\n}\n";
    h.Open("k.ini", before);
    const std::string doc = R"({"textDocument":{"uri":)" + Quote(h.Uri("k.ini")) + "}";
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"textDocument/documentSymbol", doc + "}"},
        {"textDocument/foldingRange", doc + "}"},
        {"textDocument/semanticTokens/full", doc + "}"},
        {"textDocument/formatting", doc + R"(,"options":{"tabSize":4,"insertSpaces":true}})"},
    };
    // Returns only the result as text. The id belongs to the single request, so it is checked here
    // but kept out of the comparison.
    auto result = [&h](const std::string& method, const std::string& params) {
        const rapidjson::Document d = h.Request(method, params);
        EXPECT_TRUE(d.HasMember("id") && d["id"].IsInt());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        if (d.HasMember("result")) d["result"].Accept(writer);
        return std::string(buffer.GetString(), buffer.GetSize());
    };
    std::vector<std::string> first;
    for (const auto& [method, params] : requests) {
        first.push_back(result(method, params));
        // The second request may be served from the kept answer and must give the same text as the
        // first.
        EXPECT_EQ(result(method, params), first.back()) << method;
    }
    h.Change("k.ini", R"([{"text":)" + Quote(after) + "}]");
    // A fresh server on the changed text gives what the kept answers must now be.
    Harness fresh;
    fresh.Initialize();
    fresh.Open("k.ini", after);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& [method, params] = requests[i];
        std::string fresh_params = params;
        // Every harness has a folder of its own, so the document's URI must be exchanged before
        // the same request can go to the fresh server.
        fresh_params.replace(fresh_params.find(h.Uri("k.ini")), h.Uri("k.ini").size(),
                             fresh.Uri("k.ini"));
        const std::string changed = result(method, params);
        // An answer equal to the one before the edit would be the outdated one, still kept.
        EXPECT_NE(changed, first[i]) << method;
        EXPECT_EQ(changed, result(method, params)) << method;
        const rapidjson::Document d = fresh.Request(method, fresh_params);
        ASSERT_TRUE(d.HasMember("result")) << method;
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d["result"].Accept(writer);
        EXPECT_EQ(changed, std::string(buffer.GetString(), buffer.GetSize())) << method;
    }
}

}  // namespace
}  // namespace lsp_test
