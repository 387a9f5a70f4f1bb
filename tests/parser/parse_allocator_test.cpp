// parse_allocator_test.cpp - the parse's allocator (SetParseAllocator): every
// block of a parse, of its tree, of the tree's copies and read-backs comes
// from the allocator the program installed and goes back to it, and
// installing is refused once a parse has begun. main installs a checking
// allocator before anything is parsed, as a program must.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cblparse/cblparse.h"
#include "parser/script_parser.h"
#include "tests/common/binary_form.h"
#include "tests/parser/script_fixture.h"

namespace {

struct Ledger {
    unsigned long allocations = 0;
    unsigned long releases = 0;
};

// Every block carries a header that says it is this allocator's: a block of
// this allocator handed to free(), or a block of another heap handed back
// here, stops the test (the sanitizers see the first, the check below the
// second).
struct alignas(16) Header {
    std::uint64_t magic;
    Ledger* ledger;
};
constexpr std::uint64_t kMagic = 0x6B636F6C42736150ull;

void* Allocate(void* context, std::size_t bytes) {
    auto* ledger = static_cast<Ledger*>(context);
    if (bytes == 0) {
        std::fputs("parse allocator test: asked for 0 bytes\n", stderr);
        std::abort();
    }
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
    if (!header) return nullptr;
    header->magic = kMagic;
    header->ledger = ledger;
    ++ledger->allocations;
    return header + 1;
}

void Release(void* context, void* block) {
    if (!block) {
        std::fputs("parse allocator test: released null\n", stderr);
        std::abort();
    }
    Header* header = static_cast<Header*>(block) - 1;
    if (header->magic != kMagic || header->ledger != context) {
        std::fputs("parse allocator test: released a block it did not give\n", stderr);
        std::abort();
    }
    header->magic = 0;
    ++static_cast<Ledger*>(context)->releases;
    std::free(header);
}

Ledger g_installed;  // the ledger of the allocator main installs

CBLPARSE_ALLOCATOR Checking(Ledger* ledger) {
    CBLPARSE_ALLOCATOR allocator;
    allocator.allocate = Allocate;
    allocator.release = Release;
    allocator.context = ledger;
    return allocator;
}

using script_test::KeywordPtr;
using script_test::ScriptTest;
using script_test::TestVariables;

using ParseAllocatorTest = ScriptTest;

// Each parse's blocks, and those of everything made from its tree, all come
// back once the trees are deleted: parsers of includes, the text's pieces,
// name indexes, reports, values from constants and variables, a program's
// own text put into the tree, copies and read-backs of the binary form.
TEST_F(ParseAllocatorTest, EveryBlockOfAParseComesBackWhenItsTreeIsDeleted) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"decl.ini", "!item(i, f, s, v3, v4)\n!leaf()\n!named(s)\n"},
        {"main.ini",
         "!include(\"decl.ini\")\n"
         "$greeting(s, \"h\xC3\xA9llo w\xC3\xB6rld\")\n$scale(f, 1.5)\n$up(v3, [0, 1, 0])\n"
         "$tint(v4, [1, 0.5, 0.25, 1])\n$count(i, 3)\n"
         "item(count, scale, greeting, up, tint) {\n"
         "  $inner(s, \"scoped\")\n"
         "  item(%n, %pos.x, %who, %wind, [4, 5, 6, 7]) { leaf() named(inner) }\n"
         "  leaf() // a comment\n"
         "}\n"
         "/* a warning, with its line as the excerpt: */ item(nosuch, 1.0, \"\xE2\x82\xAC\", "
         "[0, 0, 0], [0, 0, 0, 0])\n"
         "named(\"last\")\n"},
        {"fails.ini", "!include(\"decl.ini\")\nleaf() { item(1, 2.0, \"x\", [0, 0, 0]) }\n"},
        {"fails_inside.ini", "!include(\"decl.ini\")\nleaf()\n!include(\"bad.ini\")\nleaf()\n"},
        {"bad.ini", "named(\"before\")\nitem(%unknown, 1.0, \"x\", [0, 0, 0], [0, 0, 0, 0])\n"},
    };
    for (const auto& [name, text] : files) Write(name, text);

    TestVariables variables;
    variables.ints["n"] = 7;
    variables.floats["pos"] = 2.5f;
    variables.strings["who"] = "Ada";
    variables.vectors["wind"] = {1, 0, 0};

    struct Case {
        const char* file;
        uint32_t piece_units;  // 0: the default
        bool with_variables;
        CBLPARSE_OUTCOME outcome;
    };
    const Case cases[] = {
        {"main.ini", 0, true, CBLPARSE_OUTCOME::PARSED},
        // Pieces of a few units: each is freed as the reader moves on, and a
        // report gathers its line across them.
        {"main.ini", 3, true, CBLPARSE_OUTCOME::PARSED},
        {"fails.ini", 0, true, CBLPARSE_OUTCOME::PARSE_ERROR},
        // A variable without callbacks stops the parse inside an include.
        {"fails_inside.ini", 0, false, CBLPARSE_OUTCOME::PARSE_ERROR},
        {"not_there.ini", 0, true, CBLPARSE_OUTCOME::UNREADABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in pieces of " + std::to_string(c.piece_units));
        const Ledger before = g_installed;
        CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
        {
            fs_log::Capture quiet;
            CBLPARSE_PARSE_OPTIONS options;
            options.varlist = c.with_variables ? &variables : nullptr;
            options.callbacks = c.with_variables ? TestVariables::All() : CBLPARSE_CALLBACKS{};
            options.text_piece_units = c.piece_units;
            KeywordPtr tree(ParseScriptFileWithOptions(c.file, options, &outcome));
            ASSERT_EQ(outcome, c.outcome);
            EXPECT_GT(g_installed.allocations, before.allocations);
            if (tree) {
                EXPECT_GT(g_installed.allocations - before.allocations,
                          g_installed.releases - before.releases)
                    << "the tree holds blocks";
                // A text of the program's own, which the tree then owns.
                CBLPARSE_PARAM* first = tree->params;  // from a constant: no name
                ASSERT_NE(first, nullptr);
                ASSERT_EQ(first->name, nullptr);
                first->name = static_cast<char*>(ParseAllocate(5));
                ASSERT_NE(first->name, nullptr);
                std::memcpy(first->name, "mine", 5);

                KeywordPtr copy(CopyKeywordList(tree.get()));
                // (A copy carries no float member code.)
                constexpr auto kAsCopied = tree_text::Members::kLeftOut;
                EXPECT_EQ(script_test::RenderTree(copy.get(), kAsCopied),
                          script_test::RenderTree(tree.get(), kAsCopied));
                const std::vector<unsigned char> bytes = TreeBytes(tree.get());
                const BinaryReadResult read = ReadBinary(bytes.data(), bytes.size());
                ASSERT_TRUE(read.ok) << read.error;
                KeywordPtr read_back(read.list);
                EXPECT_EQ(TreeBytes(read_back.get()), bytes);
            }
        }
        EXPECT_EQ(g_installed.allocations - before.allocations,
                  g_installed.releases - before.releases)
            << "blocks that never came back";
    }
}

