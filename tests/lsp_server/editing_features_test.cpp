// The editing features over real analyses of small game trees on disk:
// formatting whole and by range, references and rename across the files the
// entries reach, semantic tokens, folds, include links, inlay hints and the
// workspace's symbols, quick fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "cblparse/format.h"
#include "lsp/features/code_actions.h"
#include "lsp/features/document_ranges.h"
#include "lsp/features/formatting.h"
#include "lsp/features/references.h"
#include "lsp/features/semantic_tokens.h"
#include "language/language_limits.h"
#include "lsp/features/workspace_symbols.h"
#include "tests/common/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;

// A root folder of scripts and the workspace's analyses of its entries.
class Scripts {
public:
    // Writes each file into dir_, points the workspace at that folder and builds one model for
    // each analysis the refresh yields. A write that returns an empty result fails the test
    // without stopping it. The models sit behind unique_ptr, so the plain pointers in all_ stay
    // valid while models_ grows, and both vectors keep the order of the analyses.
    explicit Scripts(const std::map<std::string, std::string>& files,
                     std::vector<std::string> entries = {"game.ini"}) {
        for (const auto& [name, text] : files) EXPECT_FALSE(dir_.write(name, text).empty());
        Settings settings;
        settings.root = dir_.path();
        settings.entries = std::move(entries);
        settings.entries_given = true;
        ws_.SetSettings(settings);
        ws_.Refresh({}, true);
        for (const ScriptAnalysis* a : ws_.Analyses()) {
            models_.push_back(std::make_unique<ScriptModel>(*a));
            all_.push_back(models_.back().get());
        }
    }

    const std::vector<const ScriptModel*>& models() const { return all_; }
    // The first analysis that read `key`, and its entry there.
    const ScriptModel& Model(const std::string& key, uint32_t* file) const {
        // The index put in `file` is the key's place in file_keys, and Tree uses the same number
        // to index result.files. A file read by several entries, as keys.ini is in kTree, resolves
        // to the first analysis that lists it.
        for (const ScriptModel* m : all_) {
            const auto& keys = m->analysis().file_keys;
            const auto it = std::find(keys.begin(), keys.end(), key);
            if (it != keys.end()) {
                *file = uint32_t(it - keys.begin());
                return *m;
            }
        }
        // ADD_FAILURE marks the test as failed but lets it run on, so some reference still has to
        // be returned. With no analyses at all, at(0) throws, where all_[0] would be undefined
        // behaviour.
        ADD_FAILURE() << key << " was not read";
        *file = 0;
        return *all_.at(0);
    }
    // The tree is reached through a model this object keeps, so the reference must not be used
    // after the Scripts object is gone.
    const CBLPARSE_SYNTAX_TREE& Tree(const std::string& key) const {
        uint32_t file = 0;
        return Model(key, &file).analysis().result.files[file].tree;
    }

private:
    // Members are destroyed in reverse order: the pointers and models go first, then the workspace
    // whose analyses the models were built from, and the folder last. Keep dir_ and ws_ above the
    // models.
    test_files::TempDir dir_{"lsp_editing"};
    Workspace ws_;
    std::vector<std::unique_ptr<ScriptModel>> models_;
    std::vector<const ScriptModel*> all_;
};

// The byte offset of a position in an ASCII text.
std::size_t OffsetIn(const std::string& text, CBLPARSE_TEXT_POSITION p) {
    // Each round jumps just past the next newline. In "!a(i)\na(1)\n" the position {1, 2} finds
    // the newline at 5, moves to 6 and ends at 8. The text must have at least p.line newlines,
    // since npos + 1 wraps round to 0. The column is added as bytes, hence ASCII only.
    std::size_t at = 0;
    for (uint32_t line = 0; line < p.line; ++line) at = text.find('\n', at) + 1;
    return at + p.column;
}

