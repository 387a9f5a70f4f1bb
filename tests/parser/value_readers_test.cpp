// Value readers: each case reads one value from the start of a one-file text
// and compares the whole result, the flag, the rest of the stream, the whole
// log and the variable calls.
#include <gtest/gtest.h>

#include "tests/parser/script_fixture.h"

namespace script_test {
namespace {

// Calls one value reader at a time on a small file and compares everything the call leaves behind:
// the value, the error flag, the unread rest, the log and the variable lookups. The enum lets one
// table type and one test body serve the five readers, with ReadWith choosing the method. Each
// table row gets a fresh parser whose constants are planted before the read, and variables that
// answer through callbacks. A second table covers reads with no callback or no varlist, and the
// closing tests check line counting, ownership of string text and NaN.
enum class Reader { kInt, kFloat, kVec3, kVec4, kString };

const char* ReaderName(Reader r) {
    // There is no default label, so a compiler that checks enum switches can point out an
    // enumerator added without a case.
    switch (r) {
        case Reader::kInt:
            return "int";
        case Reader::kFloat:
            return "float";
        case Reader::kVec3:
            return "vec3";
        case Reader::kVec4:
            return "vec4";
        case Reader::kString:
            return "string";
    }
    return "?";
}

// The caller owns the result; the tests put it into a ParamPtr at once. A null result is a valid
// outcome and has to be judged together with the flag.
CBLPARSE_PARAM* ReadWith(CBLParse& p, Reader r, int* error) {
    switch (r) {
        case Reader::kInt:
            return p.ReadInt(error);
        case Reader::kFloat:
            return p.ReadFloat(error);
        case Reader::kVec3:
            return p.ReadVec3(error);
        case Reader::kVec4:
            return p.ReadVec4(error);
        case Reader::kString:
            return p.ReadString(error);
    }
    // Reached only by a value outside the enum; it would look like a reader that gave no value and
    // left the flag alone.
    return nullptr;
}

// The constants every case can use, newest first as ParseConstDef leaves them.
CBLPARSE_KEYWORD* Constant(const char* name, CBLPARSE_PARAM* value, CBLPARSE_KEYWORD* next) {
    auto* k = new CBLPARSE_KEYWORD;
    // Cuts a name that is too long and still terminates it. Names are given in lower case here, as
    // a reference such as "CI" is found under "ci".
    std::snprintf(k->name, sizeof k->name, "%s", name);
    k->params = value;
    // Puts the new node in front of the list, so the constant made last is the first one a search
    // from the head meets.
    k->next = next;
    return k;
}

// One constant of each type, plus one name given twice. The finished list runs dup=2, cv4, cv3,
// cs, cf, ci, dup=1, so reading "dup" gives 2. The types differ so that each reader can also be
// handed a constant of the wrong type.
CBLPARSE_KEYWORD* StandardConstants() {
    CBLPARSE_KEYWORD* list = nullptr;
    list = Constant("dup", new CBLPARSE_INT(nullptr, 1), list);  // older
    list = Constant("ci", new CBLPARSE_INT(nullptr, 5), list);
    list = Constant("cf", new CBLPARSE_FLOAT(nullptr, 0, 2.5f), list);
    list = Constant("cs", new CBLPARSE_STRING(nullptr, "txt"), list);
    list = Constant("cv3", new CBLPARSE_VEC3(nullptr, 1, 2, 3), list);
    list = Constant("cv4", new CBLPARSE_VEC4(nullptr, 1, 2, 3, 4), list);
    list = Constant("dup", new CBLPARSE_INT(nullptr, 2), list);  // newest wins
    return list;
}

struct Case {
    Reader reader;
    std::string input;
    std::string result;  // RenderParam of the result, or "null"
    // Independent of the result: a vector reader that finds no vector gives null with flag 0, and
    // an unknown constant read as an integer gives 0 with flag 0.
    int flag;
    // Shows how much the reader took. A good terminator stays, so "12)" leaves the bracket, while
    // a bad one is consumed, so "12a" leaves only the line end.
    std::string rest;        // the stream from pos to the end (CR LF appended)
    std::string log;         // whole log; "" for none
    // Holds the kind, the name and, for a float, the component asked for, as in "float pos x". The
    // default lets rows without variables leave it out.
    std::string calls = "";  // variable calls, one a line
};

// The tables below give their rows no names, so gtest numbers them; this text is what tells which
// input failed.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << ReaderName(c.reader) << " <" << c.input << ">";
}

// A report on line 1 of main.ini, whose first line is the excerpt.
std::string R(const std::string& message, const std::string& excerpt, int line = 1) {
    // The line is 2, with an empty excerpt, for rows where the reader skips the appended line end
    // before it reports, such as "[1 ".
    return Report(message, "main.ini", line, excerpt);
}

class ValueReaderTest : public ScriptTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ValueReaderTest, ReadsOneValue) {
    const Case& c = GetParam();
    // The file has to be there before the parser opens it. The row's text is all it holds, so the
    // constants and variables come from the test.
    Write("main.ini", c.input);
    TestVariables vars;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type that braces refuse to narrow silently.
    vars.ints = {{"n", 7}, {"big", -2147483647 - 1}};
    vars.floats = {{"pos", 1.5f}, {"one", 1.0f}};
    // Stores a value and yet answers that the lookup failed. The row "%half.y" shows that the
    // reader logs the failure but keeps the 0.5.
    vars.floats_failing = {{"half", 0.5f}};
    // The lengths matter: p3 asked for as a vec4 counts as not found.
    vars.vectors = {{"p3", {1, 2, 3}}, {"p4", {1, 2, 3, 4}}};
    // The percent sign shows that a variable's text is taken as data; used as a format string it
    // would come out changed.
    vars.strings = {{"s1", "hello"}, {"pct", "100%s"}};
    ParseOptions options;
    options.varlist = &vars;
    options.callbacks = TestVariables::All();

