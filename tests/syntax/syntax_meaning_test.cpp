// The meaning of an analysis, read from its trees' tokens: values by the
// language's rules, constants and declarations in force, nesting and includes.
// The trees come from parses played by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/syntax/fake_parse.h"
#include "tests/syntax/syntax_fixture.h"

namespace {

using namespace syntax_test;

// Nine significant digits tell any two different floats apart, so a wrong last bit shows up in the
// output. A value with no exact float form shows its rounding: 0.001 gives 0.00100000005, while
// 2.5 stays 2.5 and negative zero prints as -0.
std::string Float(float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(f));
    return buffer;
}

// A value that is not present gives "-" whatever its type, and then the variable's name is lost
// too. Otherwise the name goes in front, so difficulty read as 2 gives "%difficulty=2".
std::string RenderValue(const CBLPARSE_MEANING_VALUE& v) {
    if (!v.present) return "-";
    std::string out = v.variable.empty() ? "" : "%" + v.variable + "=";
    switch (v.type) {
        case INT:
            return out + std::to_string(v.int_value);
        case FLOAT:
            return out + Float(v.floats[0]);
        case STRING: {
            // Only CR, LF and TAB are escaped below. A quote or backslash inside the text goes out
            // as it is, so expected strings hold bare inner quotes.
            out += '"';
            for (const char c : v.narrow) {
                if (c == '\r') {
                    out += "\\r";
                } else if (c == '\n') {
                    out += "\\n";
                } else if (c == '\t') {
                    out += "\\t";
                } else {
                    out += c;
                }
            }
            // The UTF-16 text says the same, unless written otherwise.
            if (Utf8(v.wide) != v.narrow) out += "|wide:" + Utf8(v.wide);
            return out + '"';
        }
        case VEC3:
        case VEC4: {
            out += "[";
            for (int i = 0; i < (v.type == VEC3 ? 3 : 4); ++i) {
                out += (i ? ", " : "") + Float(v.floats[i]);
            }
            return out + "]";
        }
    }
    return "?";
}

// Calls one a line, indented by their block depth, after the constants
// ("$name=value") and the includes ("include 'name' taken").
std::string Render(const CBLPARSE_MEANING& m) {
    // Constants, includes and calls come out as three groups, each in stored order, so the result
    // does not show how they were interleaved in the source. A test of that order has to show it
    // through the values the calls receive.
    std::string out;
    for (const CBLPARSE_MEANING_CONSTANT& c : m.constants) {
        out += "$" + c.name + "=" + RenderValue(c.value) + "\n";
    }
    for (const CBLPARSE_MEANING_INCLUDE& i : m.includes) {
        // The "#" index depends on whether the directive has an entered file, not on "taken": an
        // untaken include that was read anyway gives "include 'low.ini' #3".
        out += "include '" + i.name + "'" + (i.taken ? " taken" : "") +
               (i.included != kNoSyntaxIndex ? " #" + std::to_string(i.included) : "") + "\n";
    }
    for (const CBLPARSE_MEANING_CALL& call : m.calls) {
        // Parents are indices into m.calls. Each step up adds two spaces, so a call inside two
        // nested blocks is indented by four.
        for (uint32_t p = call.parent; p != kNoSyntaxIndex; p = m.calls[p].parent) out += "  ";
        out += call.name + "(";
        for (std::size_t i = 0; i < call.values.size(); ++i) {
            out += (i ? ", " : "") + RenderValue(call.values[i]);
        }
        out += ")\n";
    }
    return out;
}

// Plays a single file from entry to exit and reads the meaning of the finished analysis. A text
// whose includes must be entered needs its own FakeParse, as there is only one parser here.
CBLPARSE_MEANING MeaningOfText(const char* annotated,
                               const CBLPARSE_ANALYSIS_OPTIONS& options = {}) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    parse.Enter(top, annotated);
    parse.Leave(top);
    return MeaningOf(parse.Finish(), options);
}

struct Case {
    const char* annotated;
    const char* meaning;
};