// `text` with edits applied (ASCII), the last first.
std::string Applied(std::string text, std::vector<FeatureEdit> edits) {
    // Working from the end of the text backwards keeps the positions of the edits still to come
    // valid, because a replacement only shifts what follows it. The edits must not overlap, and
    // two with the same beginning would be applied in an unspecified order.
    std::sort(edits.begin(), edits.end(), [](const FeatureEdit& a, const FeatureEdit& b) {
        return a.range.begin.line != b.range.begin.line
                   ? a.range.begin.line > b.range.begin.line
                   : a.range.begin.column > b.range.begin.column;
    });
    for (const FeatureEdit& e : edits) {
        const std::size_t begin = OffsetIn(text, e.range.begin), end = OffsetIn(text, e.range.end);
        text.replace(begin, end - begin, e.text);
    }
    return text;
}

// Three outcomes are told apart: a refusal with a reason and no edits, a text already in shape
// with no edits, and one edit that replaces the text from its very start.
TEST(Formatting, TheWholeDocumentAsTheFormatterLaysItOut) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string laid;  // empty: no edit
    };
    // In the messy case the three blank lines between a(2) and a(3) shrink to one, the block is
    // indented by four spaces and a final newline is added. The non-ASCII case has spaces to
    // remove around a string whose multi-byte characters must come through unchanged.
    const Case cases[] = {
        {"messy", "!a(i)   a( 1 ){a(2)\n\n\n\na(3)}", true,
         "!a(i)\na(1) {\n    a(2)\n\n    a(3)\n}\n"},
        {"laid out already", "!a(i)\na(1)\n", true, ""},
        {"non-ASCII kept", "!s(s) s(  \"caf\xC3\xA9 \xF0\x9F\x8E\xB2\"  )", true,
         "!s(s)\ns(\"caf\xC3\xA9 \xF0\x9F\x8E\xB2\")\n"},
        {"unclosed string", "!s(s)\ns(\"open\n", false, ""},
        {"unmatched bracket", "!a(i)\na(1))\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scripts s(Files{{"game.ini", c.text}});
        const FeatureFormatting f = FormatDocument(s.Tree("game.ini"));
        EXPECT_EQ(f.ok, c.ok) << f.why;
        if (!c.ok) {
            EXPECT_FALSE(f.why.empty());
            EXPECT_TRUE(f.edits.empty());
            continue;
        }
        // A text that is laid out already must give no edit at all, rather than one that puts the
        // same text back.
        if (c.laid.empty()) {
            EXPECT_TRUE(f.edits.empty());
            continue;
        }
        ASSERT_EQ(f.edits.size(), 1u);
        EXPECT_EQ(f.edits[0].range.begin, (CBLPARSE_TEXT_POSITION{0, 0}));
        EXPECT_EQ(f.edits[0].text, c.laid);
    }
}

// Ranges are half-open and count lines and columns from 0, as the numbers beside the text do. Each
// result is the entire text after the edits, so a change outside the touched statements would show
// up as well.
TEST(Formatting, ARangeLaysOutTheStatementsItTouches) {
    const std::string text =
        "!a(i)  !b(i)\n"            // 0
        "a(  1 )\n"                 // 1
        "b(2) {  a(3)\n"            // 2
        "        b( 4 )    a(5)\n"  // 3
        "  }\n"                     // 4
        "\n"                        // 5
        "a( 6)   // note   \n";     // 6
    struct Case {
        const char* name;
        CBLPARSE_TEXT_RANGE range;
        std::string result;
    };
    const Case cases[] = {
        {"one top statement",
         {{1, 2}, {1, 3}},
         "!a(i)  !b(i)\na(1)\nb(2) {  a(3)\n        b( 4 )    a(5)\n  }\n\na( 6)   // note   \n"},
        {"inside a block: only the statements touched",
         {{3, 10}, {3, 12}},
         "!a(i)  !b(i)\na(  1 )\nb(2) {  a(3)\n    b(4)    a(5)\n  }\n\na( 6)   // note   \n"},
        {"the block's brackets: the whole call",
         {{2, 5}, {4, 3}},
         "!a(i)  !b(i)\na(  1 )\nb(2) {\n    a(3)\n    b(4)\n    a(5)\n}\n\na( 6)   // note   \n"},
        {"two declarations on a line",
         {{0, 0}, {0, 12}},
         "!a(i)\n!b(i)\na(  1 )\nb(2) {  a(3)\n        b( 4 )    a(5)\n  }\n\na( 6)   // note   "
         "\n"},
        {"a statement that shares a line takes its own",
         {{3, 18}, {3, 19}},
         "!a(i)  !b(i)\na(  1 )\nb(2) {  a(3)\n        b( 4 )\n    a(5)\n  }\n\na( 6)   // note   "
         "\n"},
        {"an empty line touches nothing", {{5, 0}, {5, 0}}, text},
    };
    // One tree serves all the cases: the edits are applied to a copy of the text, so every range
    // is formatted from the same starting point.
    const Scripts s(Files{{"game.ini", text}});
    const CBLPARSE_SYNTAX_TREE& tree = s.Tree("game.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeatureFormatting f = FormatRange(tree, c.range);
        ASSERT_TRUE(f.ok) << f.why;
        EXPECT_EQ(Applied(text, f.edits), c.result);
    }
    // Every statement at once: the whole layout but for what stands outside them.
    const FeatureFormatting all = FormatRange(tree, {{0, 0}, {7, 0}});
    // The text has seven lines, so {7, 0} is the position just after its last newline. The last
    // statement tightens to a(6), but the comment behind it keeps the spaces on both of its sides.
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(Applied(text, all.edits),
              "!a(i)\n!b(i)\na(1)\nb(2) {\n    a(3)\n    b(4)\n    a(5)\n}\n\na(6)   // note   \n");
}

