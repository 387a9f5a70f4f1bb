// alloc_sweep_test.cpp - every C-heap allocation of a parse, of the string
// operations, of CopyChain and of the binary reader fails in turn.
//
// Each sweep counts the allocations of a clean run, then runs again with the
// n-th of them failing, for every n. Nothing may crash or leak (the
// sanitizers watch), and what comes out must be whole or absent:
// - the entry point hands back null or the clean tree itself, never a tree
//   with a value missing; a constant always holds its one value;
// - a string operation gives its correct result or the empty record;
// - a copied list is its source cut short where the copy could not allocate;
// - the binary reader gives the whole list or fails with "out of memory";
// - an archive entry reads whole, or fails with no reason but the memory.
//   (The archive's index is std containers, outside the C heap: not swept.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cblparse/cblparse.h"
#include "parser/script_parser.h"
#include "platform/standins/filesystem/zip_archive.h"
#include "support/heap.h"
#include "tests/common/binary_form.h"
#include "tests/common/memory_zip_bytes.h"
#include "tests/common/zip_writer.h"
#include "tests/robustness/tree_check.h"

#if defined(HM_HEAP_FAULTS)

namespace robustness {
namespace {

// A script with includes (plain, conditional on ints and floats, in a
// sub-folder), constants of every type, nested blocks, every value type as
// literal, constant and variable, and a warning that does not stop the parse.
void AddRepresentativeScripts(const MemoryScripts& files) {
    files.Add("main.ini",
              "// every value type, constants, blocks and includes\n"
              "!k(i, f, s, v3, v4)\n"
              "!e()\n"
              "$ci(i, 7)\n"
              "$cf(F, 2.5)\n"
              "$cs(s, \"const text\")\n"
              "$c3(v3, [1, 2, 3])\n"
              "$c4(V4, [1, 0, 0, 0.5])\n"
              "!include(\"sub/decl.ini\")\n"
              "!include_if_int(ci >= 2, \"sub/more.ini\")\n"
              "!include_if_float(cf != 0.5, \"sub/more.ini\")\n"
              "k(ci, cf, cs, c3, c4) {\n"
              "    e() k(-1, -0, \"a\\tb\", [1, 2, 3], [4, 5, 6, 7]) { e() { e() } }\n"
              "}\n"
              "k(1, 1.5, \"x\\\"y\", [0.5, cf, 2], [1, 2, 3, 4]);\n"
              "m(%iv, %fv.x, %sv, %v3v, %v4v)\n"
              "m(sub_i, undefined_float, sub_s, [%fv, 0, 1], c4)\n");
    files.Add("sub/decl.ini",
              "!m(i, f, s, v3, v4)\n"
              "$sub_i(i, 42)\n"
              "$sub_s(s, \"from sub\")\n");
    files.Add("sub/more.ini",
              "e() { k(2, 3.5, sub_s, c3, [2, 2, 2, 2]) }\n!include(\"deeper/leaf.ini\")\n");
    files.Add("sub/deeper/leaf.ini", "e()\n");
    // What an include that lost its file's directory would find instead.
    files.Add("deeper/leaf.ini", "!decoy()\ndecoy()\n");
}

bool IntVar(int* out, const char*, void*) {
    *out = 11;
    return true;
}
bool FloatVar(float* out, const char*, char member, void*) {
    *out = member == 'x' ? 0.25f : 1.0f;
    return true;
}
bool Vec3Var(float out[3], const char*, void*) {
    out[0] = out[1] = out[2] = 3.0f;
    return true;
}
bool Vec4Var(float out[4], const char*, void*) {
    out[0] = out[1] = out[2] = out[3] = 4.0f;
    return true;
}
bool StringVar(char out[256], const char* name, void*) {
    std::snprintf(out, 256, "value of %s", name);
    return true;
}

int g_varlist;
const CBLPARSE_CALLBACKS kCallbacks{IntVar, FloatVar, Vec3Var, Vec4Var, StringVar};

// A copied list and the binary form carry no float member code: copies and
// read-backs are compared with their source in this form.
constexpr tree_text::Members kAsCopied = tree_text::Members::kLeftOut;

// True when `p` is a copy of `source` that may have lost what a copy leaves
// null when it cannot allocate it: its variable name, or a string's texts.
bool IsLossyCopyOf(const CBLPARSE_PARAM* p, const CBLPARSE_PARAM* source) {
    if (RenderParam(*p, kAsCopied) == RenderParam(*source, kAsCopied)) return true;
    if (p->type != source->type || p->member != 0) return false;
    if (p->name && (!source->name || std::strcmp(p->name, source->name) != 0)) return false;
    if (p->type == STRING) {
        const auto* s = static_cast<const CBLPARSE_STRING*>(p);
        const auto* t = static_cast<const CBLPARSE_STRING*>(source);
        return !s->value || (t->value && std::strcmp(s->value, t->value) == 0);
    }
    // Without the name, the rest must be the same.
    const char* kept = source->name;
    const_cast<CBLPARSE_PARAM*>(source)->name = nullptr;
    const bool same = RenderParam(*p, kAsCopied) == RenderParam(*source, kAsCopied);
    const_cast<CBLPARSE_PARAM*>(source)->name = const_cast<char*>(kept);
    return same;
}

// True when `copy` is `source` cut short where a copy could not allocate: the
// same nodes in the same places, each list possibly ending early, each
// parameter chain a prefix of the source's (each value possibly without its
// name or texts), each child list absent or itself cut short.
bool IsCutShortCopy(const CBLPARSE_KEYWORD* copy, const CBLPARSE_KEYWORD* source) {
    for (; copy; copy = copy->next, source = source->next) {
        if (!source || std::strcmp(copy->name, source->name) != 0) return false;
        const CBLPARSE_PARAM* want = source->params;
        for (const CBLPARSE_PARAM* p = copy->params; p; p = p->next, want = want->next)
            if (!want || !IsLossyCopyOf(p, want)) return false;
        if (copy->child && !IsCutShortCopy(copy->child, source->child)) return false;
    }
    return true;
}

class AllocationSweep : public ::testing::Test {
protected:
    void SetUp() override { AddRepresentativeScripts(files_); }
    void TearDown() override { heap_fail_nth(0); }

