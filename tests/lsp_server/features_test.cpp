// The features over analyses played by hand (tests/syntax/fake_parse.h):
// what is known where across includes and blocks, hover, definition,
// completion by place, signature help, the outline and a document's share of
// the reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "lsp/features/completion.h"
#include "lsp/features/document_diagnostics.h"
#include "lsp/features/navigation.h"
#include "lsp/features/outline.h"
#include "tests/syntax/fake_parse.h"

namespace {

using syntax_test::FakeParse;

// The order of `keys` must be the order of the `parse.File` calls, since the tests use one index
// for both: file 0 is the first key and also the root. The closure takes every key.
ScriptAnalysis Finish(FakeParse& parse, std::vector<std::string> keys) {
    ScriptAnalysis a;
    a.result = parse.Finish();
    a.file_keys = std::move(keys);
    a.root = a.file_keys.empty() ? "" : a.file_keys[0];
    for (const std::string& k : a.file_keys) a.closure.insert(k);
    return a;
}

// game.ini declares in a block and at the top, includes keys.ini (which
// declares Window) and then calls it.
ScriptAnalysis GameTree() {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& keys = parse.File("keys.ini", &top);
    parse.Enter(top,
                "«d!group(«t^ss»)»\n"                 // 0
                "«i!include(«l^s\"keys.ini\"»¦)»\n"   // 1
                "«k$wide(i, «l1280»)»\n"              // 2
                "«cgroup(«l^s\"a\"») «b{\n"           // 3
                "  «d!Tag(«t^ss»)»\n"                 // 4
                "  «cTag(«l^s\"in\"»)»\n"             // 5
                "  «cWindow(«l^s\"t\"», «rwide»)»\n"  // 6
                "}»»\n"                               // 7
                "Tag(\"out\")\n");                    // 8
    parse.Enter(keys, "«d!Window(«t^ss title», «ti width»)»\n");
    // The files are left in nested order, the included one before the one that includes it.
    parse.Leave(keys);
    parse.Report(top, 118, "unknown keyword tag");
    parse.Leave(top);
    return Finish(parse, {"game.ini", "keys.ini"});
}

// Knowledge depends on the moment of the parse. `TimeAt` turns a file index and an offset into
// such a moment, and `Declaration` answers for it, so one name can be known on one line and
// unknown on another.
TEST(Features, KnowsWhatTheParseKnowsWhere) {
    const ScriptAnalysis a = GameTree();
    const ScriptModel model(a);
    const auto& tree = a.result.files[0].tree;
    auto known = [&](const char* name, uint32_t line, uint32_t column) {
        return model.Declaration(name, model.TimeAt(0, tree.OffsetOf({line, column}))) != nullptr;
    };
    EXPECT_TRUE(known("tag", 5, 3));     // inside its block
    EXPECT_FALSE(known("tag", 8, 1));    // after it
    EXPECT_FALSE(known("tag", 4, 3));    // before its end
    EXPECT_TRUE(known("WINDOW", 6, 3));  // from the include, without case
    EXPECT_FALSE(known("window", 0, 1));
    const ModelName* w = model.Declaration("window", model.TimeAt(0, tree.OffsetOf({6, 3})));
    ASSERT_NE(w, nullptr);
    // Index 1 is keys.ini, the second key. The name keeps the spelling of its declaration although
    // it was looked up in lower case.
    EXPECT_EQ(w->file, 1u);
    EXPECT_EQ(w->name, "Window");
}

TEST(Features, HoverAndDefinitionAcrossTheInclude) {
    const ScriptAnalysis a = GameTree();
    const ScriptModel model(a);
    const Settings ws;
    const auto hover = HoverAt(model, 0, {6, 3}, ws);
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->markdown,
              "```cbl\n!Window(s title, i width)\n```\n\nDeclared in `keys.ini`, line 1");
    // Ranges leave out their end: the word fills columns 2 to 7, so the range ends at 8.
    EXPECT_EQ(hover->range, (CBLPARSE_TEXT_RANGE{{6, 2}, {6, 8}}));
    // Column 18 is just behind the last letter of `wide`, and a cursor touching the end of a word
    // still counts as on it.
    const auto constant = HoverAt(model, 0, {6, 18}, ws);
    ASSERT_TRUE(constant);
    EXPECT_NE(constant->markdown.find("$wide(i, 1280)"), std::string::npos);
    // A closing brace has nothing to show, so the answer is empty.
    EXPECT_FALSE(HoverAt(model, 0, {7, 0}, ws));
    const auto def = DefinitionAt(model, 0, {6, 4});
    ASSERT_TRUE(def);
    EXPECT_EQ(def->key, "keys.ini");
    // The range starts at column 1 because the `!` is not part of the name: `Window` fills columns
    // 1 to 6 of the declaration.
    EXPECT_EQ(def->range, (CBLPARSE_TEXT_RANGE{{0, 1}, {0, 7}}));
    // Column 12 lies inside the quoted file name, which starts at column 9, so the definition is
    // the included file itself.
    const auto file = DefinitionAt(model, 0, {1, 12});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->key, "keys.ini");
}

TEST(Features, SignatureHelpNamesTheValueTheCursorIsIn) {
    const ScriptAnalysis a = GameTree();
    const ScriptModel model(a);
    // Column 16 is inside `wide`, behind the one comma of the call, so the active value is the
    // second, index 1.
    const auto s = SignatureAt(model, 0, {6, 16});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->label, "Window(s title, i width)");
    EXPECT_EQ(s->active, 1u);
    // The pairs are offsets into the label, with the end left out. `Window(` is 7 long and `s
    // title` 7 more, giving 7 to 14; after the comma and the blank `i width` takes 16 to 23.
    EXPECT_EQ(s->parameters, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 14}, {16, 23}}));
}