TEST(Formatting, ARangeKeepsTheTextsLineBreaks) {
    const std::string text = "!a(i)\r\na(1)   a( 2 )\r\n";
    const Scripts s(Files{{"game.ini", text}});
    const FeatureFormatting f = FormatRange(s.Tree("game.ini"), {{1, 9}, {1, 10}});
    ASSERT_TRUE(f.ok) << f.why;
    EXPECT_EQ(Applied(text, f.edits), "!a(i)\r\na(1)\r\na(2)\r\n");
}

// The range covers only a(1), which is well formed; the unmatched bracket is on the line after it.
// An error anywhere in the text is enough to refuse the range.
TEST(Formatting, ARangeOfATextTheFormatterRefusesGetsNoEdit) {
    const Scripts s(Files{{"game.ini", "!a(i)\na(1)\na((2)\n"}});
    const FeatureFormatting f = FormatRange(s.Tree("game.ini"), {{1, 0}, {1, 4}});
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.why.empty());
    EXPECT_TRUE(f.edits.empty());
}

// Two entries share keys.ini, which declares Window and defines wide; a block
// of game.ini declares its own window.
const Files kTree = {
    {"keys.ini",
     "!Window(s title, i width)\n"  // 0
     "$wide(i, 1280)\n"},           // 1
    {"game.ini",
     "!include(\"keys.ini\")\n"   // 0
     "Window(\"a\", wide)\n"      // 1
     "!group()\n"                 // 2
     "group() {\n"                // 3
     "    window(\"b\", WIDE)\n"  // 4
     "    !window(s)\n"           // 5
     "    window(\"inner\")\n"    // 6
     "}\n"                        // 7
     "WINDOW(\"c\", 2)\n"         // 8
     "$tall(i, wide)\n"},         // 9
    {"tools.ini",
     "!include(\"keys.ini\")\n"  // 0
     "!Paint()\n"                // 1
     "window(\"t\", wide)\n"},   // 2
};

// Renders a reference as, for example, "def keys.ini:0:1-7": the definition mark, key, line, then
// first column and end column. The end line is left out, as a name does not run over a line break.
std::vector<std::string> Places(const std::vector<FeatureReference>& refs) {
    std::vector<std::string> out;
    for (const FeatureReference& r : refs) {
        out.push_back(std::string(r.definition ? "def " : "") + r.place.key + ":" +
                      std::to_string(r.place.range.begin.line) + ":" +
                      std::to_string(r.place.range.begin.column) + "-" +
                      std::to_string(r.place.range.end.column));
    }
    return out;
}

