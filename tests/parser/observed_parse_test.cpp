// The parse watched by a syntax sink (ParseObserved): the constructs it is
// told of and the text each covers, the severity of every report, recovery
// after errors, includes whose condition does not hold, files that cannot be
// read, and the outcome. (Every script the other parser tests parse is also
// played observed by the fixture, which holds its reports to the game's.)
#include <gtest/gtest.h>

#include "tests/parser/script_fixture.h"

namespace script_test {
namespace {

// Returns n copies of s run together; n of zero or less leaves the loop unentered and gives an
// empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One script and all that the sink must have recorded of it. The cases fill the fields by
// position, and each field is a string, so swapping two fields here would still compile and only
// show up as failing comparisons.
struct ObservedCase {
    // Serves only to tell cases apart in the test output; the script itself is saved as main.ini
    // whatever the case is called.
    std::string name;
    std::string text;     // main.ini
    // One line per construct, two more spaces for each level of nesting. Ranges leave out their
    // end and count text units, not UTF-8 bytes: U+FFFF is three bytes but moves an offset by one,
    // and "\r\n" moves it by two. A text of 63 units is quoted whole, while one of 68 is cut to
    // its first 32 and last 16 with "..." between. An included file's lines come before its
    // includer's, because a file is listed once it has been left.
    std::string files;    // RecordingSink::Files
    // One line per report, in the order they were made: severity, file, line, message. Where the
    // word WARNING appears twice, the first is the severity and the second belongs to the message.
    // Empty means that the parse must report nothing.
    std::string reports;  // RecordingSink::Reports
};

// GoogleTest finds this operator when it prints a test's parameter. Without it a failing case
// would be shown as the raw bytes of the struct instead of its name.
std::ostream& operator<<(std::ostream& os, const ObservedCase& c) {
    return os << c.name;
}

// TEST_P needs a fixture that also supplies the parameter. The helpers for writing and observing
// scripts come from ScriptTest, GetParam from the interface.
class ObservedTest : public ScriptTest, public ::testing::WithParamInterface<ObservedCase> {};

// The one body behind the Constructs, Severity and Recovery suites below. A new case needs no code
// here unless it includes a file that is not yet written or uses another variable.
TEST_P(ObservedTest, TellsWhatItReads) {
    const ObservedCase& c = GetParam();
    // Both files are written for each case, though only the cases that include them read them.
    // Their offsets are spelled out in the expected texts (18 units here, 19 in bad.ini), so an
    // edit to either must be carried over there.
    Write("b.ini", "!inner(i) inner(2)");
    Write("bad.ini", "k(1a) k(2)\r\n}\r\nk(3)");
    TestVariables vars;
    // The only variable there is. %pos.x therefore reads without a report, while %q and %gone draw
    // their "not found" warnings.
    vars.floats = {{"pos", 1.5f}};
    ParseOptions options;
    // The options keep a pointer to the local vars, so vars has to live until the parse below is
    // over.
    options.varlist = &vars;
    options.callbacks = TestVariables::All();
    const Observed o = ObserveText(c.text, options);
    // Both records are compared whole, so an extra, lost or reordered line fails the case. They
    // are separate texts, however: nothing here checks where a report falls among the constructs.
    // EXPECT rather than ASSERT lets a failure show both differences at once.
    EXPECT_EQ(o.files, c.files);
    EXPECT_EQ(o.reports, c.reports);
}

// ---- every construct, with the text it covers ----

INSTANTIATE_TEST_SUITE_P(
    Constructs, ObservedTest,
    ::testing::Values(
        ObservedCase{"DeclarationAndCall", "!foo(i) foo(1)",
                     "enter main.ini\n"
                     "FILE 0-14 \"!foo(i) foo(1)\"\n"
                     "  DECLARATION 0-7 \"!foo(i)\"\n"
                     "    TYPE_SLOT int 5-6 \"i\"\n"
                     "  CALL 8-14 \"foo(1)\"\n"
                     "    LITERAL int 12-13 \"1\"\n",
                     ""},
        // A slot runs from its letter to its last character before ',' or
        // ')'; a call takes its ';' (after the warning) and its block.
        ObservedCase{
            "SlotsVectorsStringsAndTheSemicolon",
            "!light(v3 pos, float radius, string)\r\n"
            "light([1, -2.5, %pos.x], -\t2, \"a\\\"b\");",
            "enter main.ini\n"
            "FILE 0-76 \"!light(v3 pos, float radius, str\"...\"], -\\t2, \\\"a\\\\\\\"b\\\");\"\n"
            "  DECLARATION 0-36 \"!light(v3 pos, float radius, string)\"\n"
            "    TYPE_SLOT vec3 7-13 \"v3 pos\"\n"
            "    TYPE_SLOT float 15-27 \"float radius\"\n"
            "    TYPE_SLOT string 29-35 \"string\"\n"
            "  CALL 38-76 \"light([1, -2.5, %pos.x], -\\t2, \\\"a\\\\\\\"b\\\");\"\n"
            "    VECTOR vec3 44-61 \"[1, -2.5, %pos.x]\"\n"
            "      LITERAL float 45-46 \"1\"\n"
            "      LITERAL float 48-52 \"-2.5\"\n"
            "      VARIABLE_REF float 54-60 \"%pos.x\"\n"
            "    LITERAL float 63-66 \"-\\t2\"\n"
            "    LITERAL string 68-74 \"\\\"a\\\\\\\"b\\\"\"\n",
            "WARNING main.ini:2: unexpected semicolon\n"},
        ObservedCase{"ConstantsAndTheirNames",
                     "$k(f, 2.5) $s(S, \"t\") $v(v4, [1,2,3,4])\r\n"
                     "!f(f, v4, s) f(k, v, s) { f(k, %q, s) }",
                     "enter main.ini\n"
                     "FILE 0-80 \"$k(f, 2.5) $s(S, \\\"t\\\") $v(v4, [1,\"...\" { f(k, %q, s) }\"\n"
                     "  CONSTANT 0-10 \"$k(f, 2.5)\"\n"
                     "    LITERAL float 6-9 \"2.5\"\n"
                     "  CONSTANT 11-21 \"$s(S, \\\"t\\\")\"\n"
                     "    LITERAL string 17-20 \"\\\"t\\\"\"\n"
                     "  CONSTANT 22-39 \"$v(v4, [1,2,3,4])\"\n"
                     "    VECTOR vec4 29-38 \"[1,2,3,4]\"\n"
                     "      LITERAL float 30-31 \"1\"\n"
                     "      LITERAL float 32-33 \"2\"\n"
                     "      LITERAL float 34-35 \"3\"\n"
                     "      LITERAL float 36-37 \"4\"\n"
                     "  DECLARATION 41-53 \"!f(f, v4, s)\"\n"
                     "    TYPE_SLOT float 44-45 \"f\"\n"
                     "    TYPE_SLOT vec4 47-49 \"v4\"\n"
                     "    TYPE_SLOT string 51-52 \"s\"\n"
                     "  CALL 54-80 \"f(k, v, s) { f(k, %q, s) }\"\n"
                     "    CONSTANT_REF float 56-57 \"k\"\n"
                     "    CONSTANT_REF vec4 59-60 \"v\"\n"
                     "    CONSTANT_REF string 62-63 \"s\"\n"
                     "    BLOCK 65-80 \"{ f(k, %q, s) }\"\n"
                     "      CALL 67-78 \"f(k, %q, s)\"\n"
                     "        CONSTANT_REF float 69-70 \"k\"\n"
                     "        VARIABLE_REF vec4 72-74 \"%q\"\n"
                     "        CONSTANT_REF string 76-77 \"s\"\n",
                     "WARNING main.ini:2: vec4 variable 'q' not found!\n"},
        // An included file is entered (and left) inside its include; the
        // file name's value is the include's.
        ObservedCase{
            "IncludesAndTheirFiles", "!include(\"b.ini\") !include_if_float(1.5 >= 1, \"b.ini\")",
            "enter b.ini\n"
            "FILE 0-18 \"!inner(i) inner(2)\"\n"
            "  DECLARATION 0-9 \"!inner(i)\"\n"
            "    TYPE_SLOT int 7-8 \"i\"\n"
            "  CALL 10-18 \"inner(2)\"\n"
            "    LITERAL int 16-17 \"2\"\n"
            "enter b.ini\n"
            "FILE 0-18 \"!inner(i) inner(2)\"\n"
            "  DECLARATION 0-9 \"!inner(i)\"\n"
            "    TYPE_SLOT int 7-8 \"i\"\n"
            "  CALL 10-18 \"inner(2)\"\n"
            "    LITERAL int 16-17 \"2\"\n"
            "enter main.ini\n"
            "FILE 0-54 \"!include(\\\"b.ini\\\") !include_if_float(1.5 >= 1, \\\"b.ini\\\")\"\n"
            "  INCLUDE 0-17 \"!include(\\\"b.ini\\\")\"\n"
            "    LITERAL string 9-16 \"\\\"b.ini\\\"\"\n"
            "  INCLUDE_IF float 18-54 \"!include_if_float(1.5 >= 1, \\\"b.ini\\\")\"\n"
            "    LITERAL float 36-39 \"1.5\"\n"
            "    LITERAL float 43-44 \"1\"\n"
            "    LITERAL string 46-53 \"\\\"b.ini\\\"\"\n",
            ""},
        ObservedCase{"BlockLeftOpenEndsWithTheText", "!k() k() { k() {",
                     "enter main.ini\n"
                     "FILE 0-16 \"!k() k() { k() {\"\n"
                     "  DECLARATION 0-4 \"!k()\"\n"
                     "  CALL 5-16 \"k() { k() {\"\n"
                     "    BLOCK 9-16 \"{ k() {\"\n"
                     "      CALL 11-16 \"k() {\"\n"
                     "        BLOCK 15-16 \"{\"\n",
                     ""}));

// ---- severity: ERROR where the game's parse stops, WARNING where it reads on ----

INSTANTIATE_TEST_SUITE_P(
    Severity, ObservedTest,
    ::testing::Values(
        ObservedCase{
            "WarningsLetTheParseGoOn",
            "!k(i, f, v3, s) k(nothing, %gone, %gone, other); k(1, 2, x, \"\")",
            "enter main.ini\n"
            "FILE 0-63 \"!k(i, f, v3, s) k(nothing, %gone, %gone, other); k(1, 2, x, \\\"\\\")\"\n"
            "  DECLARATION 0-15 \"!k(i, f, v3, s)\"\n"
            "    TYPE_SLOT int 3-4 \"i\"\n"
            "    TYPE_SLOT float 6-7 \"f\"\n"
            "    TYPE_SLOT vec3 9-11 \"v3\"\n"
            "    TYPE_SLOT string 13-14 \"s\"\n"
            "  CALL 16-48 \"k(nothing, %gone, %gone, other);\"\n"
            "    CONSTANT_REF int 18-25 \"nothing\"\n"
            "    VARIABLE_REF float 27-32 \"%gone\"\n"
            "    VARIABLE_REF vec3 34-39 \"%gone\"\n"
            "    CONSTANT_REF string 41-46 \"other\"\n"
            "  CALL 49-63 \"k(1, 2, x, \\\"\\\")\"\n"
            "    LITERAL int 51-52 \"1\"\n"
            "    LITERAL float 54-55 \"2\"\n"
            "    CONSTANT_REF vec3 57-58 \"x\"\n"
            "    LITERAL string 60-62 \"\\\"\\\"\"\n",
            "WARNING main.ini:1: WARNING unknown const name 'nothing'\n"
            "WARNING main.ini:1: float variable 'gone' not found!\n"
            "WARNING main.ini:1: vec3 variable 'gone' not found!\n"
            "WARNING main.ini:1: WARNING unknown const name 'other'\n"
            "WARNING main.ini:1: unexpected semicolon\n"
            "WARNING main.ini:1: vec3 wrong syntax or const name\n"},
        // A plain include whose name cannot be read is read over: its
        // reader's report is a warning. The same report in a conditional
        // include stops the game's parse.
        ObservedCase{
            "IncludeNameUnreadable", "$n(i, 1) !include_if_int(1 == 1, n) k()\r\n!include(\"no end",
            "enter main.ini\n"
            "FILE 0-57 \"$n(i, 1) !include_if_int(1 == 1, n) k()\\r\\n!include(\\\"no end\"\n"
            "  CONSTANT 0-8 \"$n(i, 1)\"\n"
            "    LITERAL int 6-7 \"1\"\n"
            "  INCLUDE_IF int 9-34 \"!include_if_int(1 == 1, n\"\n"
            "    LITERAL int 25-26 \"1\"\n"
            "    LITERAL int 30-31 \"1\"\n"
            "    CONSTANT_REF string 33-34 \"n\"\n"
            "  ERROR 34-39 \") k()\"\n"
            "  INCLUDE 41-57 \"!include(\\\"no end\"\n"
            "    LITERAL string 50-57 \"\\\"no end\"\n",
            "ERROR main.ini:1: 'n' const type != 'string'\n"
            "ERROR main.ini:1: string expected in 'include_if_int'\n"
            "WARNING main.ini:3: expected ending \"\n"}));

// ---- recovery ----

INSTANTIATE_TEST_SUITE_P(
    Recovery, ObservedTest,
    ::testing::Values(
        // The rest of the line is skipped; the next line is read.
        ObservedCase{"RestOfTheLineIsSkipped", "!k(i) k(1 2) k(3)\r\nk(4)",
                     "enter main.ini\n"
                     "FILE 0-23 \"!k(i) k(1 2) k(3)\\r\\nk(4)\"\n"
                     "  DECLARATION 0-5 \"!k(i)\"\n"
                     "    TYPE_SLOT int 3-4 \"i\"\n"
                     "  CALL 6-11 \"k(1 2\"\n"
                     "    LITERAL int 8-9 \"1\"\n"
                     "  ERROR 11-17 \") k(3)\"\n"
                     "  CALL 19-23 \"k(4)\"\n"
                     "    LITERAL int 21-22 \"4\"\n",
                     "ERROR main.ini:1: closing bracket expected\n"},
        // A '{' on the line opens a block, read and checked, its result
        // dropped; its '}' ends it.
        ObservedCase{"BlockAfterAnErrorIsRead", "!k(i)\r\nk(1 {\r\n  k(x2)\r\n}\r\nk(3)",
                     "enter main.ini\n"
                     "FILE 0-30 \"!k(i)\\r\\nk(1 {\\r\\n  k(x2)\\r\\n}\\r\\nk(3)\"\n"
                     "  DECLARATION 0-5 \"!k(i)\"\n"
                     "    TYPE_SLOT int 3-4 \"i\"\n"
                     "  CALL 7-11 \"k(1 \"\n"
                     "    LITERAL int 9-10 \"1\"\n"
                     "  BLOCK 11-24 \"{\\r\\n  k(x2)\\r\\n}\"\n"
                     "    CALL 16-21 \"k(x2)\"\n"
                     "      CONSTANT_REF int 18-20 \"x2\"\n"
                     "  CALL 26-30 \"k(3)\"\n"
                     "    LITERAL int 28-29 \"3\"\n",
                     "ERROR main.ini:2: closing bracket expected\n"
                     "WARNING main.ini:3: WARNING unknown const name 'x2'\n"},
        // A '}' the failing read took still ends the block; at the top level
        // it is a stray one.
        ObservedCase{"ClosingBracketTakenByTheErrorEndsTheBlock", "!k(i) k(0) { k(1} k(2)\r\nk(3}",
                     "enter main.ini\n"
                     "FILE 0-28 \"!k(i) k(0) { k(1} k(2)\\r\\nk(3}\"\n"
                     "  DECLARATION 0-5 \"!k(i)\"\n"
                     "    TYPE_SLOT int 3-4 \"i\"\n"
                     "  CALL 6-17 \"k(0) { k(1}\"\n"
                     "    LITERAL int 8-9 \"0\"\n"
                     "    BLOCK 11-17 \"{ k(1}\"\n"
                     "      CALL 13-16 \"k(1\"\n"
                     "        LITERAL int 15-16 \"1\"\n"
                     "  CALL 18-22 \"k(2)\"\n"
                     "    LITERAL int 20-21 \"2\"\n"
                     "  CALL 24-27 \"k(3\"\n"
                     "    LITERAL int 26-27 \"3\"\n"
                     "  ERROR 27-28 \"}\"\n",
                     "ERROR main.ini:1: invalid termination of integer\n"
                     "ERROR main.ini:2: invalid termination of integer\n"
                     "ERROR main.ini:2: unexpected closing curly bracket\n"},
        ObservedCase{"ErrorDeepInsideBlocks", "!k(i) k(1) { k(2) { k(3a) k(4) } k(5) } k(6)",
                     "enter main.ini\n"
                     "FILE 0-44 \"!k(i) k(1) { k(2) { k(3a) k(4) } k(5) } k(6)\"\n"
                     "  DECLARATION 0-5 \"!k(i)\"\n"
                     "    TYPE_SLOT int 3-4 \"i\"\n"
                     "  CALL 6-39 \"k(1) { k(2) { k(3a) k(4) } k(5) }\"\n"
                     "    LITERAL int 8-9 \"1\"\n"
                     "    BLOCK 11-39 \"{ k(2) { k(3a) k(4) } k(5) }\"\n"
                     "      CALL 13-32 \"k(2) { k(3a) k(4) }\"\n"
                     "        LITERAL int 15-16 \"2\"\n"
                     "        BLOCK 18-32 \"{ k(3a) k(4) }\"\n"
                     "          CALL 20-24 \"k(3a\"\n"
                     "            LITERAL int 22-24 \"3a\"\n"
                     "          ERROR 24-30 \") k(4)\"\n"
                     "      CALL 33-37 \"k(5)\"\n"
                     "        LITERAL int 35-36 \"5\"\n"
                     "  CALL 40-44 \"k(6)\"\n"
                     "    LITERAL int 42-43 \"6\"\n",
                     "ERROR main.ini:1: invalid termination of integer\n"},
        // Statements that read nothing still move the reading on.
        ObservedCase{"NothingReadableStillMovesOn", "}} ;;\r\n{{ }}",
                     "enter main.ini\n"
                     "FILE 0-12 \"}} ;;\\r\\n{{ }}\"\n"
                     "  ERROR 0-1 \"}\"\n"
                     "  ERROR 1-5 \"} ;;\"\n"
                     "  CALL 7-7 \"\"\n"
                     "  BLOCK 7-12 \"{{ }}\"\n"
                     "    CALL 8-8 \"\"\n"
                     "    BLOCK 8-11 \"{ }\"\n",
                     "ERROR main.ini:1: unexpected closing curly bracket\n"
                     "ERROR main.ini:1: unexpected closing curly bracket\n"
                     "ERROR main.ini:2: unknown keyword \n"
                     "ERROR main.ini:2: unknown keyword \n"},
        // U+FFFF reads as the end of the text: a name it cuts fails the
        // game's parse without a report, the observed one says so.
        ObservedCase{"EndInsideANameIsAnError", "!k(i) k(%a\xEF\xBF\xBF)\r\nk(1)",
                     "enter main.ini\n"
                     "FILE 0-18 \"!k(i) k(%a\xEF\xBF\xBF)\\r\\nk(1)\"\n"
                     "  DECLARATION 0-5 \"!k(i)\"\n"
                     "    TYPE_SLOT int 3-4 \"i\"\n"
                     "  CALL 6-11 \"k(%a\xEF\xBF\xBF\"\n"
                     "    VARIABLE_REF int 8-11 \"%a\xEF\xBF\xBF\"\n"
                     "  ERROR 11-12 \")\"\n"
                     "  CALL 14-18 \"k(1)\"\n"
                     "    LITERAL int 16-17 \"1\"\n",
                     "ERROR main.ini:1: unexpected end of text\n"},
        // An error in an included file recovers there; the includer reads on.
        ObservedCase{"ErrorInAnIncludedFileStaysThere", "!k(i) !include(\"bad.ini\") k(4)",
                     "enter bad.ini\n"
                     "FILE 0-19 \"k(1a) k(2)\\r\\n}\\r\\nk(3)\"\n"
                     "  CALL 0-4 \"k(1a\"\n"
                     "    LITERAL int 2-4 \"1a\"\n"
                     "  ERROR 4-10 \") k(2)\"\n"
                     "  ERROR 12-13 \"}\"\n"
                     "  CALL 15-19 \"k(3)\"\n"
                     "    LITERAL int 17-18 \"3\"\n"
                     "enter main.ini\n"
                     "FILE 0-30 \"!k(i) !include(\\\"bad.ini\\\") k(4)\"\n"
                     "  DECLARATION 0-5 \"!k(i)\"\n"
                     "    TYPE_SLOT int 3-4 \"i\"\n"
                     "  INCLUDE 6-25 \"!include(\\\"bad.ini\\\")\"\n"
                     "    LITERAL string 15-24 \"\\\"bad.ini\\\"\"\n"
                     "  CALL 26-30 \"k(4)\"\n"
                     "    LITERAL int 28-29 \"4\"\n",
                     "ERROR bad.ini:1: invalid termination of integer\n"
                     "ERROR bad.ini:2: unexpected closing curly bracket\n"},
        // An include that cannot be made was still read whole: nothing is
        // skipped after it.
        ObservedCase{
            "IncludeBeyondABoundSkipsNothing",
            "!k() !include(\"" + std::string(300, 'a') + "\") k()",
            "enter main.ini\n"
            "FILE 0-321 \"!k() !include(\\\"aaaaaaaaaaaaaaaaa\"...\"aaaaaaaaaa\\\") k()\"\n"
            "  DECLARATION 0-4 \"!k()\"\n"
            "  INCLUDE 5-317 \"!include(\\\"aaaaaaaaaaaaaaaaaaaaaa\"...\"aaaaaaaaaaaaaa\\\")\"\n"
            "    LITERAL string 14-316 "
            "\"\\\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"...\"aaaaaaaaaaaaaaa\\\"\"\n"
            "  CALL 318-321 \"k()\"\n",
            "ERROR main.ini:1: include path limit (255) exceeded\n"}));

// ---- block nesting bound ----

// A block too deep to read is skipped whole, to its matching '}', and the
// reading goes on after it.
TEST_F(ScriptTest, BlockTooDeepIsSkippedWhole) {
    // Two levels past the limit, not one: the first block refused then holds another block, so the
    // skip has to count brackets. Stopping at the first '}' would leave one bracket over and end
    // the outer blocks too early.
    const int levels = kMaxBlockDepth + 2;
    const std::string text =
        "!k() " + Repeat("k(){", levels) + "\r\n" + Repeat("}", levels) + " k()\r\nk(";
    const Observed o = ObserveText(text);
    const std::string limit = std::to_string(kMaxBlockDepth);
    EXPECT_EQ(o.reports, "ERROR main.ini:1: block nesting limit (" + limit +
                             ") exceeded\n"
                             "ERROR main.ini:4: closing bracket expected\n");
    // The skipped block, at the depth where it began.
    const std::size_t deepest = 5 + 4 * std::size_t(kMaxBlockDepth) + 3;
    // Each level read adds two steps of depth, a CALL and its BLOCK, and the FILE adds one more; a
    // step is two spaces. The refused block is listed beside its call, not under it, as with other
    // blocks read after an error, so it gets no extra step. With a limit of 3 the indent is 14
    // spaces.
    const std::string indent(2 * (2 * kMaxBlockDepth + 1), ' ');
    // The listing grows with the square of the limit, as each level is indented further, so a
    // failure prints only its start.
    EXPECT_NE(o.files.find(indent + "BLOCK " + std::to_string(deepest)), std::string::npos)
        << o.files.substr(0, 2000);
    // What was skipped is a single ERROR inside the block, starting right after its '{'.
    EXPECT_NE(o.files.find(indent + "  ERROR " + std::to_string(deepest + 1)), std::string::npos);
    // After the whole nest, at the top again.
    const std::size_t after = 5 + 4 * std::size_t(levels) + 2 + std::size_t(levels) + 1;
    // The leading line break pins the indent to exactly two spaces, that is, directly under the
    // FILE. Without it a call listed deeper in the nest would match as well.
    EXPECT_NE(o.files.find("\n  CALL " + std::to_string(after) + "-" + std::to_string(after + 3) +
                           " \"k()\"\n"),
              std::string::npos);
    // Recovery only serves the sink: however much is read after an error, the outcome remains a
    // failure.
    EXPECT_EQ(o.outcome, CBLPARSE_OUTCOME::PARSE_ERROR);
}

// ---- includes whose condition does not hold ----

// Read in the context of the include, marked untaken; nothing it declares,
// defines or yields comes back, and its errors do not fail the parse.
TEST_F(ScriptTest, UntakenIncludeIsReadInItsContextAndLeavesNothing) {
    // Uses names from both sides: k and early come from the includer, sub_value from a file it
    // includes itself. Nothing declares bad, which gives the one error that must be marked
    // untaken.
    Write("no.ini",
          "$lim(i, 1) !gone() k(early)\r\n"
          "!include(\"sub.ini\") k(sub_value) bad(1)");
    // Reached through a plain include inside the untaken file, to show that the mark is passed
    // down and that the constant still reaches no.ini.
    Write("sub.ini", "$sub_value(i, 2)");
    // early is 5, so "early < 3" does not hold. The second line then asks for a constant and a
    // keyword that only no.ini defines; if either had come back, its report below would be
    // missing.
    const Observed o = ObserveText(
        "!k(i) $early(i, 5) !include_if_int(early < 3, \"no.ini\")\r\n"
        "k(lim) gone()");
    // sub.ini comes first because it is left first, and it is marked untaken although its own
    // include has no condition. A call to an unknown keyword covers the name alone; its brackets
    // become the ERROR after it, as with "bad" and "(1)".
    EXPECT_EQ(o.files,
              "enter untaken sub.ini\n"
              "FILE 0-16 \"$sub_value(i, 2)\"\n"
              "  CONSTANT 0-16 \"$sub_value(i, 2)\"\n"
              "    LITERAL int 14-15 \"2\"\n"
              "enter untaken no.ini\n"
              "FILE 0-68 \"$lim(i, 1) !gone() k(early)\\r\\n!in\"...\"ub_value) bad(1)\"\n"
              "  CONSTANT 0-10 \"$lim(i, 1)\"\n"
              "    LITERAL int 8-9 \"1\"\n"
              "  DECLARATION 11-18 \"!gone()\"\n"
              "  CALL 19-27 \"k(early)\"\n"
              "    CONSTANT_REF int 21-26 \"early\"\n"
              "  INCLUDE 29-48 \"!include(\\\"sub.ini\\\")\"\n"
              "    LITERAL string 38-47 \"\\\"sub.ini\\\"\"\n"
              "  CALL 49-61 \"k(sub_value)\"\n"
              "    CONSTANT_REF int 51-60 \"sub_value\"\n"
              "  CALL 62-65 \"bad\"\n"
              "  ERROR 65-68 \"(1)\"\n"
              "enter main.ini\n"
              "FILE 0-70 \"!k(i) $early(i, 5) !include_if_i\"...\")\\r\\nk(lim) gone()\"\n"
              "  DECLARATION 0-5 \"!k(i)\"\n"
              "    TYPE_SLOT int 3-4 \"i\"\n"
              "  CONSTANT 6-18 \"$early(i, 5)\"\n"
              "    LITERAL int 16-17 \"5\"\n"
              "  INCLUDE_IF int 19-55 \"!include_if_int(early < 3, \\\"no.ini\\\")\"\n"
              "    CONSTANT_REF int 35-40 \"early\"\n"
              "    LITERAL int 43-44 \"3\"\n"
              "    LITERAL string 46-54 \"\\\"no.ini\\\"\"\n"
              "  CALL 57-63 \"k(lim)\"\n"
              "    CONSTANT_REF int 59-62 \"lim\"\n"
              "  CALL 64-68 \"gone\"\n"
              "  ERROR 68-70 \"()\"\n");
    // What is absent matters too: no report on k, early or sub_value means that no.ini found all
    // three. An unknown constant is a warning and an unknown keyword an error, so here gone() is
    // what fails the parse.
    EXPECT_EQ(o.reports,
              "ERROR no.ini:2: unknown keyword bad (untaken)\n"
              "WARNING main.ini:2: WARNING unknown const name 'lim'\n"
              "ERROR main.ini:2: unknown keyword gone\n");
}

// Errors under a condition that fails must not touch the outcome, the tree or the log's closing
// complaint. The script around them is correct, so a failure here can only have leaked out of the
// untaken files.
TEST_F(ScriptTest, ErrorsOnlyUntakenLeaveTheParseWhole) {
    // Declares its own k, as does the main script later. The two do not clash, because this
    // declaration is dropped with the rest of the untaken file.
    Write("broken.ini", "!k(i) k(1a)");
    // Includes itself, so only the depth limit ends the reading. A single report is expected: the
    // files further up the chain add none of their own as they are left.
    Write("loop.ini", "!include(\"loop.ini\")");
    const Observed o = ObserveText(
        "!include_if_float(1 < 0, \"broken.ini\") !include_if_int(0 > 1, \"loop.ini\")\r\n"
        "!k(i) k(1)");
    EXPECT_EQ(o.outcome, CBLPARSE_OUTCOME::PARSED);
    // Only the main script's own call is left; neither untaken file adds a keyword.
    EXPECT_EQ(o.tree, "k(1)\n");
    EXPECT_EQ(o.reports,
              "ERROR broken.ini:1: invalid termination of integer (untaken)\n"
              "ERROR loop.ini:1: include depth limit (64) exceeded (untaken)\n");
    // The line that says a file could not be parsed must not appear for the main script, even
    // though errors were reported to the sink.
    EXPECT_EQ(o.log.find(report_lines::CantParse("main.ini")), std::string::npos);
}

// The log is the game's: what is read only because the observer recovers, or
// under a condition that fails, is the sink's alone. (Passed up the include
// chain, each such report once cost a log line per include level.)
TEST_F(ScriptTest, ObservedLogIsTheGames) {
    // A parse that stops at errors gets no further than k(1a). Only a recovering one reaches k(2b)
    // and the include of itself, whose chain then runs into the depth limit.
    Write("bad.ini", "k(1a)\r\nk(2b)\r\n!include(\"bad.ini\")");
    // Declares k for the last script below and gives one warning, which both parses have to log.
    Write("warn.ini", "!k(i) k(1);");
    // In turn: a second error after the first in one file; errors in an include that is made, with
    // another after it; the same file under a condition that fails; and warnings, one of them in
    // an included file, ahead of an error.
    const std::string scripts[] = {
        "!k(i) k(1) k(2a) k(3b) k(4)",
        "!k(i) k(1) !include(\"bad.ini\") k(2c)",
        "!k(i) !include_if_int(0 > 1, \"bad.ini\") k(1)",
        "!include(\"warn.ini\") k(2); k(3x)",
    };
    for (const std::string& text : scripts) {
        Write("main.ini", text);
        // No log is written out as an expected text: the plain parse of the same file is the
        // reference, so this test holds even if the wording of the messages changes.
        const Parsed game = ParseEntry("main.ini");
        EXPECT_EQ(Observe("main.ini").log, game.log) << text;
    }
}

// Loads under includes whose condition does not hold have a budget of their
// own: using it all up changes nothing for the includes the game makes.
TEST_F(ScriptTest, UntakenLoadsDrawOnTheirOwnBudget) {
    // Being empty it adds nothing to the tree, yet each include of it counts as a load.
    Write("leaf.ini", "");
    // One include per line, so the line number in a report is also the number of the include.
    // There is one more than the limit allows.
    Write("fan.ini", Repeat("!include(\"leaf.ini\")\n", kMaxIncludeCount + 1));
    std::string text = "!include_if_int(0 > 1, \"fan.ini\")\n";
    // Exactly as many as the limit allows, after the untaken budget has been used up. If the two
    // shared one count, these would be refused.
    text += Repeat("!include(\"leaf.ini\")\n", kMaxIncludeCount);
    const Observed o = ObserveText(text);
    EXPECT_EQ(o.outcome, CBLPARSE_OUTCOME::PARSED);
    // fan.ini is the first load of its budget.
    const std::string limit =
        ": include count limit (" + std::to_string(kMaxIncludeCount) + ") exceeded (untaken)\n";
    EXPECT_EQ(o.reports, "ERROR fan.ini:" + std::to_string(kMaxIncludeCount) + limit +
                             "ERROR fan.ini:" + std::to_string(kMaxIncludeCount + 1) + limit);
}

// ---- files that cannot be read ----

TEST_F(ScriptTest, MissingFilesAreToldWithTheirName) {
    // Three ways to name a missing file: a bare name, a name with a folder, and one under a
    // condition that does not hold.
    const Observed o = ObserveText(
        "!include(\"gone.ini\") !include(\"sub/gone.ini\")\r\n"
        "!include_if_int(0 > 1, \"other.ini\")");
    // The bare names are told as written, the one with a folder under the path of the test's own
    // folder. The text after "at" is the file name as quoted in the script. These lines carry no
    // severity, since a missing file is neither an ERROR nor a WARNING.
    EXPECT_EQ(o.reports,
              "missing gone.ini at \"\\\"gone.ini\\\"\"\n"
              "missing " +
                  folder_.path() +
                  "/sub/gone.ini at \"\\\"sub/gone.ini\\\"\"\n"
                  "missing other.ini at \"\\\"other.ini\\\"\" (untaken)\n");
    // A missing include yields nothing but does not fail the parse, unlike a missing top file,
    // whose outcome is UNREADABLE.
    EXPECT_EQ(o.outcome, CBLPARSE_OUTCOME::PARSED);
}

// A file refused while loading reports once, before any event of its own,
// and is entered never.
TEST_F(ScriptTest, RefusedFileReportsWithoutEnteringIt) {
    // One character longer than the name the report can carry. No such file is written, as the
    // length alone decides the refusal.
    const std::string name(kPathFieldSize, 'n');
    const Observed o = Observe(name);
    // The name is cut to fit its field, so the report holds kPathFieldSize - 1 characters of it.
    EXPECT_EQ(o.reports, "ERROR " + name.substr(0, kPathFieldSize - 1) +
                             ":1: file name limit (255) exceeded\n");
    EXPECT_EQ(o.files, "");
    // An ERROR was reported, yet the outcome is not PARSE_ERROR: that one is for a text that was
    // read and found wrong.
    EXPECT_EQ(o.outcome, CBLPARSE_OUTCOME::UNREADABLE);
}

// ---- the outcome and the tree ----

TEST_F(ScriptTest, ObservedOutcomeIsTheGames) {
    struct Case {
        std::string text;
        CBLPARSE_OUTCOME outcome;
        // The rendered tree. Empty for a failed parse, which gives up even the calls before the
        // error, but also for an empty script that parsed well; only the outcome tells the two
        // apart.
        std::string tree;
    } cases[] = {
        {"!k(i) k(1) { k(2) } k(3);", CBLPARSE_OUTCOME::PARSED, "k(1) {\n  k(2)\n}\nk(3)\n"},
        {"!k(i) k(1) k(x)", CBLPARSE_OUTCOME::PARSED, "k(1)\nk(0)\n"},
        {"!k(i) k(1) k(2a) k(3)", CBLPARSE_OUTCOME::PARSE_ERROR, ""},
        {"", CBLPARSE_OUTCOME::PARSED, ""},
    };
    // The cases cover a warning that leaves the tree whole, an unknown constant read as 0, an
    // error that discards the tree, and an empty text.
    for (const Case& c : cases) {
        const Observed o = ObserveText(c.text);
        EXPECT_EQ(o.outcome, c.outcome) << c.text;
        EXPECT_EQ(o.tree, c.tree) << c.text;
        const bool failed = c.outcome == CBLPARSE_OUTCOME::PARSE_ERROR;
        // Compares two yes-or-no answers, so it catches the complaint missing after a failure as
        // well as one logged after a success.
        EXPECT_EQ(o.log.find(report_lines::CantParse("main.ini")) != std::string::npos, failed)
            << c.text;
    }
    // Never written, so the top file itself is missing: no outcome of a parse, and no file
    // entered.
    const Observed unreadable = Observe("nowhere.ini");
    EXPECT_EQ(unreadable.outcome, CBLPARSE_OUTCOME::UNREADABLE);
    EXPECT_EQ(unreadable.files, "");
}

}  // namespace
}  // namespace script_test
