// The editing features through their handlers: the capabilities, the JSON of
// each answer, a refusal as an error answer, files that are not open.
#include <gtest/gtest.h>

#include "tests/lsp_server/server_harness.h"

namespace lsp_test {
namespace {

// Leaves the outer object open: the brace added here closes only textDocument. The caller appends
// further members, if any, and the final brace.
std::string Doc(Harness& h, const std::string& name) {
    return R"({"textDocument":{"uri":)" + Quote(h.Uri(name)) + "}";
}
// Builds only the range object, with lines and columns from 0; the caller supplies the "range" key
// in front of it.
std::string Range(unsigned l0, unsigned c0, unsigned l1, unsigned c1) {
    return R"({"start":)" + Pos(l0, c0) + R"(,"end":)" + Pos(l1, c1) + "}";
}
// The writer adds no white space and keeps the members in the order they were added, so the
// expected strings below also fix the member order of the answers.
std::string Json(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return buffer.GetString();
}

// Sends the request by hand instead of through h.Initialize(), because the answer itself is what
// is tested.
TEST(EditingHandlers, InitializeOffersEveryFeature) {
    Harness h;
    const rapidjson::Document d = h.Request(
        "initialize", R"({"rootUri":)" + Quote(UriOfPath(h.dir.path())) + R"(,"capabilities":{}})");
    const rapidjson::Value& caps = d["result"]["capabilities"];
    for (const char* name :
         {"documentFormattingProvider", "documentRangeFormattingProvider", "referencesProvider",
          "documentHighlightProvider", "foldingRangeProvider", "inlayHintProvider",
          "workspaceSymbolProvider"}) {
        EXPECT_TRUE(caps[name].IsTrue()) << name;
    }
    EXPECT_TRUE(caps["renameProvider"]["prepareProvider"].IsTrue());
    EXPECT_TRUE(caps["documentLinkProvider"].IsObject());
    EXPECT_EQ(Json(caps["codeActionProvider"]), R"({"codeActionKinds":["quickfix"]})");
    // The order of these names matters: the token data refers to a type by its index and to a
    // modifier by its bit. Here variable is 3, declaration is bit value 1 and readonly is 2.
    const rapidjson::Value& semantic = caps["semanticTokensProvider"];
    EXPECT_EQ(Json(semantic["legend"]),
              R"({"tokenTypes":["function","type","parameter","variable","string","number",)"
              R"("comment","macro"],"tokenModifiers":["declaration","readonly"]})");
    EXPECT_TRUE(semantic["full"].IsTrue());
    EXPECT_TRUE(semantic["range"].IsTrue());
}

TEST(EditingHandlers, FormattingWholeByRangeAndRefused) {
    Harness h;
    h.Initialize();
    h.Open("game.ini", "!a(i)  a( 1 )\n");
    rapidjson::Document d =
        h.Request("textDocument/formatting",
                  Doc(h, "game.ini") + R"(,"options":{"tabSize":2,"insertSpaces":true}})");
    EXPECT_EQ(Json(d["result"]),
              R"([{"range":{"start":{"line":0,"character":0},"end":{"line":1,"character":0}},)"
              R"("newText":"!a(i)\na(1)\n"}])");
    // The range touches a( 1 ), which fills columns 7 to 13. The edit starts at 5, where the first
    // statement ends, so the line break replaces the two spaces between them.
    d = h.Request("textDocument/rangeFormatting",
                  Doc(h, "game.ini") + R"(,"range":)" + Range(0, 8, 0, 9) + R"(,"options":{}})");
    // The expected text contains a parenthesis followed by a quote, which would end a plain raw
    // string early; that is why the second literal has the j delimiter.
    EXPECT_EQ(Json(d["result"]),
              R"([{"range":{"start":{"line":0,"character":5},"end":{"line":0,"character":13}},)"
              R"j("newText":"\na(1)"}])j");
    h.Open("bad.ini", "!a(i)\na(\"open\n");
    // Unlike a refused rename, a refused formatting is answered with an empty list, and the reason
    // goes to the log.
    d = h.Request("textDocument/formatting", Doc(h, "bad.ini") + R"(,"options":{}})");
    EXPECT_EQ(Json(d["result"]), "[]");
    EXPECT_NE(h.log.find("not formatted:"), std::string::npos) << h.log;
    // A document that is not open has nothing to lay out.
    d = h.Request("textDocument/formatting", Doc(h, "none.ini") + R"(,"options":{}})");
    EXPECT_EQ(Json(d["result"]), "[]");
}

// keys.ini is only on disk while game.ini is open as well. The declaration lies in the file that
// is not open, so the answer must hold edits for both, grouped by URI.
TEST(EditingHandlers, RenameReachesFilesThatAreNotOpen) {
    Harness h;
    h.Write("keys.ini", "!Window(s title)\n");
    h.Write("game.ini", "!include(\"keys.ini\")\nWindow(\"a\")\n");
    h.Initialize();
    h.Open("game.ini", "!include(\"keys.ini\")\nWindow(\"a\")\n");
    rapidjson::Document d = h.At("textDocument/prepareRename", "game.ini", 1, 2);
    EXPECT_EQ(Json(d["result"]),
              R"({"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":6}},)"
              R"("placeholder":"Window"})");
    d = h.Request("textDocument/rename",
                  Doc(h, "game.ini") + R"(,"position":)" + Pos(1, 2) + R"(,"newName":"Frame"})");
    const rapidjson::Value& changes = d["result"]["changes"];
    ASSERT_TRUE(changes.IsObject()) << Json(d);
    EXPECT_EQ(Json(changes[h.Uri("keys.ini").c_str()]),
              R"([{"range":{"start":{"line":0,"character":1},"end":{"line":0,"character":7}},)"
              R"("newText":"Frame"}])");
    EXPECT_EQ(changes[h.Uri("game.ini").c_str()].Size(), 1u);
    // A refusal is an error answer with its reason.
    d = h.Request("textDocument/rename",
                  Doc(h, "game.ini") + R"(,"position":)" + Pos(1, 2) + R"(,"newName":"no way"})");
    // -32803 is the protocol's RequestFailed: the request was well formed but could not be carried
    // out, unlike the -32602 expected for malformed parameters.
    EXPECT_EQ(d["error"]["code"].GetInt(), -32803);
    EXPECT_NE(std::string(d["error"]["message"].GetString()).find("`no way` is no name"),
              std::string::npos);
    d = h.At("textDocument/prepareRename", "game.ini", 1, 7);  // inside the string
    EXPECT_EQ(std::string(d["error"]["message"].GetString()), "no keyword or constant stands here");
}

TEST(EditingHandlers, ReferencesHighlightsAndTheRest) {
    Harness h;
    h.Write("keys.ini", "!Window(s title)\n$w(s, \"x\")\n");
    h.Initialize();
    h.Open("game.ini",
           "!include(\"keys.ini\")\n"
           "Window(w) {\n"
           "    // one\n"
           "    // two\n"
           "}\n"
           "window(\"b\")\n");
    rapidjson::Document d =
        h.Request("textDocument/references", Doc(h, "game.ini") + R"(,"position":)" + Pos(5, 1) +
                                                 R"(,"context":{"includeDeclaration":true}})");
    ASSERT_TRUE(d["result"].IsArray());
    EXPECT_EQ(d["result"].Size(), 3u);
    EXPECT_EQ(d["result"][0]["uri"].GetString(), h.Uri("keys.ini"));
    d = h.Request("textDocument/references", Doc(h, "game.ini") + R"(,"position":)" + Pos(5, 1) +
                                                 R"(,"context":{"includeDeclaration":false}})");
    EXPECT_EQ(d["result"].Size(), 2u);
    // Column 8 is just behind the w. Its definition is in keys.ini, so this document has only the
    // one use to highlight, and kind 2 marks it as a read.
    d = h.At("textDocument/documentHighlight", "game.ini", 1, 8);
    EXPECT_EQ(Json(d["result"]),
              R"([{"range":{"start":{"line":1,"character":7},"end":{"line":1,"character":8}},)"
              R"("kind":2}])");

    d = h.Request("textDocument/semanticTokens/range",
                  Doc(h, "game.ini") + R"(,"range":)" + Range(1, 0, 2, 0) + "}");
    // Window (a keyword), w (a constant): the second relative to the first.
    EXPECT_EQ(Json(d["result"]), R"({"data":[1,0,6,0,0,0,7,1,3,2]})");
    d = h.Request("textDocument/semanticTokens/full", Doc(h, "game.ini") + "}");
    EXPECT_EQ(d["result"]["data"].Size() % 5, 0u);
    EXPECT_GT(d["result"]["data"].Size(), 10u);

    d = h.Request("textDocument/foldingRange", Doc(h, "game.ini") + "}");
    EXPECT_EQ(Json(d["result"]),
              R"([{"startLine":1,"endLine":3},{"startLine":2,"endLine":3,"kind":"comment"}])");
    d = h.Request("textDocument/documentLink", Doc(h, "game.ini") + "}");
    EXPECT_EQ(Json(d["result"]),
              R"([{"range":{"start":{"line":0,"character":9},"end":{"line":0,"character":19}},)"
              R"("target":)" +
                  Quote(h.Uri("keys.ini")) + "}]");
    d = h.Request("textDocument/inlayHint",
                  Doc(h, "game.ini") + R"(,"range":)" + Range(0, 0, 9, 0) + "}");
    EXPECT_EQ(
        Json(d["result"]),
        R"([{"position":{"line":1,"character":7},"label":"title:","kind":2,"paddingRight":true},)"
        R"({"position":{"line":5,"character":7},"label":"title:","kind":2,"paddingRight":true}])");
    d = h.Request("workspace/symbol", R"({"query":"w"})");
    ASSERT_TRUE(d["result"].IsArray());
    ASSERT_EQ(d["result"].Size(), 2u);
    // Symbol kind 12 is a function and 14 a constant, so the keyword and the constant w are told
    // apart.
    EXPECT_EQ(std::string(d["result"][0]["name"].GetString()), "Window");
    EXPECT_EQ(d["result"][0]["kind"].GetInt(), 12);
    EXPECT_EQ(d["result"][1]["kind"].GetInt(), 14);
    d = h.Request("workspace/symbol", "{}");
    EXPECT_EQ(d["error"]["code"].GetInt(), -32602);
}

TEST(EditingHandlers, QuickFixesAsCodeActions) {
    Harness h;
    h.Initialize();
    h.Open("game.ini", "!Window(s)\nWindw(\"a\")\n");
    // Doc leaves the object open and so does this string; each request below closes it after
    // adding its own context.
    const std::string params = Doc(h, "game.ini") + R"(,"range":)" + Range(1, 0, 1, 0);
    rapidjson::Document d =
        h.Request("textDocument/codeAction", params + R"(,"context":{"diagnostics":[]}})");
    ASSERT_TRUE(d["result"].IsArray());
    // Window is the only declared name near Windw, so it is the preferred fix. The second action
    // offers a declaration instead, with s taken from the string value.
    ASSERT_EQ(d["result"].Size(), 2u);
    EXPECT_EQ(Json(d["result"][0]),
              R"({"title":"Change to `Window`","kind":"quickfix","isPreferred":true,"edit":)"
              R"({"changes":{)" +
                  Quote(h.Uri("game.ini")) +
                  R"(:[{"range":{"start":{"line":1,"character":0},"end":{"line":1,)"
                  R"("character":5}},"newText":"Window"}]}}})");
    EXPECT_EQ(std::string(d["result"][1]["title"].GetString()), "Declare `!Windw(s)`");
    // Only other kinds asked for: none of these.
    d = h.Request("textDocument/codeAction",
                  params + R"(,"context":{"diagnostics":[],"only":["refactor"]}})");
    EXPECT_EQ(Json(d["result"]), "[]");
}

TEST(EditingHandlers, MalformedParamsAreRefusedAndPositionsClamped) {
    Harness h;
    h.Initialize();
    h.Open("game.ini", "!a(i)\na(1)\n");
    const std::string doc = Doc(h, "game.ini");
    // Each entry lacks a required member or gives one a wrong type or a negative line. All must be
    // answered with -32602, invalid parameters.
    const struct {
        const char* method;
        std::string params;
    } bad[] = {
        {"textDocument/formatting", "{}"},
        {"textDocument/rangeFormatting", doc + "}"},
        {"textDocument/rename", doc + R"(,"position":)" + Pos(1, 0) + "}"},
        {"textDocument/prepareRename", doc + R"(,"position":{"line":-1}})"},
        {"textDocument/references", R"({"position":)" + Pos(1, 0) + "}"},
        {"textDocument/semanticTokens/range", doc + R"(,"range":7})"},
        {"textDocument/inlayHint", doc + "}"},
        {"textDocument/codeAction", doc + "}"},
        {"textDocument/foldingRange", R"({"textDocument":3})"},
        {"workspace/symbol", R"({"query":5})"},
    };
    for (const auto& b : bad) {
        const rapidjson::Document d = h.Request(b.method, b.params);
        // The member has to exist before it is indexed on the next line, so this check ends the
        // test instead of running on.
        ASSERT_TRUE(d.HasMember("error")) << b.method;
        EXPECT_EQ(d["error"]["code"].GetInt(), -32602) << b.method;
    }
    // Far past the text: clamped, nothing there.
    rapidjson::Document d = h.At("textDocument/documentHighlight", "game.ini", 900, 900);
    EXPECT_EQ(Json(d["result"]), "[]");
    d = h.Request("textDocument/semanticTokens/range",
                  doc + R"(,"range":)" + Range(900, 0, 0, 0) + "}");
    EXPECT_EQ(Json(d["result"]), R"({"data":[0,1,1,0,1,0,2,1,1,0,1,0,1,0,0,0,2,1,5,0]})");
}

}  // namespace
}  // namespace lsp_test