    // Set up before the parser opens the file, so that messages from opening would be seen too.
    fs_log::Capture capture;
    ParserPtr p = Open("main.ini", options);
    // Planted directly, so no row depends on the parsing of constant declarations.
    p->constants = StandardConstants();
    int flag = 0;
    ParamPtr result(ReadWith(*p, c.reader, &flag));

    EXPECT_EQ(result ? RenderParam(*result) : "null", c.result);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(Rest(*p), c.rest);
    EXPECT_EQ(capture.text(), c.log);
    // Joined into one string so that the number, order and arguments of the lookups are compared
    // together.
    std::string calls;
    for (const auto& call : vars.calls) calls += call + "\n";
    EXPECT_EQ(calls, c.calls);
    if (result) {
        // A reader hands back a single value; a link left in it would join strangers to a
        // parameter list.
        EXPECT_EQ(result->next, nullptr);
    }
}

// The name is empty when the input starts with nothing the reader knows. "+5" is looked up as a
// constant of no name, gives 0 and stays unread.
const std::string kNoConst = "WARNING unknown const name ''";

// Digits wrap at 32 bits instead of failing: 4294967297 is 2^32 + 1 and reads as 1, and 2147483648
// reads as -2147483648. A minus sign may be followed by blanks and comments, but then a digit has
// to come, so neither "-x" nor "-%n" is a value. An unknown constant is only a warning with the
// value 0, whereas a constant of another type, an unknown variable or a name of 40 characters
// gives null and flag 1.
INSTANTIATE_TEST_SUITE_P(
    Int, ValueReaderTest,
    ::testing::Values(
        Case{Reader::kInt, "12)", "12", 0, ")\r\n", ""},
        Case{Reader::kInt, "0 ", "0", 0, " \r\n", ""},
        Case{Reader::kInt, "7]", "7", 0, "]\r\n", ""},
        Case{Reader::kInt, "7\tx", "7", 0, "\tx\r\n", ""},
        Case{Reader::kInt, "7", "7", 0, "\r\n", ""},
        Case{Reader::kInt, "12a", "null", 1, "\r\n", R("invalid termination of integer", "12a")},
        Case{Reader::kInt, "1.5", "null", 1, "5\r\n", R("invalid termination of integer", "1.5")},
        Case{Reader::kInt, "3;", "null", 1, "\r\n", R("invalid termination of integer", "3;")},
        Case{Reader::kInt, "3}", "null", 1, "\r\n", R("invalid termination of integer", "3}")},
        Case{Reader::kInt, "-12)", "-12", 0, ")\r\n", ""},
        Case{Reader::kInt, "-12a", "null", 1, "\r\n", R("invalid termination of integer", "-12a")},
        Case{Reader::kInt, "- /* c */ 7,", "-7", 0, ",\r\n", ""},
        Case{Reader::kInt, "-\r\n// c\r\n7,", "-7", 0, ",\r\n", ""},
        Case{Reader::kInt, "-x", "null", 1, "\r\n", R("expected number", "-x")},
        Case{Reader::kInt, "-%n", "null", 1, "n\r\n", R("expected number", "-%n")},
        Case{Reader::kInt, "+5", "0", 0, "+5\r\n", R(kNoConst, "+5")},
        Case{Reader::kInt, "4294967297)", "1", 0, ")\r\n", ""},
        Case{Reader::kInt, "2147483648,", "-2147483648", 0, ",\r\n", ""},
        Case{Reader::kInt, "-2147483648,", "-2147483648", 0, ",\r\n", ""},
        Case{Reader::kInt, "0x10", "null", 1, "10\r\n",
             R("invalid termination of integer", "0x10")},
        Case{Reader::kInt, "", "0", 0, "\r\n", R(kNoConst, "")},
        Case{Reader::kInt, "ci,", "5", 0, ",\r\n", ""},
        Case{Reader::kInt, "CI)", "5", 0, ")\r\n", ""},
        Case{Reader::kInt, "dup)", "2", 0, ")\r\n", ""},
        Case{Reader::kInt, "nothing)", "0", 0, ")\r\n",
             R("WARNING unknown const name 'nothing'", "nothing)")},
        Case{Reader::kInt, "cf)", "null", 1, ")\r\n", R("'cf' const type != 'int'", "cf)")},
        Case{Reader::kInt, "cs)", "null", 1, ")\r\n", R("'cs' const type != 'int'", "cs)")},
        Case{Reader::kInt, std::string(40, 'k'), "null", 1, "k\r\n",
             R("word limit (40) exceeded", std::string(40, 'k'))},
        Case{Reader::kInt, std::string(39, 'k') + ")", "0", 0, ")\r\n",
             R("WARNING unknown const name '" + std::string(39, 'k') + "'",
               std::string(39, 'k') + ")")},
        Case{Reader::kInt, "%n,", "%n=7", 0, ",\r\n", "", "int n\n"},
        Case{Reader::kInt, "%big)", "%big=-2147483648", 0, ")\r\n", "", "int big\n"},
        Case{Reader::kInt, "%missing,", "null", 1, ",\r\n",
             R("int variable 'missing' not found!\n", "%missing,"), "int missing\n"},
        Case{Reader::kInt, "%" + std::string(40, 'v'), "null", 1, "v\r\n",
             R("word limit (40) exceeded", "%" + std::string(40, 'v'))}));