// Sorting makes the comparisons independent of the order in which completion offers its items.
std::vector<std::string> Labels(const std::vector<FeatureCompletion>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.label);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Features, CompletesByPlace) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    parse.Enter(top,
                "«d!Window(«t^ss title», «ti width»)»\n"  // 0
                "«k$wide(i, «l1280»)»\n"                  // 1
                "«k$name(s, «l^s\"x\"»)»\n"               // 2
                "«cWindow(«l^s\"t\"», )»\n"               // 3 (a blank after the comma)
                "win\n"                                   // 4
                "$limit(\n"                               // 5
                "!include_if_int(%\n"                     // 6
                "!\n");                                   // 7
    parse.Leave(top);
    const ScriptAnalysis a = Finish(parse, {"game.ini"});
    const ScriptModel model(a);
    Settings ws;
    // One variable of each number type, so a place that wants an int must offer `quality` and
    // leave out `gain`.
    ws.variables.push_back({"quality", INT, 2, {}, "", "2"});
    ws.variables.push_back({"gain", FLOAT, 0, {0.5f}, "", "0.5"});
    const std::vector<std::string> keys;
    // Column 12 is between the blank and the closing parenthesis. The second value of `Window` is
    // an int, so the int constant and the int variable fit, while the string constant `$name` and
    // the float variable do not.
    EXPECT_EQ(Labels(CompletionAt(model, 0, {3, 12}, ws, keys)),
              (std::vector<std::string>{"%quality", "wide"}));
    const auto typed = CompletionAt(model, 0, {4, 3}, ws, keys);
    EXPECT_EQ(Labels(typed), (std::vector<std::string>{"Window"}));
    ASSERT_EQ(typed.size(), 1u);
    // The filter is in lower case while the label keeps the declared spelling, so the typed `win`
    // matches it.
    EXPECT_EQ(typed[0].filter, "window");
    EXPECT_EQ(Labels(CompletionAt(model, 0, {5, 7}, ws, keys)),
              (std::vector<std::string>{"f", "i", "n", "s", "v3", "v4"}));
    // The `%` is already typed at column 16, so the label comes without it, unlike the `%quality`
    // offered at an empty value.
    EXPECT_EQ(Labels(CompletionAt(model, 0, {6, 17}, ws, keys)),
              (std::vector<std::string>{"quality"}));
    EXPECT_EQ(Labels(CompletionAt(model, 0, {7, 1}, ws, keys)),
              (std::vector<std::string>{"include", "include_if_float", "include_if_int"}));
}

TEST(Features, TheOutlineFollowsBlocksAndHoldsDeclarationsAndConstants) {
    const ScriptAnalysis a = GameTree();
    const std::vector<FeatureSymbol> symbols = OutlineOf(a.result.files[0].tree);
    std::vector<std::string> names;
    for (const auto& s : symbols) names.push_back(s.name);
    // The include is not a symbol of the outline, and `Tag` and `Window` are missing at this level
    // because they belong to the block of `group`.
    EXPECT_EQ(names, (std::vector<std::string>{"!group", "$wide", "group"}));
    const FeatureSymbol& group = symbols[2];
    ASSERT_EQ(group.children.size(), 3u);
    EXPECT_EQ(group.children[0].name, "!Tag");
    EXPECT_EQ(group.children[1].name, "Tag");
    EXPECT_EQ(group.children[2].name, "Window");
    // The detail of a call is its values as they are written in the text, so the constant appears
    // by name and not as 1280.
    EXPECT_EQ(group.children[2].detail, "\"t\", wide");
    EXPECT_EQ(group.range, (CBLPARSE_TEXT_RANGE{{3, 0}, {7, 1}}));
    EXPECT_EQ(group.selection, (CBLPARSE_TEXT_RANGE{{3, 0}, {3, 5}}));
}

TEST(Features, ADocumentsReportsWithTheIncludeChain) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& part = parse.File("ui/part.ini", &top);
    parse.Enter(top, "«i!include(«l^s\"ui/part.ini\"»¦)»\nz(\n");
    parse.Enter(part, "«cwindow(«l1» «l2»)»\n");
    parse.Report(part, 10, "comma expected");
    parse.Leave(part);
    parse.Report(top, 25, "unknown keyword z");
    parse.Leave(top);
    ScriptAnalysis a = Finish(parse, {"game.ini", "ui/part.ini"});
    // Asked for the file that holds the error, the report keeps its plain message.
    const auto own = DiagnosticsOf(a, "ui/part.ini");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].message, "comma expected");
    const auto entry = DiagnosticsOf(a, "game.ini");
    ASSERT_EQ(entry.size(), 2u);
    // Asked for the including file, the same error moves to the include and names its true place,
    // counting lines from 1. The related entry carries the plain message and the key of the file.
    EXPECT_EQ(entry[0].message, "comma expected (in ui/part.ini, line 1)");
    // `!include(` takes 9 columns and the name with its quotes 13, so the range is 9 to 22.
    EXPECT_EQ(entry[0].range, (CBLPARSE_TEXT_RANGE{{0, 9}, {0, 22}}));
    ASSERT_EQ(entry[0].related.size(), 1u);
    EXPECT_EQ(entry[0].related[0].first.key, "ui/part.ini");
    EXPECT_EQ(entry[0].related[0].second, "comma expected");
    EXPECT_EQ(entry[1].message, "unknown keyword z");
}

}  // namespace