// The target is looked up in a single model, but the references are gathered from all of them. A
// search begun in tools.ini must therefore list the uses in game.ini too, and the definition in
// keys.ini must come once although both entries read that file.
TEST(References, EveryPlaceThatNamesTheDefinitionInEveryEntry) {
    const Scripts s(kTree, {"game.ini", "tools.ini"});
    struct Case {
        const char* name;
        std::string key;
        CBLPARSE_TEXT_POSITION at;
        std::vector<std::string> places;
    };
    const std::vector<std::string> window = {"def keys.ini:0:1-7", "game.ini:1:0-6",
                                             "game.ini:4:4-10", "game.ini:8:0-6",
                                             "tools.ini:2:0-6"};
    const std::vector<std::string> wide = {"def keys.ini:1:1-5", "game.ini:1:12-16",
                                           "game.ini:4:16-20", "game.ini:9:9-13",
                                           "tools.ini:2:12-16"};
    const Case cases[] = {
        {"from the declaration", "keys.ini", {0, 3}, window},
        {"from a call, just after its name", "game.ini", {8, 6}, window},
        {"from another entry", "tools.ini", {2, 2}, window},
        {"the inner declaration", "game.ini", {6, 6}, {"def game.ini:5:5-11", "game.ini:6:4-10"}},
        {"a constant, from a use", "game.ini", {4, 17}, wide},
        {"a constant, from its definition", "keys.ini", {1, 2}, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t file = 0;
        const ScriptModel& model = s.Model(c.key, &file);
        std::string why;
        const auto target = NameTargetAt(model, file, c.at, &why);
        ASSERT_TRUE(target) << why;
        EXPECT_EQ(Places(ReferencesOf(s.models(), *target)), c.places);
    }
}

// Two kinds of miss have different reasons: a position with no name on it, and a call whose name
// has no declaration. The second reason quotes the name as it is written in the script.
TEST(References, PlacesThatNameNothingKnown) {
    const Scripts s(kTree, {"game.ini", "tools.ini"});
    uint32_t file = 0;
    const ScriptModel& model = s.Model("game.ini", &file);
    std::string why;
    EXPECT_FALSE(NameTargetAt(model, file, {7, 0}, &why));  // a bracket
    EXPECT_EQ(why, "no keyword or constant stands here");
    EXPECT_FALSE(NameTargetAt(model, file, {1, 8}, &why));  // inside a string
    const Scripts unknown(Files{{"game.ini", "paint()\n"}});
    const ScriptModel& m2 = unknown.Model("game.ini", &file);
    EXPECT_FALSE(NameTargetAt(m2, file, {0, 1}, &why));
    EXPECT_EQ(why, "`paint`: no declaration of this name is known here");
}

// Every case starts from a valid target, so a refusal can only come from the new name. The checks
// cover the form of the name, the directives' words, and clashes within the target's scope in any
// of the entries.
TEST(Rename, ChangesTheDefinitionAndEveryPlaceOrRefusesWithAReason) {
    const Scripts s(kTree, {"game.ini", "tools.ini"});
    struct Case {
        const char* name;
        std::string key;
        CBLPARSE_TEXT_POSITION at;
        std::string to;
        std::string refused;  // a part of the reason; empty: renamed
        // Window and wide each have one definition and four uses in kTree, which makes five edits.
        // The inner window has one declaration and one call, so its case says 2.
        std::size_t edits = 5;
    };
    // A change of case alone must not be taken for a clash of the name with itself. TALL is
    // refused for wide although $tall stands in another file, because the included keys.ini shares
    // the top scope of game.ini. The clash with Paint exists only in tools.ini, so it is found
    // only if the entries beyond the one the target came from are checked. Reasons count lines
    // from 1.
    const Case cases[] = {
        {"a keyword", "game.ini", {1, 1}, "Frame", ""},
        {"only its case", "game.ini", {1, 1}, "WINdow", ""},
        {"a constant", "game.ini", {1, 13}, "broad", ""},
        {"not a word", "game.ini", {1, 1}, "two words", "is no name a keyword can take"},
        {"digits alone", "game.ini", {1, 1}, "123", "is no name"},
        {"empty", "game.ini", {1, 1}, "", "is no name"},
        {"too long", "game.ini", {1, 1}, std::string(kMaxWordLength + 1, 'x'), "is no name"},
        {"a directive's word", "game.ini", {1, 1}, "Include_If_Int", "a directive's word"},
        {"declared in that scope", "game.ini", {1, 1}, "group", "already declared in that scope"},
        {"a constant defined already", "keys.ini", {1, 2}, "TALL", "already defined in that scope"},
        {"an inner declaration may take an outer name", "game.ini", {5, 6}, "group", "", 2},
        {"declared in that scope in another entry",
         "game.ini",
         {1, 1},
         "paint",
         "`paint` is already declared in that scope (tools.ini, line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t file = 0;
        const ScriptModel& model = s.Model(c.key, &file);
        std::string why;
        const auto target = NameTargetAt(model, file, c.at, &why);
        ASSERT_TRUE(target) << why;
        std::vector<FeatureEdit> edits;
        const bool ok = RenameEdits(s.models(), *target, c.to, &edits, &why);
        if (!c.refused.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
            continue;
        }
        ASSERT_TRUE(ok) << why;
        EXPECT_EQ(edits.size(), c.edits);
        // Each place takes the new name exactly as given, whatever case the old one was written in
        // there.
        for (const FeatureEdit& e : edits) EXPECT_EQ(e.text, c.to);
    }
}

// A new name may be free in its own scope and still change what some call means. The reasons are
// compared in full here, since they must point to both the place and the declaration involved.
TEST(Rename, APlaceThatWouldNameSomethingElseIsARefusal) {
    const std::string text =
        "!a(i)\n"
        "!b()\n"
        "b() {\n"
        "    !c(i)\n"
        "    a(2)\n"
        "}\n"
        "d(3)\n";
    const Scripts s(Files{{"game.ini", text}});
    uint32_t file = 0;
    const ScriptModel& model = s.Model("game.ini", &file);
    struct Case {
        const char* name;
        CBLPARSE_TEXT_POSITION at;
        std::string to;
        std::string outcome;  // the reason, or the renamed text
    };
    const Case cases[] = {
        {"a call would name an inner declaration",
         {0, 1},
         "C",
         "cannot rename to `C`: the keyword at game.ini, line 5 would name the `c` of game.ini, "
         "line 4"},
        {"an inner declaration would take a call",
         {3, 6},
         "A",
         "cannot rename to `A`: the `a` at game.ini, line 5 would name this keyword"},
        {"an undeclared call would be taken",
         {0, 1},
         "d",
         "cannot rename to `d`: the `d` at game.ini, line 7 would name this keyword"},
        {"a free name", {4, 5}, "e", "!e(i)\n!b()\nb() {\n    !c(i)\n    e(2)\n}\nd(3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto target = NameTargetAt(model, file, c.at, &why);
        ASSERT_TRUE(target) << why;
        std::vector<FeatureEdit> edits;
        // Both results are compared with the same field, so a case that is refused when it should
        // succeed, or the reverse, fails on the text.
        if (RenameEdits(s.models(), *target, c.to, &edits, &why)) {
            EXPECT_EQ(Applied(text, edits), c.outcome);
        } else {
            EXPECT_EQ(why, c.outcome);
        }
    }
}

std::string TokenText(const std::string& text, const FeatureSemanticToken& t) {
    return text.substr(OffsetIn(text, {t.line, t.column}), t.length);
}

// Tokens carry one line, one column and a length, so a comment over two lines has to come back as
// two tokens. Brackets, commas and the == get none, and the % before level is a token of its own.
TEST(SemanticTokens, EachTokenByWhatItIs) {
    const std::string text =
        "/* two\n"
        "   lines */ !Light(v3 position, f)\n"
        "$up(v3, [0, 1, 0])\n"
        "!include_if_int(%level == 2, \"keys.ini\")\n"
        "Light(up, 2.5) // done\n";
    const Scripts s(Files{{"game.ini", text}, {"keys.ini", ""}});
    const auto tokens = SemanticTokensOf(s.Tree("game.ini"));
    std::vector<std::string> shown;
    for (const FeatureSemanticToken& t : tokens) {
        // The type is used as an index into kSemanticTokenTypes, so this also checks that the
        // enumeration and the table of names are in the same order.
        shown.push_back(TokenText(text, t) + " " + kSemanticTokenTypes[uint32_t(t.type)] +
                        (t.modifiers & kDeclared ? "+decl" : "") +
                        (t.modifiers & kReadonly ? "+ro" : ""));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"/* two comment",
                                               "   lines */ comment",
                                               "Light function+decl",
                                               "v3 type",
                                               "position parameter+decl",
                                               "f type",
                                               "up variable+decl+ro",
                                               "v3 type",
                                               "0 number",
                                               "1 number",
                                               "0 number",
                                               "!include_if_int macro",
                                               "% variable",
                                               "level variable",
                                               "2 number",
                                               "\"keys.ini\" string",
                                               "Light function",
                                               "up variable+ro",
                                               "2.5 number",
                                               "// done comment"}));
    // In order, none overlapping.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        EXPECT_TRUE(tokens[i].line > tokens[i - 1].line ||
                    tokens[i].column >= tokens[i - 1].column + tokens[i - 1].length);
    }
    // A range: the tokens that reach into it.
    const auto part = SemanticTokensOf(s.Tree("game.ini"), {{1, 5}, {1, 14}});
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(TokenText(text, part[0]), "   lines */");
    EXPECT_EQ(TokenText(text, part[1]), "Light");
}

