// An open document's edits: ranges in any order, inside a surrogate pair or
// a CR LF, beyond the text; many changes of one notification each on the
// text the previous left; memory that follows the text.
#include "lsp/workspace/open_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

TextChange Edit(uint32_t l0, uint32_t c0, uint32_t l1, uint32_t c1, std::string text) {
    TextChange c;
    c.start = {l0, c0};
    c.end = {l1, c1};
    c.text = std::move(text);
    return c;
}

TEST(OpenDocument, AppliesEditsAsTheProtocolPlacesThem) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<TextChange> changes;
        std::string after;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::vector<Case> cases = {
        {"an insertion", "ab\ncd", {Edit(1, 1, 1, 1, "X")}, "ab\ncXd"},
        {"a range given backwards", "abcdef", {Edit(0, 4, 0, 1, "")}, "aef"},
        {"columns count UTF-16 units",
         "\xC3\xA9" + emoji + "x",
         {Edit(0, 3, 0, 4, "")},
         "\xC3\xA9" + emoji},
        {"a column inside a pair is its start",
         emoji + "x",
         {Edit(0, 1, 0, 1, "<")},
         "<" + emoji + "x"},
        {"a column inside CR LF is before it", "ab\r\ncd", {Edit(0, 3, 0, 9, "!")}, "ab!\r\ncd"},
        {"beyond the text is its end", "ab", {Edit(7, 0, 9, 9, "!")}, "ab!"},
        {"each change on the previous one's text",
         "one\ntwo\nthree",
         {Edit(2, 0, 2, 5, "3"), Edit(0, 0, 0, 3, "1\nnew"), Edit(3, 0, 3, 1, "three"),
          Edit(1, 3, 2, 0, "")},
         "1\nnewtwo\nthree"},
        {"a whole text, then an edit on it",
         "old",
         {TextChange{true, {}, {}, "new\ntext"}, Edit(1, 0, 1, 4, "line")},
         "new\nline"},
        {"lines added above a later edit",
         "a\nb",
         {Edit(0, 0, 0, 0, "x\ny\n"), Edit(3, 1, 3, 1, "!")},
         "x\ny\na\nb!"},
    };
    for (Case c : cases) {
        OpenDocument doc(c.text, 1);
        doc.Apply(c.changes);
        EXPECT_EQ(doc.Text(), c.after) << c.what;
        // The index agrees with a fresh one.
        OpenDocument fresh(c.after, 1);
        EXPECT_EQ(doc.LineCount(), fresh.LineCount()) << c.what;
        for (uint32_t line = 0; line <= fresh.LineCount(); ++line) {
            EXPECT_EQ(doc.OffsetOf({line, 1}), fresh.OffsetOf({line, 1})) << c.what << " " << line;
        }
    }
}

TEST(OpenDocument, MemoryFollowsTheTextOverManyEdits) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "call(" + std::to_string(i) + ")\n";
    OpenDocument doc(text, 1);
    const std::size_t start = doc.Footprint();
    // 10 000 edits in one notification and in many: the text stays the same
    // size, and so does what the document holds.
    std::vector<TextChange> many;
    for (uint32_t i = 0; i < 10000; ++i) many.push_back(Edit(i % 2000, 5, i % 2000, 6, "7"));
    doc.Apply(many);
    for (uint32_t i = 0; i < 10000; ++i) {
        std::vector<TextChange> one{Edit((i * 7) % 2000, 0, (i * 7) % 2000, 4, "CALL")};
        doc.Apply(one);
    }
    EXPECT_EQ(doc.Text().size(), text.size());
    EXPECT_LE(doc.Footprint(), 2 * start + 128 * 1024);
    // A big text replaced by a small one gives its memory back.
    std::vector<TextChange> shrink{TextChange{true, {}, {}, "small"}};
    doc.Apply(shrink);
    EXPECT_LT(doc.Footprint(), 200u * 1024);
}

TEST(OpenDocument, ManyChangesToABigTextCostNoIndexEach) {
    std::string text;
    while (text.size() < (std::size_t(10) << 20)) text += "call(1234567, \"some words\")\n";
    const uint32_t lines = uint32_t(std::count(text.begin(), text.end(), '\n'));
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // What indexing the whole text once costs here.
    std::string copy = text;
    const auto indexed = Clock::now();
    OpenDocument once(std::move(copy), 1);
    const double index_once = seconds(indexed);
    // 1 000 edits from the end up, as editors send them, half of them adding
    // a line; same-sized, so that no edit moves the text after it.
    OpenDocument doc(text, 1);
    std::vector<TextChange> many;
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t line = lines - 1 - i * (lines / 1000);
        many.push_back(Edit(line, 5, line, 12, i % 2 ? "7654321" : "7\n65432"));
    }
    const auto start = Clock::now();
    doc.Apply(many);
    const double applied = seconds(start);
    // An index rebuilt per edit costs a thousand times the one.
    EXPECT_LT(applied, 100 * index_once + 0.5) << index_once;
    OpenDocument fresh(doc.Text(), 1);
    EXPECT_EQ(doc.LineCount(), fresh.LineCount());
    EXPECT_EQ(std::count(doc.Text().begin(), doc.Text().end(), '\n'), lines + 500);
    for (uint32_t line = 0; line <= fresh.LineCount(); line += 997) {
        EXPECT_EQ(doc.OffsetOf({line, 3}), fresh.OffsetOf({line, 3})) << line;
    }
}

}  // namespace