// Expected values are the nearest float written with up to nine significant digits, hence
// 0.100000001 for "0.1". There is no exponent form: "1e3" fails at the e, which is consumed. After
// a variable's dot, the last letter of the word picks the component, so "%pos.xyz" asks for z, and
// "%pos.(" asks for none. An unknown variable gives 0.0 with flag 0, unlike in the integer reader,
// which gives null and flag 1.
INSTANTIATE_TEST_SUITE_P(
    Float, ValueReaderTest,
    ::testing::Values(
        Case{Reader::kFloat, "2.50,", "2.5", 0, ",\r\n", ""},
        Case{Reader::kFloat, "1.)", "1.0", 0, ")\r\n", ""},
        Case{Reader::kFloat, "7)", "7.0", 0, ")\r\n", ""},
        Case{Reader::kFloat, "-0,", "-0.0", 0, ",\r\n", ""},
        Case{Reader::kFloat, "- 0.25]", "-0.25", 0, "]\r\n", ""},
        Case{Reader::kFloat, "0.1,", "0.100000001", 0, ",\r\n", ""},
        Case{Reader::kFloat, "12345678901234567890,", "1.23456794e+19", 0, ",\r\n", ""},
        // Fifteen digits and one more: the last the integer accumulator
        // holds exactly, and the first that takes the decimal steps.
        Case{Reader::kFloat, "1234567890.12345,", "1.23456794e+09", 0, ",\r\n", ""},
        Case{Reader::kFloat, "1234567890.123456,", "1.23456794e+09", 0, ",\r\n", ""},
        Case{Reader::kFloat, "0.000000000000001)", "1e-15", 0, ")\r\n", ""},
        Case{Reader::kFloat, "-2.5\t", "-2.5", 0, "\t\r\n", ""},
        Case{Reader::kFloat, "-2.5x", "null", 1, "\r\n",
             R("invalid termination of float", "-2.5x")},
        Case{Reader::kFloat, "1e3", "null", 1, "3\r\n", R("invalid termination of float", "1e3")},
        Case{Reader::kFloat, "1.5.2", "null", 1, "2\r\n",
             R("invalid termination of float", "1.5.2")},
        Case{Reader::kFloat, ".5,", "0.0", 0, ".5,\r\n", R(kNoConst, ".5,")},
        Case{Reader::kFloat, "-.5", "null", 1, "5\r\n", R("expected number", "-.5")},
        Case{Reader::kFloat, "cf)", "2.5", 0, ")\r\n", ""},
        Case{Reader::kFloat, "CF)", "2.5", 0, ")\r\n", ""},
        Case{Reader::kFloat, "ci)", "null", 1, ")\r\n", R("'ci' const type != 'float'", "ci)")},
        Case{Reader::kFloat, "cv3)", "null", 1, ")\r\n", R("'cv3' const type != 'float'", "cv3)")},
        Case{Reader::kFloat, "nothing)", "0.0", 0, ")\r\n",
             R("WARNING unknown const name 'nothing'", "nothing)")},
        Case{Reader::kFloat, "%pos.x,", "%pos.x=1.5", 0, ",\r\n", "", "float pos x\n"},
        Case{Reader::kFloat, "%pos.xyz,", "%pos.z=1.5", 0, ",\r\n", "", "float pos z\n"},
        Case{Reader::kFloat, "%pos,", "%pos=1.5", 0, ",\r\n", "", "float pos\n"},
        Case{Reader::kFloat, "%pos.(", "%pos=1.5", 0, "(\r\n", "", "float pos\n"},
        Case{Reader::kFloat, "%pos." + std::string(40, 'm'), "null", 1, "m\r\n",
             R("word limit (40) exceeded", "%pos." + std::string(40, 'm'))},
        Case{Reader::kFloat, "%nope)", "%nope=0.0", 0, ")\r\n",
             R("float variable 'nope' not found!\n", "%nope)"), "float nope\n"},
        Case{Reader::kFloat, "%half.y)", "%half.y=0.5", 0, ")\r\n",
             R("float variable 'half' not found!\n", "%half.y)"), "float half y\n"}));

