// The index beside the constant and declaration chains: it must answer exactly
// as a walk of the chain does (newest first, across blocks and includes).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "parser/name_index.h"
#include "support/ascii.h"
#include "tests/parser/script_fixture.h"

namespace script_test {
namespace {

const CBLPARSE_KEYWORD* Walk(const CBLPARSE_KEYWORD* chain, const char* name) {
    for (; chain; chain = chain->next) {
        if (ascii_equal_no_case(chain->name, name)) return chain;
    }
    return nullptr;
}

CBLPARSE_KEYWORD* NewNode(const std::string& name, CBLPARSE_KEYWORD* next) {
    auto* node = new CBLPARSE_KEYWORD;
    std::snprintf(node->name, sizeof(node->name), "%s", name.c_str());
    node->next = next;
    return node;
}

// Every name of the pool, in either case, looked up through the index and by
// a walk: the same node.
void ExpectSameAsWalk(const CBLPARSE_NAME_INDEX& index, const CBLPARSE_KEYWORD* head,
                      const std::vector<std::string>& pool) {
    ASSERT_TRUE(index.Covers(head));
    for (std::string name : pool) {
        EXPECT_EQ(index.Find(name.c_str()), Walk(head, name.c_str())) << name;
        for (char& c : name) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        EXPECT_EQ(index.Find(name.c_str()), Walk(head, name.c_str())) << name;
    }
}

std::vector<std::string> Pool(int n) {
    std::vector<std::string> pool;
    for (int i = 0; i < n; ++i) pool.push_back("n" + std::to_string(i));
    return pool;
}

// Scopes opened and closed at random over a few hundred names, so that names
// shadow each other, the table grows and removals shift probe runs back.
TEST(NameIndexTest, ScopedPushAndPopAnswerAsTheChainWalk) {
    const std::vector<std::string> pool = Pool(300);
    std::mt19937 random(7);
    CBLPARSE_NAME_INDEX index;
    CBLPARSE_KEYWORD* head = nullptr;
    std::vector<CBLPARSE_KEYWORD*> scope_starts;
    for (int step = 0; step < 4000; ++step) {
        const unsigned what = random() % 10;
        if (what < 6 || scope_starts.empty()) {
            head = NewNode(pool[random() % pool.size()], head);
            index.Push(head);
            if (what == 0) scope_starts.push_back(head->next);
        } else if (what < 8) {
            // A block ends: its declarations go, newest first.
            CBLPARSE_KEYWORD* start = scope_starts.back();
            scope_starts.pop_back();
            while (head != start) {
                CBLPARSE_KEYWORD* gone = head;
                index.Pop(gone);
                head = gone->next;
                gone->next = nullptr;
                delete gone;
            }
        }
        if (step % 50 == 0) ExpectSameAsWalk(index, head, pool);
    }
    ExpectSameAsWalk(index, head, pool);
    delete head;
}

// A growing chain (constants), started over a chain the index never saw, and
// a head put in place behind the index's back: answers stay the walk's.
TEST(NameIndexTest, BoundChainAnswersAsTheChainWalk) {
    const std::vector<std::string> pool = Pool(2000);
    CBLPARSE_KEYWORD* head = NewNode("n1", NewNode("n5", nullptr));
    CBLPARSE_NAME_INDEX index;
    EXPECT_FALSE(index.Covers(head));
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        head = NewNode(pool[random() % pool.size()], head);
        index.Bind(head);
    }
    ExpectSameAsWalk(index, head, pool);
    head = NewNode("n5", head);  // not bound: the index must not claim it
    EXPECT_FALSE(index.Covers(head));
    index.Bind(head);
    ExpectSameAsWalk(index, head, pool);
    delete head;
}

// ---- through the parser ----

class NameScopeTest : public ScriptTest {};

std::string Many(const char* format, int n) {
    std::string text;
    char line[128];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof(line), format, i, i);
        text += line;
    }
    return text;
}

TEST_F(NameScopeTest, NewestDefinitionAcrossBlocksAndIncludes) {
    Write("decl.ini", "!k(s)\n$c(i, 2)\n");
    Write("use.ini", "k(c)\n");
    struct Case {
        std::string text;
        const char* tree;
        int error;
    } cases[] = {
        // An inner declaration shadows the outer one until its block ends.
        {"!k(i)\n!b()\nb() { !k(s) k(\"x\") b() { !K(f) k(1.5) } k(\"y\") }\nk(1)\n",
         "b() {\n  k(\"x\")\n  b() {\n    k(1.5)\n  }\n  k(\"y\")\n}\nk(1)\n", 0},
        // A block's own declaration is gone after it.
        {"!b()\nb() { !k(i) k(1) }\nk(2)\n", "b() {\n  k(1)\n}\n", 1},
        // An included file's declarations and constants reach its includer.
        {"!k(i)\n$c(i, 1)\n!include(\"decl.ini\")\n$c(s, \"z\")\nk(c)\n", "k(\"z\")\n", 0},
        // ... and end with the block the include stands in.
        {"!k(i)\n!b()\n$c(i, 1)\nb() { !include(\"decl.ini\") k(\"q\") }\nk(c)\n",
         "b() {\n  k(\"q\")\n}\nk(2)\n", 0},
        // The included file sees the includer's names, newest first.
        {"!k(i)\n$c(i, 1)\n$C(i, 3)\n!include(\"use.ini\")\n", "k(3)\n", 0},
        // Many names, shadowed in a block and back after it.
        {Many("!k%d(i)\n$c%d(i, 1)\n", 500) + "!b()\nb() {" +
             Many("!k%d(s)\n$c%d(s, \"s\")\n", 500) + "k7(c7) k499(c0) }\nk7(1) k499(2)\n",
         "b() {\n  k7(\"s\")\n  k499(\"s\")\n}\nk7(1)\nk499(2)\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        const Parsed p = ParseText(c.text);
        EXPECT_EQ(p.tree, c.tree);
        EXPECT_EQ(p.error, c.error) << p.log;
    }
}

}  // namespace
}  // namespace script_test