TEST(Folding, BlocksAndCommentRuns) {
    const Scripts s(Files{{"game.ini",
                           "// a\n"            // 0
                           "// run\n"          // 1
                           "!a()\n"            // 2
                           "a() {\n"           // 3
                           "    a() {\n"       // 4
                           "    }\n"           // 5
                           "    a()\n"         // 6
                           "}\n"               // 7
                           "a() // alone\n"    // 8
                           "// one\n"          // 9
                           "/* x\n"            // 10
                           "*/ a() { }\n"}});  // 11
    std::vector<std::string> folds;
    for (const FeatureFold& f : FoldsOf(s.Tree("game.ini"))) {
        folds.push_back(std::to_string(f.start_line) + "-" + std::to_string(f.end_line) +
                        (f.comment ? " comment" : ""));
    }
    EXPECT_EQ(folds, (std::vector<std::string>{"0-1 comment", "3-6", "10-11 comment"}));
}

TEST(DocumentRanges, IncludeLinksAndParameterNames) {
    const Scripts s(Files{{"game.ini",
                           "!include(\"keys.ini\")\n"
                           "!include(\"gone.ini\")\n"
                           "!bare(i)\n"
                           "Window(\"t\", 640) bare(1)\n"},
                          {"keys.ini", "!Window(string title, i)\n"}});
    uint32_t file = 0;
    const ScriptModel& model = s.Model("game.ini", &file);
    const auto links = IncludeLinksOf(model, file);
    // gone.ini does not exist, so its include gets no link. The range of the other, columns 9 to
    // 19, takes in the quotes.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].key, "keys.ini");
    EXPECT_EQ(links[0].range, (CBLPARSE_TEXT_RANGE{{0, 9}, {0, 19}}));
    const auto hints = InlayHintsOf(model, file, {{0, 0}, {9, 0}});
    ASSERT_EQ(hints.size(), 1u);  // the width has no name, bare none at all
    EXPECT_EQ(hints[0].label, "title:");
    EXPECT_EQ(hints[0].position, (CBLPARSE_TEXT_POSITION{3, 7}));
    EXPECT_TRUE(InlayHintsOf(model, file, {{0, 0}, {2, 0}}).empty());
}