// A failing component is reported twice, first by the float reader and then by the vector reader
// with its position. The character found instead of a separator is consumed: "[1 2 3]" fails at
// the 2 and leaves " 3]". Without an opening square bracket the text is tried as a constant;
// "(1,2,3)" then stays unread and gives null with flag 0. Only float variables take a component,
// so "%p3.x" leaves ".x" behind.
INSTANTIATE_TEST_SUITE_P(
    Vec3, ValueReaderTest,
    ::testing::Values(
        Case{Reader::kVec3, "[1, 2.5, -3]", "[1.0, 2.5, -3.0]", 0, "\r\n", ""},
        Case{Reader::kVec3, " /* a */ [ 1 ,\r\n 2 // b\r\n , 3 ] ", "[1.0, 2.0, 3.0]", 0, " \r\n",
             ""},
        Case{Reader::kVec3, "[%pos.x, cf, 0]", "[1.5, 2.5, 0.0]", 0, "\r\n", "", "float pos x\n"},
        Case{Reader::kVec3, "[x, 1, 2]", "[0.0, 1.0, 2.0]", 0, "\r\n",
             R("WARNING unknown const name 'x'", "[x, 1, 2]")},
        Case{Reader::kVec3, "[1 2 3]", "null", 1, " 3]\r\n",
             R("comma after 1st float missed in vec3", "[1 2 3]")},
        Case{Reader::kVec3, "[1,2]", "null", 1, "\r\n",
             R("comma after 2nd float missed in vec3", "[1,2]")},
        Case{Reader::kVec3, "[1,2,3,4]", "null", 1, "4]\r\n",
             R("right closing bracket missed in vec3", "[1,2,3,4]")},
        Case{Reader::kVec3, "[1a,2,3]", "null", 1, ",2,3]\r\n",
             R("invalid termination of float", "[1a,2,3]") +
                 R("invalid 1st float in vec3", "[1a,2,3]")},
        Case{Reader::kVec3, "[1,-,3]", "null", 1, "3]\r\n",
             R("expected number", "[1,-,3]") + R("invalid 2nd float in vec3", "[1,-,3]")},
        Case{Reader::kVec3, "[1,2,ci]", "null", 1, "]\r\n",
             R("'ci' const type != 'float'", "[1,2,ci]") +
                 R("invalid 3rd float in vec3", "[1,2,ci]")},
        Case{Reader::kVec3, "(1,2,3)", "null", 0, "(1,2,3)\r\n",
             R("vec3 wrong syntax or const name", "(1,2,3)")},
        Case{Reader::kVec3, "nothing)", "null", 0, ")\r\n",
             R("vec3 wrong syntax or const name", "nothing)")},
        Case{Reader::kVec3, "cv3)", "[1.0, 2.0, 3.0]", 0, ")\r\n", ""},
        Case{Reader::kVec3, "cv4)", "null", 1, ")\r\n", R("'cv4' const type != 'vec3'", "cv4)")},
        Case{Reader::kVec3, "%p3)", "%p3=[1.0, 2.0, 3.0]", 0, ")\r\n", "", "vec3 p3\n"},
        Case{Reader::kVec3, "%p3.x)", "%p3=[1.0, 2.0, 3.0]", 0, ".x)\r\n", "", "vec3 p3\n"},
        Case{Reader::kVec3, "%nope)", "%nope=[0.0, 0.0, 0.0]", 0, ")\r\n",
             R("vec3 variable 'nope' not found!\n", "%nope)"), "vec3 nope\n"}));