    MemoryScripts files_;
};

TEST_F(AllocationSweep, TheEntryPointHandsBackNullOrAWholeTree) {
    EntryParse clean;
    const unsigned long before = heap_alloc_count();
    ParseEntry("main.ini", clean, &g_varlist, kCallbacks);
    const unsigned long total = heap_alloc_count() - before;
    ASSERT_EQ(clean.outcome, CBLPARSE_OUTCOME::PARSED) << clean.log;
    ASSERT_NE(clean.tree, nullptr);
    ASSERT_EQ(WellFormed(clean.tree), "");
    // The one warning of the script: an undefined constant.
    ASSERT_EQ(clean.log.find("out of memory"), std::string::npos);
    ASSERT_EQ(CountOf(clean.log, "WARNING unknown const name 'undefined_float'"), 1);
    const std::string rendered = RenderTree(clean.tree);
    ASSERT_GT(total, 100u);

    int stopped = 0;
    for (unsigned long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        EntryParse r;
        heap_fail_nth(n);
        ParseEntry("main.ini", r, &g_varlist, kCallbacks);
        heap_fail_nth(0);
        const bool oom_reported = r.log.find("out of memory") != std::string::npos;
        if (!r.tree) {
            ++stopped;
            // A parse that stopped says so, and why. (The top-level parser
            // object itself failing gives null without a word, like a file
            // that cannot be read.)
            if (r.outcome == CBLPARSE_OUTCOME::PARSE_ERROR) {
                EXPECT_TRUE(oom_reported) << r.log;
                EXPECT_EQ(CountOf(r.log, CantParse("main.ini")), 1) << r.log;
            }
            continue;
        }
        // A tree handed back is the whole tree: memory that ran out anywhere,
        // even for one value, fails the parse instead of leaving a gap (or a
        // constant at its default that turns a later condition).
        EXPECT_EQ(r.outcome, CBLPARSE_OUTCOME::PARSED);
        EXPECT_EQ(WellFormed(r.tree), "");
        EXPECT_EQ(RenderTree(r.tree), rendered) << r.log;
        EXPECT_FALSE(oom_reported) << r.log;
    }
    // Allocations outside the tree (the log's, say) may fail and leave it
    // whole; those of the tree stop the parse.
    EXPECT_GT(stopped, 0);
}

TEST(AllocationSweepOfIncludes, AnIncludedFileIsWholeOrTheParseStops) {
    // Calls without values, so that nothing but a whole node or file can be
    // lost. The decoy is what an include that lost its file's directory
    // would find instead of sub/deeper/b.ini.
    MemoryScripts files;
    files.Add("main.ini", "!a()\n!include(\"sub/a.ini\")\na()\n");
    files.Add("sub/a.ini", "a()\n!include(\"deeper/b.ini\")\n");
    files.Add("sub/deeper/b.ini", "a() { a() }\n");
    files.Add("deeper/b.ini", "!decoy()\ndecoy()\n");
    EntryParse clean;
    const unsigned long before = heap_alloc_count();
    ParseEntry("main.ini", clean);
    const unsigned long total = heap_alloc_count() - before;
    ASSERT_EQ(RenderTree(clean.tree), "a()\na() {\n  a()\n}\na()\n");
    int stopped = 0;
    for (unsigned long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        EntryParse r;
        heap_fail_nth(n);
        ParseEntry("main.ini", r);
        heap_fail_nth(0);
        if (r.tree) {
            EXPECT_EQ(RenderTree(r.tree), RenderTree(clean.tree)) << r.log;
        } else {
            ++stopped;
            // (The top-level parser object itself failing gives null without
            // a word.)
            if (r.outcome == CBLPARSE_OUTCOME::PARSE_ERROR) {
                EXPECT_NE(r.log.find("out of memory"), std::string::npos) << r.log;
            }
        }
    }
    EXPECT_GT(stopped, 0);
}

TEST_F(AllocationSweep, ConstantsKeepTheirOneValueAndAStoppedParseSaysWhy) {
    // Through the parser object itself, so that its constant list can be seen.
    auto run = [](unsigned long fail_at, std::string* log, int* error) {
        fs_log::Capture capture;
        CBLParse* parser = new CBLParse("main.ini", false, &g_varlist);
        if (!parser) return 0ul;
        parser->callbacks = kCallbacks;
        const unsigned long before = heap_alloc_count();
        heap_fail_nth(fail_at);
        CBLPARSE_KEYWORD* tree = parser->ParseTopLevel(error);
        heap_fail_nth(0);
        const unsigned long used = heap_alloc_count() - before;
        int count = 0;
        for (const CBLPARSE_KEYWORD* c = parser->constants; c; c = c->next, ++count) {
            EXPECT_TRUE(IsIdentifier(c->name, false)) << c->name;
            EXPECT_NE(c->params, nullptr) << c->name;
            if (!c->params) continue;
            EXPECT_EQ(c->params->next, nullptr) << c->name;
            EXPECT_TRUE(ClassMatchesType(c->params)) << c->name;
            EXPECT_EQ(c->params->name, nullptr) << c->name;
        }
        EXPECT_EQ(WellFormed(tree), "");
        delete tree;
        delete parser;
        *log = capture.text();
        return used;
    };
    std::string log;
    int error = 0;
    const unsigned long total = run(0, &log, &error);
    ASSERT_EQ(error, 0) << log;
    ASSERT_GT(total, 100u);
    for (unsigned long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        run(n, &log, &error);
        if (error) {
            EXPECT_NE(log.find("out of memory"), std::string::npos) << log;
        }
    }
}

// ---- string operations ----

// Runs `op` with every one of its allocations failing in turn; `check` sees
// each outcome (and the clean one first).
template <typename Op, typename Check>
void SweepOperation(Op op, Check check) {
    const unsigned long before = heap_alloc_count();
    check(op(), true);
    const unsigned long total = heap_alloc_count() - before;
    ASSERT_GT(total, 0u);
    for (unsigned long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        heap_fail_nth(n);
        auto result = op();
        heap_fail_nth(0);
        check(std::move(result), false);
    }
}

// The record is either the expected text or, when memory ran out, empty;
// either way its invariants hold. Frees it.
void ExpectWholeOrEmpty(string_base s, const std::string& expected, bool clean) {
    EXPECT_LE(s.length, s.capacity);
    if (s.data) {
        EXPECT_EQ(s.data[s.length], 0);
        EXPECT_EQ(std::string(s.data, s.length), expected);
    } else {
        EXPECT_EQ(s.length, 0u);
        EXPECT_TRUE(expected.empty() || !clean);
    }
    string_free(s);
}

TEST_F(AllocationSweep, StringOperationsGiveTheirResultOrTheEmptyRecord) {
    const std::string text = "-game_dir=D:\\Game\\ gn=Other caf\xC3\xA9";
    string_base source(text.c_str());
    const std::string padded = text + std::string(4, '\0');

    SweepOperation([&] { return string_base(text.c_str()); },
                   [&](string_base s, bool clean) { ExpectWholeOrEmpty(s, text, clean); });
    SweepOperation(
        [&] { return concat(source, " tail"); },
        [&](string_base s, bool clean) { ExpectWholeOrEmpty(s, text + " tail", clean); });
    SweepOperation(
        [&] { return substr(source, 10, 8); },
        [&](string_base s, bool clean) { ExpectWholeOrEmpty(s, text.substr(10, 8), clean); });
    // resize and reserve leave the record as it was when they cannot grow.
    for (const uint32_t n : {uint32_t(text.size() + 4), uint32_t(3)}) {
        string_base s = concat(source, "");
        const std::string expected = n > text.size() ? padded : text.substr(0, n);
        const unsigned long before = heap_alloc_count();
        heap_fail_nth(1);
        s.resize(n);
        heap_fail_nth(0);
        if (heap_alloc_count() == before) {
            // Shrinking allocates nothing and always works.
            EXPECT_EQ(std::string(s.data, s.length), expected);
        } else {
            EXPECT_EQ(std::string(s.data, s.length), text);  // left as it was
        }
        heap_fail_nth(1);
        s.reserve(500);
        heap_fail_nth(0);
        EXPECT_LT(s.capacity, 500u);
        EXPECT_EQ(s.data[s.length], 0);
        string_free(s);
    }
    wstring_base wide = ansi_to_wide(text.c_str());
    ASSERT_NE(wide.data, nullptr);
    SweepOperation([&] { return wide_to_ansi(wide.c_str()); },
                   [&](string_base s, bool clean) { ExpectWholeOrEmpty(s, text, clean); });
    SweepOperation([&] { return ansi_to_wide(text.c_str()); },
                   [&](wstring_base w, bool clean) {
                       if (w.data || clean) {
                           ASSERT_NE(w.data, nullptr);
                           EXPECT_EQ(w.length, wide.length);
                           EXPECT_EQ(std::memcmp(w.data, wide.data, (w.length + 1) * 2), 0);
                       } else {
                           EXPECT_EQ(w.length, 0u);
                       }
                       wstring_free(w);
                   });
    wstring_free(wide);
    SweepOperation([&] { return str_dup(text.c_str()); },
                   [&](char* s, bool clean) {
                       if (s || clean) {
                           EXPECT_STREQ(s, text.c_str());
                       }
                       heap_free(s);
                   });
    const wchar16 wide_text[] = {'a', 0xE9, 0xD800, 'z', 0};
    SweepOperation([&] { return wstr_dup(wide_text); },
                   [&](wchar16* s, bool clean) {
                       if (s || clean) {
                           EXPECT_EQ(std::memcmp(s, wide_text, sizeof wide_text), 0);
                       }
                       heap_free(s);
                   });
    string_free(source);
}

// ---- CopyChain and the binary reader ----

TEST_F(AllocationSweep, CopiesArePrefixesOfTheirSourceAndTheReaderIsAllOrNothing) {
    EntryParse clean;
    ParseEntry("main.ini", clean, &g_varlist, kCallbacks);
    ASSERT_NE(clean.tree, nullptr);
    const std::string rendered = RenderTree(clean.tree, kAsCopied);

    // A copy that runs out of memory ends at that link: what it has is a
    // well-formed tree, each line of which is the source's or a shortened one.
    SweepOperation([&] { return CopyKeywordList(clean.tree); },
                   [&](CBLPARSE_KEYWORD* copy, bool clean_run) {
                       if (clean_run) {
                           EXPECT_EQ(RenderTree(copy, kAsCopied), rendered);
                       }
                       EXPECT_EQ(WellFormed(copy), "");
                       EXPECT_TRUE(IsCutShortCopy(copy, clean.tree)) << RenderTree(copy);
                       delete copy;
                   });

    const std::vector<unsigned char> bytes = TreeBytes(clean.tree);

    SweepOperation([&] { return ReadBinary(bytes.data(), bytes.size()); },
                   [&](BinaryReadResult r, bool clean_run) {
                       if (clean_run || r.ok) {
                           EXPECT_TRUE(r.ok);
                           EXPECT_EQ(RenderTree(r.list, kAsCopied), rendered);
                       } else {
                           EXPECT_EQ(r.list, nullptr);
                           EXPECT_STREQ(r.error, "out of memory");
                       }
                       delete r.list;
                   });
}

// ---- archive entries ----

TEST_F(AllocationSweep, AnArchiveEntryReadsWholeOrFailsForWantOfMemory) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "entry(" + std::to_string(i) + ")\n";
    const std::string zip =
        test_zip::zip_bytes({{"deflated.ini", text}, {"stored.ini", text, false}});
    const test_zip::MemoryZipBytes bytes(zip.data(), zip.size());
    std::vector<fs_zip::ZipEntry> entries;
    std::string why;
    ASSERT_TRUE(fs_zip::index_zip(bytes, &entries, &why)) << why;
    ASSERT_EQ(entries.size(), 2u);
    struct Outcome {
        fs_src::ReadResult result;
        std::unique_ptr<fs_src::FileBytes> out;
        std::string why;
    };
    for (const fs_zip::ZipEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        SweepOperation(
            [&] {
                Outcome o{fs_src::ReadResult::kOk, std::make_unique<fs_src::FileBytes>(), ""};
                o.result = fs_zip::read_zip_entry(bytes, entry, *o.out, &o.why);
                return o;
            },
            [&](Outcome o, bool clean_run) {
                if (clean_run || o.result == fs_src::ReadResult::kOk) {
                    ASSERT_EQ(o.result, fs_src::ReadResult::kOk) << o.why;
                    EXPECT_EQ(
                        std::string(reinterpret_cast<const char*>(o.out->data()), o.out->size()),
                        text);
                } else {
                    EXPECT_EQ(o.result, fs_src::ReadResult::kFailed);
                    EXPECT_EQ(o.why, "");  // no damage is claimed for want of memory
                    EXPECT_EQ(o.out->size(), 0u);
                }
            });
    }
}

}  // namespace
}  // namespace robustness

#endif  // HM_HEAP_FAULTS
