// names_test.cpp - a name of exactly 39 characters is read whole, one of 40
// is refused, everywhere the language reads a name: keyword calls,
// declarations, directive words, constant definitions and uses, variables and
// member suffixes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/robustness/tree_check.h"

namespace robustness {
namespace {

// `length` word characters, mixed case, starting with `first`.
std::string Name(std::size_t length, char first = 'N') {
    std::string name(1, first);
    while (name.size() < length) name += "aB_9"[name.size() % 4];
    return name;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Fills `pattern`: '@' is the name under test, '#' the 39-character name
// (what an earlier line declares or defines), '^' the name under test as
// written and '~' lower-cased.
std::string Fill(const std::string& pattern, const std::string& name, const std::string& fits) {
    std::string out;
    for (char c : pattern) {
        if (c == '@' || c == '^') {
            out += name;
        } else if (c == '#') {
            out += fits;
        } else if (c == '~') {
            out += Lower(name);
        } else {
            out += c;
        }
    }
    return out;
}

bool FloatVar(float* out, const char* name, char member, void*) {
    *out = float(std::strlen(name)) + (member ? 0.5f : 0.0f);
    return true;
}
bool IntVar(int* out, const char* name, void*) {
    *out = int(std::strlen(name));
    return true;
}

struct NameCase {
    const char* where;
    // The script ('@', '#' as for Fill); line 1 declares what it needs, the
    // name under test stands on line 2.
    std::string script;
    // The tree with a 39-character name ('~', '^' as for Fill).
    std::string tree;
    // What is reported after "word limit (40) exceeded" with a 40-character
    // name, or null.
    const char* then_report;
    // Characters of the word in front of the name (a directive word's own).
    std::size_t taken = 0;
};

TEST(Names, ThirtyNineCharactersAreReadWholeAndFortyAreRefused) {
    const NameCase cases[] = {
        {"keyword call", "!#()\n@()\n", "~()\n", "error in call"},
        {"declaration", "\n!@(i)\n", "", "error in typedef"},
        {"directive word", "\n!include_if_float_@(i)\n", "", "error in typedef", 17},
        {"constant definition", "!k(i)\n$@(i, 7)\n", "", "error in const def"},
        {"constant use", "!k(i) $#(i, 7)\nk(@)\n", "k(7)\n", nullptr},
        {"variable", "!k(i)\nk(%@)\n", "k(%^=39)\n", nullptr},
        // The member is the name's last character ('_' for Name(39)); the
        // callback, given one, answers 0.5 more.
        {"member", "!f(f)\nf(%v.@)\n", "f(%v._=1.5)\n", nullptr},
    };
    MemoryScripts files;
    const CBLPARSE_CALLBACKS callbacks{IntVar, FloatVar, nullptr, nullptr, nullptr};
    int varlist = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string fits = Name(39 - c.taken);
        const std::string too_long = Name(40 - c.taken);

        EntryParse ok;
        files.Add("main.ini", Fill(c.script, fits, fits));
        ParseEntry("main.ini", ok, &varlist, callbacks);
        EXPECT_EQ(ok.log, "");
        EXPECT_EQ(ok.outcome, CBLPARSE_OUTCOME::PARSED);
        EXPECT_EQ(RenderTree(ok.tree), Fill(c.tree, fits, fits));

        EntryParse refused;
        const std::string script = Fill(c.script, too_long, fits);
        files.Add("main.ini", script);
        ParseEntry("main.ini", refused, &varlist, callbacks);
        const std::size_t start = script.find('\n') + 1;
        const std::string line2 = script.substr(start, script.find('\n', start) - start);
        std::string expected = Report("word limit (40) exceeded", "main.ini", 2, line2);
        if (c.then_report) expected += Report(c.then_report, "main.ini", 2, line2);
        expected += CantParse("main.ini");
        EXPECT_EQ(refused.log, expected);
        EXPECT_EQ(refused.outcome, CBLPARSE_OUTCOME::PARSE_ERROR);
        EXPECT_EQ(refused.tree, nullptr);
    }
}

}  // namespace
}  // namespace robustness