INSTANTIATE_TEST_SUITE_P(
    Vec4, ValueReaderTest,
    ::testing::Values(
        Case{Reader::kVec4, "[1, 0, 0, 0.5]", "[1.0, 0.0, 0.0, 0.5]", 0, "\r\n", ""},
        Case{Reader::kVec4, "\r\n[1,2,3,4]", "[1.0, 2.0, 3.0, 4.0]", 0, "\r\n", ""},
        Case{Reader::kVec4, "[1,2,3]", "null", 1, "\r\n",
             R("comma after 3rd float missed in vec4", "[1,2,3]")},
        Case{Reader::kVec4, "[1;", "null", 1, "\r\n",
             R("invalid termination of float", "[1;") + R("invalid 1st float in vec4", "[1;")},
        Case{Reader::kVec4, "[1 ", "null", 1, "", R("comma after 1st float missed in vec4", "", 2)},
        Case{Reader::kVec4, "[1,2 ", "null", 1, "",
             R("comma after 2nd float missed in vec4", "", 2)},
        Case{Reader::kVec4, "[1,x;", "null", 1, "\r\n",
             R("WARNING unknown const name 'x'", "[1,x;") +
                 R("comma after 2nd float missed in vec4", "[1,x;")},
        Case{Reader::kVec4, "[1,-x", "null", 1, "\r\n",
             R("expected number", "[1,-x") + R("invalid 2nd float in vec4", "[1,-x")},
        Case{Reader::kVec4, "[1,2,3e", "null", 1, "\r\n",
             R("invalid termination of float", "[1,2,3e") +
                 R("invalid 3rd float in vec4", "[1,2,3e")},
        Case{Reader::kVec4, "[1,2,3,4e", "null", 1, "\r\n",
             R("invalid termination of float", "[1,2,3,4e") +
                 R("invalid 4th float in vec4", "[1,2,3,4e")},
        Case{Reader::kVec4, "[1,2,3,4,5]", "null", 1, "5]\r\n",
             R("right closing bracket in vec4 missed", "[1,2,3,4,5]")},
        Case{Reader::kVec4, "(", "null", 0, "(\r\n", R("vec4 wrong syntax or const name", "(")},
        Case{Reader::kVec4, "cv4,", "[1.0, 2.0, 3.0, 4.0]", 0, ",\r\n", ""},
        Case{Reader::kVec4, "cv3,", "null", 1, ",\r\n", R("'cv3' const type != 'vec4'", "cv3,")},
        Case{Reader::kVec4, "%p4,", "%p4=[1.0, 2.0, 3.0, 4.0]", 0, ",\r\n", "", "vec4 p4\n"},
        Case{Reader::kVec4, "%p3,", "%p3=[0.0, 0.0, 0.0, 0.0]", 0, ",\r\n",
             R("vec4 variable 'p3' not found!\n", "%p3,"), "vec4 p3\n"}));