// Once a block has been asked for or a parser made, no other allocator can
// take over: the one in place keeps serving. Each case runs in a fresh process
// (main installs the checking allocator, then the step runs).
TEST(ParseAllocatorInstall, RefusedOnceAParseHasBegun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static Ledger other;
    struct Case {
        const char* step;
        void (*run)();
        CBLPARSE_ALLOCATOR allocator;
        bool taken;
    };
    const CBLPARSE_ALLOCATOR without_release{Allocate, nullptr, &other};
    const Case cases[] = {
        {"nothing yet", [] {}, Checking(&other), true},
        {"nothing yet, but no release function", [] {}, without_release, false},
        {"an empty parser made", [] { CBLParse empty(nullptr, false, nullptr); }, Checking(&other),
         false},
        {"a node made and deleted", [] { delete new CBLPARSE_KEYWORD; }, Checking(&other), false},
        {"a string made on the stack", [] { CBLPARSE_STRING s(nullptr, "text"); }, Checking(&other),
         false},
        {"a block for a text of the program's own", [] { ParseRelease(ParseAllocate(4)); },
         Checking(&other), false},
        {"a parse of a file that is not there", [] { delete ParseScriptFile("not_there.ini"); },
         Checking(&other), false},
        // Reading the empty form makes nothing.
        {"the empty binary form read", [] { ReadBinary(nullptr, 0); }, Checking(&other), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EXIT(
            {
                c.run();
                std::exit(SetParseAllocator(c.allocator) ? 0 : 1);
            },
            ::testing::ExitedWithCode(c.taken ? 0 : 1), "");
    }

    // Here too, a refused allocator changes nothing: the installed one still
    // serves and takes back every block.
    ParseRelease(ParseAllocate(8));
    EXPECT_FALSE(SetParseAllocator(Checking(&other)));
    const Ledger before = g_installed;
    delete new CBLPARSE_KEYWORD;
    EXPECT_EQ(g_installed.allocations - before.allocations, 1u);
    EXPECT_EQ(g_installed.releases - before.releases, 1u);
    EXPECT_EQ(other.allocations, 0u);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!SetParseAllocator(Checking(&g_installed))) {
        std::fputs("parse allocator test: the allocator was refused before any parse\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