TEST(SyntaxMeaning, ValuesAreReadAsTheParsersReadersReadThem) {
    // The less obvious numbers: 4294967297 is 2^32 + 1 and wraps to 1; 2147483648 is 2^31 and
    // becomes the lowest int. 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to
    // 16777216.
    const Case cases[] = {
        // Ints wrap modulo 2^32; blanks and comments may follow the '-'.
        {"«d!n(«ti», «ti», «ti», «ti»)»\n"
         "«cn(«l42», «l- /* m */ 7», «l4294967297», «l2147483648»)»",
         "n(42, -7, 1, -2147483648)\n"},
        // Floats: digits, '.', digits; one division; -0 keeps its sign.
        {"«d!F(«tf», «tFloat», «tf», «tf», «tf», «tf»)»\n"
         "«cf(«l2.50», «l1.», «l-0», «l3», «l0.001», «l16777217»)»",
         "f(2.5, 1, -0, 3, 0.00100000005, 16777216)\n"},
        {"«d!f(«tf»)» «cf(«l123456789012345678901234.5»)»", "f(1.23456789e+23)\n"},
        {"«d!f(«tf»)» «cf(«l0.1000000000000000000000000001»)»", "f(0.100000001)\n"},
        // Strings: escapes decoded, line breaks kept, "\n" as CR LF.
        {"«d!s(«ts»)»\n«cs(«l\"He said \\\"hi\\\",\\tthen\\n\"»)» «cs(«l\"\\q \\\\ é\"»)»"
         " «cs(«l\"a\r\nb\\\r\nc\"»)»",
         "s(\"He said \"hi\",\\tthen\\r\\n\")\ns(\"q \\ é\")\ns(\"a\\r\\nb\\nc\")\n"},
        // Vectors: every component a float value.
        {"«d!p(«tv3», «tV4 colour»)» «cp(«v[«l-1.5», «l0», «l2»]», «v[«l1», «l0.5», «l0», «l1»]»)»",
         "p([-1.5, 0, 2], [1, 0.5, 0, 1])\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Render(MeaningOfText(c.annotated)), c.meaning) << c.annotated;
    }
}

TEST(SyntaxMeaning, ConstantsResolveNewestFirstWithoutCase) {
    // In the shadowing case the last a(x) gives "-": the newest x is a float and a takes an int,
    // and the search does not fall back to the older int x. The first a(x) still gives 1, because
    // it stands before the second definition.
    const Case cases[] = {
        {"«k$Speed(F, «l2.5»)» «k$lives(i, «l3»)» «k$start(i, «rLIVES»)»\n"
         "«k$sky(v4, «v[«l0.25», «l0.5», «l1», «l1»]»)» «k$t(s, «l\"Harrow\"»)»\n"
         "«d!config(«tf», «ti», «ti», «tv4», «ts»)»\n"
         "«cconfig(«rspeed», «rLives», «rstart», «rSKY», «rt»)»",
         "$speed=2.5\n$lives=3\n$start=3\n$sky=[0.25, 0.5, 1, 1]\n$t=\"Harrow\"\n"
         "config(2.5, 3, 3, [0.25, 0.5, 1, 1], \"Harrow\")\n"},
        // A name defined again shadows the older one, whatever its type,
        // from there on.
        {"«k$x(i, «l1»)» «d!a(«ti»)» «ca(«rx»)» «k$x(f, «l2»)» «d!b(«tf»)» «cb(«rx»)» «ca(«rx»)»",
         "$x=1\n$x=2\na(1)\nb(2)\na(-)\n"},
        // Unknown names: 0, 0.0, "???parser error???", and for a vector
        // nothing (a constant keeps its type's default).
        {"«d!v(«ti», «tf», «ts», «tv3»)» «cv(«rno», «rno», «rno», «rno»)» «k$d(v4, «rnowhere»)»",
         "$d=[0, 0, 0, 1]\nv(0, 0, \"???parser error???\", -)\n"},
        // A string constant's text goes through its narrow form.
        {"«k$s(s, «l\"\xF0\x9F\x98\x80\"»)» «d!t(«ts»)» «ct(«rs»)»",
         "$s=\"\xF0\x9F\x98\x80\"\nt(\"\xF0\x9F\x98\x80\")\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Render(MeaningOfText(c.annotated)), c.meaning) << c.annotated;
    }
}

TEST(SyntaxMeaning, BlocksNestCallsAndEndTheirDeclarations) {
    // The inner group declares nothing itself, so its Tag(2) rests on the declaration in the
    // enclosing block.
    const CBLPARSE_MEANING m = MeaningOfText(
        "«d!Group()» «d!Name(«ts»)»\n"
        "«cGroup() «b{\n  «d!Tag(«ti»)»\n  «cTag(«l1»)» «cgroup() «b{ «cTag(«l2»)» }»»\n}»»\n"
        "«d!tag(«tf»)» «cTAG(«l3»)» «cName(«l^s\"x\"»)»");
    EXPECT_EQ(Render(m), "group()\n  tag(1)\n  group()\n    tag(2)\ntag(3)\nname(\"x\")\n");
    // Ends the test on a wrong count, so the indexing of declarations below stays in bounds. Both
    // tag declarations are kept, although the first went out of force with its block.
    ASSERT_EQ(m.declarations.size(), 4u);
    EXPECT_EQ(m.declarations[2].name, "tag");
    EXPECT_EQ(m.declarations[2].types, std::vector<CBLPARSE_TYPE>{INT});
    EXPECT_EQ(m.declarations[1].types, std::vector<CBLPARSE_TYPE>{STRING});
    // tag(3) is a float call: the block's int declaration has ended.
    EXPECT_EQ(m.calls[4].values[0].type, FLOAT);
    EXPECT_EQ(m.calls[4].file, 0u);
}

TEST(SyntaxMeaning, VariablesAreAskedOfTheCallbacks) {
    struct Vars {
        static bool Int(int* out, const char* name, void*) {
            // strcmp gives nonzero for a different name, so this callback knows "difficulty" alone
            // and %nope ends up without a value.
            if (std::strcmp(name, "difficulty")) return false;
            *out = 2;
            return true;
        }
        static bool Float(float* out, const char* name, char member, void*) {
            // Refusing "speed" does not lead to "-" as it does for an int: the expected result is
            // a present value of 0.
            if (std::strcmp(name, "pos")) return false;
            *out = member == 'y' ? 4.0f : 1.5f;
            // The member arrives as one character, so %pos.yy is asked for as 'y' and gives 4,
            // while %pos.x gives 1.5.
            return true;
        }
        static bool Vec3(float out[3], const char*, void*) {
            // Sets the first component alone. The expected [1, 0, 0] thus also checks that
            // components a callback leaves untouched read as 0.
            out[0] = 1.0f;
            return true;
        }
        static bool String(char out[256], const char*, void*) {
            std::strcpy(out, "Ada");
            return true;
        }
    };
    int varlist = 0;
    CBLPARSE_ANALYSIS_OPTIONS options;
    options.varlist = &varlist;
    options.callbacks.int_callback = Vars::Int;
    options.callbacks.float_callback = Vars::Float;
    options.callbacks.vec3_callback = Vars::Vec3;
    options.callbacks.string_callback = Vars::String;
    const char* script =
        "«d!v(«ti», «tf», «tf», «tf», «tv3», «ts», «ti», «tv4»)»\n"
        "«cv(«a%difficulty», «a%pos.x», «a%pos.yy», «a%speed», «a%wind», «a%hero», «a%nope», "
        "«a%w»)»";
    EXPECT_EQ(Render(MeaningOfText(script, options)),
              "v(%difficulty=2, %pos=1.5, %pos=4, %speed=0, %wind=[1, 0, 0], %hero=\"Ada\", -, "
              "-)\n");
    // Without callbacks no variable has a value.
    EXPECT_EQ(Render(MeaningOfText(script)), "v(-, -, -, -, -, -, -, -)\n");
}

TEST(SyntaxMeaning, TakenIncludesBringTheirFileWhereTheyStand) {
    FakeParse parse;
    CBLParse& top = parse.File("game.ini");
    CBLParse& keys = parse.File("./keys.ini", &top);
    CBLParse& high = parse.File("high.ini", &top);
    CBLParse& low = parse.File("low.ini", &top);
    // The text is played up to each pause mark in turn. The directives without a mark have no file
    // entered for them, so they render without an index.
    parse.Enter(top,
                "«i!include(«l\"keys.ini\"»¦)»\n"
                "«cLevel(«rtitle») «b{\n"
                "  «j!include_if_int(«rquality» >= «l2», «l\"high.ini\"»¦)»\n"
                "  «j!include_if_int(«rquality»<«l2», «l\"low.ini\"»¦)»\n"
                "  «j!include_if_float(«l1.5» != «l1.5», «l\"low.ini\"»)»\n"
                "  «i!include(«l\"\"»)»\n"
                "}»»\n"
                "«cShadows(«rdone»)»");
    parse.Enter(
        keys,
        "«d!Level(«ts»)» «d!Shadows(«ti»)» «k$title(s, «l\"Harbour\"»)» «k$quality(i, «l2»)»");
    parse.Leave(keys);
    // Moves the top file on to its next pause. This has to come after keys.ini is left, because
    // the condition on quality needs the constant defined there.
    parse.Play(top);
    parse.Enter(high, "«cShadows(«l4096»)» «k$done(i, «l1»)»");
    parse.Leave(high);
    parse.Play(top);
    // The false marks the file as not taken. It still gets index 3, but its Shadows(512) must not
    // appear among the calls.
    parse.Enter(low, "«cShadows(«l512»)»", false);
    parse.Leave(low);
    parse.Leave(top);
    const CBLPARSE_MEANING m = MeaningOf(parse.Finish(), {});
    EXPECT_EQ(Render(m),
              "$title=\"Harbour\"\n$quality=2\n$done=1\n"
              "include 'keys.ini' taken #1\n"
              "include 'high.ini' taken #2\n"
              "include 'low.ini' #3\n"
              "include 'low.ini'\n"
              "include ''\n"
              "level(\"Harbour\")\n"
              "  shadows(4096)\n"
              "shadows(1)\n");
    // The call stands in high.ini yet is nested under level from game.ini, so block depth carries
    // across files. File indices follow the order of entry: game.ini 0, keys.ini 1, high.ini 2,
    // low.ini 3.
    EXPECT_EQ(m.calls[1].file, 2u);
    EXPECT_EQ(m.constants[2].file, 2u);
}

}  // namespace