// An escaped n becomes CR LF, and a backslash before a character without a special meaning just
// disappears, so \q gives q. A backslash before a line break drops the first character of a
// two-character break: CR LF leaves LF, and LF CR leaves CR. A single CR or LF is kept. U+FFFF
// ends the literal as an error, like the end of the text, but what follows it stays unread. An
// unknown variable gives null here, while an unknown constant gives a placeholder text.
INSTANTIATE_TEST_SUITE_P(
    String, ValueReaderTest,
    ::testing::Values(
        Case{Reader::kString, "\"a\\tb\",", "\"a\\tb\"", 0, ",\r\n", ""},
        Case{Reader::kString, "\"x\\n\")", "\"x\\r\\n\"", 0, ")\r\n", ""},
        Case{Reader::kString, "\"\\\"q\\\"\"", "\"\\\"q\\\"\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"a\\\\b\\q\"", "\"a\\\\bq\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"\"", "\"\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"a\r\nb\"", "\"a\\r\\nb\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"a\\\r\nb\"", "\"a\\nb\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"a\\\n\rb\"", "\"a\\rb\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"a\\\rb\"", "\"a\\rb\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"a\\\nb\"", "\"a\\nb\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"%s %d\"", "\"%s %d\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"\xC3\xA9t\xC3\xA9\"", "\"\xC3\xA9t\xC3\xA9\"", 0, "\r\n", ""},
        Case{Reader::kString, "\"never closed", "null", 1, "", R("expected ending \"", "", 2)},
        Case{Reader::kString, "\"a\\", "null", 1, "", R("expected ending \"", "", 2)},
        Case{Reader::kString, "\"a\xEF\xBF\xBF\"", "null", 1, "\"\r\n",
             R("expected ending \"", "\"a\xEF\xBF\xBF\"")},
        Case{Reader::kString, "cs)", "\"txt\"", 0, ")\r\n", ""},
        Case{Reader::kString, "ci)", "null", 1, ")\r\n", R("'ci' const type != 'string'", "ci)")},
        Case{Reader::kString, "nothing)", "\"???parser error???\"", 0, ")\r\n",
             R("WARNING unknown const name 'nothing'", "nothing)")},
        Case{Reader::kString, "'x'", "\"???parser error???\"", 0, "'x'\r\n", R(kNoConst, "'x'")},
        Case{Reader::kString, "%s1,", "%s1=\"hello\"", 0, ",\r\n", "", "string s1\n"},
        Case{Reader::kString, "%pct,", "%pct=\"100%s\"", 0, ",\r\n", "", "string pct\n"},
        Case{Reader::kString, "%nope,", "null", 1, ",\r\n",
             R("string variable 'nope' not found!\n", "%nope,"), "string nope\n"}));

// Without a callback, or without a varlist, every variable reference fails.
struct MissingCase {
    Reader reader;
    bool callback;  // the reader's callback set, varlist null; else no callbacks
    std::string log;
};

class MissingVariableSupport : public ScriptTest,
                               public ::testing::WithParamInterface<MissingCase> {};

// The same input serves the five readers. The ".x" belongs to the reference only for a float, so
// the rest of the stream is left out of the checks.
TEST_P(MissingVariableSupport, FailsWithFlagSet) {
    const MissingCase& c = GetParam();
    Write("main.ini", "%v.x,");
    TestVariables vars;
    ParseOptions options;
    // Just one of the two halves is supplied, so each row meets a single cause and expects a
    // single report.
    if (c.callback) {
        options.callbacks = TestVariables::All();  // varlist stays null
    } else {
        options.varlist = &vars;
    }
    fs_log::Capture capture;
    ParserPtr p = Open("main.ini", options);
    int flag = 0;
    ParamPtr result(ReadWith(*p, c.reader, &flag));
    EXPECT_EQ(result.get(), nullptr);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(capture.text(), c.log);
    // With callbacks set and no varlist, the reader has to stop before calling: a callback would
    // be handed a null varlist.
    EXPECT_TRUE(vars.calls.empty());
}