// keys.ini is read by both entries, yet its two definitions must be listed once. An empty query
// matches everything: Window, wide, group, the inner window, tall and Paint make six.
TEST(WorkspaceSymbols, EveryDefinitionOnceByQuery) {
    const Scripts s(kTree, {"game.ini", "tools.ini"});
    std::vector<const ScriptAnalysis*> analyses;
    for (const ScriptModel* m : s.models()) analyses.push_back(&m->analysis());
    auto names = [&](const std::string& query, std::size_t limit = 100) {
        std::vector<std::string> out;
        for (const auto& w : WorkspaceSymbols(analyses, query, limit)) {
            out.push_back(w.place.key + ":" + w.name);
        }
        return out;
    };
    EXPECT_EQ(names("wi"),
              (std::vector<std::string>{"game.ini:window", "keys.ini:Window", "keys.ini:wide"}));
    // The letters of a query need only appear in order and in any case: w, d, e are found in wide
    // with the i skipped, while window has no e.
    EXPECT_EQ(names("WDE"), (std::vector<std::string>{"keys.ini:wide"}));
    EXPECT_EQ(names("").size(), 6u);
    EXPECT_EQ(names("", 2).size(), 2u);
    EXPECT_TRUE(names("zz").empty());
}

// Two neighbouring letters swapped count as one edit, as in Wnidow or ab and ba, where plain
// insertions, deletions and replacements would need two. Against an empty name the distance is the
// other name's length.
TEST(QuickFixes, NameDistanceCountsEditsWithoutCase) {
    const struct {
        const char* a;
        const char* b;
        std::size_t distance;
    } cases[] = {
        {"Windw", "window", 1}, {"Wnidow", "window", 1},  {"WINDOW", "window", 0},
        {"", "abc", 3},         {"kitten", "sitting", 3}, {"ab", "ba", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(NameDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
}

TEST(QuickFixes, NearestNamesAndADeclarationFromTheValues) {
    const std::string text =
        "!Window(s title, i width)\n"                       // 0
        "!Wind(i)\n"                                        // 1
        "$wide(i, 1280)\n"                                  // 2
        "$wider(i, 2000)\n"                                 // 3
        "Window(\"a\", wid)\n"                              // 4
        "group(-1, 2.5, \"x\", [1, 2, 3], wide, %v.x) {\n"  // 5
        "    Window(\"in\", 1)\n"                           // 6
        "}\n"                                               // 7
        "zzz(nothing)\n"
        "Windw(1)\n";  // 8
    const Scripts s(Files{{"game.ini", text}});
    uint32_t file = 0;
    const ScriptModel& model = s.Model("game.ini", &file);
    // Flattens an action to its title, the preferred mark and the edit's range and text, so one
    // string comparison covers them all. Every fix offered here must consist of a single edit.
    auto fixes = [&](CBLPARSE_TEXT_RANGE range) {
        std::vector<std::string> out;
        for (const FeatureCodeAction& a : QuickFixesAt(model, file, range)) {
            EXPECT_EQ(a.edits.size(), 1u);
            std::string shown = a.title + (a.preferred ? " (preferred)" : "");
            for (const FeatureEdit& e : a.edits) {
                shown += " @" + std::to_string(e.range.begin.line) + ":" +
                         std::to_string(e.range.begin.column) + "-" +
                         std::to_string(e.range.end.line) + ":" +
                         std::to_string(e.range.end.column) + " " + e.text;
            }
            out.push_back(shown);
        }
        return out;
    };
    struct Case {
        const char* name;
        CBLPARSE_TEXT_RANGE range;
        std::vector<std::string> fixes;
    };
    const Case cases[] = {
        {"a misspelt constant",
         {{4, 0}, {4, 20}},
         {"Change to `wide` (preferred) @4:12-4:15 wide"}},
        {"a misspelt keyword",
         {{9, 0}, {9, 0}},
         {"Change to `Wind` @9:0-9:5 Wind", "Change to `Window` @9:0-9:5 Window",
          "Declare `!Windw(i)` @1:8-1:8 \n!Windw(i)"}},
        {"an undeclared keyword",
         {{5, 1}, {5, 1}},
         {"Declare `!group(i, f, s, v3, i, f)` @1:8-1:8 \n!group(i, f, s, v3, i, f)"}},
        {"a value that cannot be typed", {{8, 0}, {8, 1}}, {}},
        {"names that are known", {{6, 4}, {6, 20}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixes(c.range), c.fixes);
    }
    // No declaration in the document: the new one goes before the call's line.
    const Scripts alone(Files{{"game.ini", "  paint(1)\n"}});
    const ScriptModel& m2 = alone.Model("game.ini", &file);
    const auto actions = QuickFixesAt(m2, file, {{0, 3}, {0, 3}});
    ASSERT_EQ(actions.size(), 1u);
    // The inserted line repeats the two spaces in front of the call.
    EXPECT_EQ(Applied("  paint(1)\n", actions[0].edits), "  !paint(i)\n  paint(1)\n");
}

}  // namespace