// The message carries its own line end, unlike the varlist one below, and names the variable
// without the component.
const std::string kNoCallback =
    R("variable callback not specified: unable to read 'v' variable!\n", "%v.x,");
const std::string kNoVarlist = R("using empty varlist set to get value", "%v.x,");

// Five readers times two causes; the expected text is the same for each reader, as neither message
// names the value's type.
INSTANTIATE_TEST_SUITE_P(All, MissingVariableSupport,
                         ::testing::Values(MissingCase{Reader::kInt, false, kNoCallback},
                                           MissingCase{Reader::kFloat, false, kNoCallback},
                                           MissingCase{Reader::kVec3, false, kNoCallback},
                                           MissingCase{Reader::kVec4, false, kNoCallback},
                                           MissingCase{Reader::kString, false, kNoCallback},
                                           MissingCase{Reader::kInt, true, kNoVarlist},
                                           MissingCase{Reader::kFloat, true, kNoVarlist},
                                           MissingCase{Reader::kVec3, true, kNoVarlist},
                                           MissingCase{Reader::kVec4, true, kNoVarlist},
                                           MissingCase{Reader::kString, true, kNoVarlist}));

// A literal may run over lines, with or without an escape in it; the reader
// keeps the line count.
TEST_F(ScriptTest, StringLiteralOverLinesCountsLines) {
    // Both texts hold two line breaks. The first has a plain CR LF and an escaped one, the second
    // a CR LF and a lone LF, so the pair has to count as one break and the escaped one must not be
    // lost.
    const struct {
        const char* text;
        const char* rendered;
    } cases[] = {{"\"a\r\nb\\\r\nc\" x", "\"a\\r\\nb\\nc\""},
                 {"\"a\r\nb\nc\" x", "\"a\\r\\nb\\nc\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Write("main.ini", c.text);
        ParserPtr p = Open("main.ini");
        int flag = 0;
        ParamPtr s(p->ReadString(&flag));
        // Stops the test on null, as the next line dereferences the result.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(RenderParam(*s), c.rendered);
        // Counting starts at 1, and two breaks inside the literal make 3; the trailing x is still
        // on that line.
        EXPECT_EQ(p->line, 3);
    }
}

// The string result holds its own texts, independent of scratch.
TEST_F(ScriptTest, StringLiteralDoesNotShareScratch) {
    Write("main.ini", "\"first\" \"second\"");
    ParserPtr p = Open("main.ini");
    int flag = 0;
    // Kept alive across the second read. If the value pointed into a buffer the reader reuses, it
    // would render as "second" below.
    ParamPtr a(p->ReadString(&flag));
    // The first read stops right behind its closing quote, so the blank between the literals is
    // passed here.
    p->SkipBlanks();
    ParamPtr b(p->ReadString(&flag));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(RenderParam(*a), "\"first\"");
    EXPECT_EQ(RenderParam(*b), "\"second\"");
}

// A callback answering NaN reaches the value unchanged.
TEST_F(ScriptTest, FloatVariableMayBeNaN) {
    Write("main.ini", "%n)");
    TestVariables vars;
    // NaN compares unequal to everything, itself included, so a reader that tested the value by
    // comparison could mistake it for something else.
    vars.floats = {{"n", std::nanf("")}};
    ParseOptions options;
    options.varlist = &vars;
    options.callbacks = TestVariables::All();
    ParserPtr p = Open("main.ini", options);
    int flag = 0;
    ParamPtr f(p->ReadFloat(&flag));
    ASSERT_NE(f, nullptr);
    // Checked through the rendered text, because comparing the floats with EXPECT_EQ would fail
    // even for the right value.
    EXPECT_EQ(RenderParam(*f), "%n=nan");
}

}  // namespace
}  // namespace script_test
