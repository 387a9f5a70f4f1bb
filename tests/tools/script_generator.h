// script_generator.h - random scripts, mostly valid, for holding two readings
// of the language to each other.
//
// Contract:
// - ScriptGenerator(seed).Next() gives a folder of files: "main.ini" first,
//   then the files it may include ("inc1.ini", "sub/inc2.ini", ...). The same
//   seed gives the same scripts.
// - A script declares keywords (every type letter, either case), defines
//   constants of every type (some from others, some of the wrong type),
//   calls keywords with literals (signs, big numbers, fractions), strings
//   with escapes, vectors, constant names and variables (of VariableNames(),
//   some unknown; rarely where the caller has none), opens blocks, and includes files, plainly and
//   under conditions that hold or do not, with comments and odd blanks between the parts. About one
//   script in three gets a mistake: a character dropped, doubled or put in, or a statement that
//   breaks a rule.
// - No test framework here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/xorshift.h"

namespace script_generator {

// The variables a generated script may name and that a test's callbacks know
// (ints, floats, vec3s, vec4s, strings; "nothing" is never known).
struct VariableNames {
    static constexpr const char* kInt = "count";
    static constexpr const char* kFloat = "speed";
    static constexpr const char* kVec3 = "wind";
    static constexpr const char* kVec4 = "sky";
    static constexpr const char* kString = "hero";
};

struct GeneratedScript {
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes; "main.ini" first
};

class ScriptGenerator {
public:
    explicit ScriptGenerator(uint64_t seed) : random_(seed * 0x9E3779B97F4A7C15ull) {}

    // With `variables`, values name variables now and then; without, a
    // variable is a mistake and comes rarely.
    GeneratedScript Next(bool variables = true) {
        GeneratedScript out;
        variables_ = variables;
        keywords_.clear();
        constants_.clear();
        const uint32_t includes = Pick(4);
        include_names_.clear();
        for (uint32_t i = 1; i <= includes; ++i) {
            include_names_.push_back((Pick(3) == 0 ? "sub/inc" : "inc") + std::to_string(i) +
                                     ".ini");
        }
        out.files.push_back({"main.ini", File(0)});
        for (uint32_t i = 0; i < includes; ++i) {
            out.files.push_back({include_names_[i], File(i + 1)});
        }
        if (Pick(3) == 0) {
            std::string& victim = out.files[Pick(uint32_t(out.files.size()))].second;
            Mistake(victim);
        }
        return out;
    }

private:
    struct Keyword {
        std::string name;
        std::vector<int> types;  // 0 int, 1 float, 2 string, 3 vec3, 4 vec4
    };
    struct Constant {
        std::string name;
        int type;
    };

    uint32_t Pick(uint32_t bound) { return random_.Next(bound); }
    bool Chance(uint32_t in) { return Pick(in) == 0; }

    // A name written in any case.
    std::string Cased(const std::string& name) {
        std::string s = name;
        if (Chance(3)) {
            for (char& c : s) {
                if (Chance(2) && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            }
        }
        return s;
    }

    // Blanks and comments between two parts.
    std::string Gap() {
        switch (Pick(12)) {
            case 0:
                return "  ";
            case 1:
                return "\n";
            case 2:
                return " /* note */ ";
            case 3:
                return "\t";
            case 4:
                return " // to the end\n";
            case 5:
                return "\r\n";
            default:
                return Chance(2) ? " " : "";
        }
    }

    std::string Int() {
        switch (Pick(8)) {
            case 0:
                return "-" + Gap() + std::to_string(Pick(100));
            case 1:
                return "2147483648";
            case 2:
                return "4294967297";
            case 3:
                return "0007";
            default:
                return std::to_string(Pick(1000));
        }
    }
    std::string Float() {
        switch (Pick(8)) {
            case 0:
                return "-" + std::to_string(Pick(10)) + "." + std::to_string(Pick(1000));
            case 1:
                return std::to_string(Pick(10)) + ".";
            case 2:
                return "123456789012345678901234.5";
            case 3:
                return "0.000001";
            case 4:
                return std::to_string(Pick(50));
            default:
                return std::to_string(Pick(100)) + "." + std::to_string(Pick(100));
        }
    }
    std::string String() {
        static const char* const pieces[] = {"a",   "Harbour", " ",    "\\\"",   "\\\\",
                                             "\\t", "\\n",     "\\q",  "é",      "😀",
                                             "\\r", "x,y",     "//no", "/*no*/", "%nv"};
        std::string s = "\"";
        for (uint32_t n = Pick(5); n > 0; --n) s += pieces[Pick(sizeof pieces / sizeof *pieces)];
        return s + "\"";
    }

    // A constant of `type`, or "" when there is none.
    std::string ConstantOf(int type) {
        std::vector<std::string> names;
        for (const Constant& c : constants_) {
            if (c.type == type) names.push_back(c.name);
        }
        if (names.empty()) return "";
        return Cased(names[Pick(uint32_t(names.size()))]);
    }

    std::string Variable(int type) {
        if (Chance(12)) return "%nothing";
        switch (type) {
            case 0:
                return std::string("%") + VariableNames::kInt;
            case 1: {
                std::string v = std::string("%") + VariableNames::kFloat;
                if (Chance(2)) v += Chance(2) ? ".x" : ".yz";
                return v;
            }
            case 2:
                return std::string("%") + VariableNames::kString;
            case 3:
                return std::string("%") + VariableNames::kVec3;
            default:
                return std::string("%") + VariableNames::kVec4;
        }
    }

    std::string Value(int type, bool variables = true) {
        const uint32_t how = Pick(10);
        if (how == 0 && variables && (variables_ || Chance(40))) return Variable(type);
        if (how <= 2) {
            const std::string c = ConstantOf(Chance(20) ? int(Pick(5)) : type);
            if (!c.empty()) return c;
        }
        switch (type) {
            case 0:
                return Int();
            case 1:
                return Float();
            case 2:
                return String();
            default: {
                std::string v = "[" + Gap();
                const int n = type == 3 ? 3 : 4;
                for (int i = 0; i < n; ++i) {
                    if (i) v += "," + Gap();
                    v += Value(1, false);
                }
                return v + Gap() + "]";
            }
        }
    }

    std::string TypeLetter(int type) {
        static const char* const letters[][2] = {
            {"i", "n"}, {"f", "F"}, {"s", "S"}, {"v3", "V3"}, {"v4", "V4"}};
        return letters[type][Pick(2)];
    }

    std::string Declaration() {
        Keyword k;
        k.name = "k" + std::to_string(Pick(8));
        for (uint32_t n = Pick(4); n > 0; --n) k.types.push_back(int(Pick(5)));
        std::string s = "!" + Cased(k.name) + "(";
        for (std::size_t i = 0; i < k.types.size(); ++i) {
            if (i) s += "," + Gap();
            s += TypeLetter(k.types[i]);
            if (Chance(4)) s += " name" + std::to_string(i);
        }
        keywords_.push_back(k);
        return s + ")";
    }

    std::string ConstantDef() {
        Constant c{"c" + std::to_string(Pick(6)), int(Pick(5))};
        std::string s = "$" + Cased(c.name) + "(" + TypeLetter(c.type) + "," + Gap() +
                        Value(c.type, false) + ")";
        constants_.push_back(c);
        return s;
    }

    std::string Call(int depth, uint32_t file) {
        if (keywords_.empty() || Chance(60)) return "undeclared(1)";
        const Keyword& k = keywords_[Pick(uint32_t(keywords_.size()))];
        std::string s = Cased(k.name) + Gap() + "(";
        for (std::size_t i = 0; i < k.types.size(); ++i) {
            if (i) s += Gap() + "," + Gap();
            s += Value(k.types[i]);
        }
        s += ")";
        if (Chance(15)) s += ";";
        if (depth < 3 && Chance(4)) {
            s += Gap() + "{" + Gap();
            for (uint32_t n = Pick(4); n > 0; --n) s += Statement(depth + 1, file) + Gap() + "\n";
            s += "}";
        }
        return s;
    }

    // An include of a later file (so that includes end), now and then a
    // missing one or the file itself.
    std::string Include(uint32_t file) {
        std::string name;
        if (file < include_names_.size()) {
            name = include_names_[file + Pick(uint32_t(include_names_.size()) - file)];
            if (file > 0 && name.rfind("sub/", 0) == 0 &&
                include_names_[file - 1].rfind("sub/", 0) == 0) {
                name = name.substr(4);  // relative to the including file's folder
            }
        } else {
            name = Chance(2) ? "missing.ini" : "";
        }
        const std::string quoted = "\"" + name + "\"";
        static const char* const ops[] = {"==", "!=", ">", "<", ">=", "<="};
        switch (Pick(4)) {
            case 0:
                return "!include_if_int(" + Value(0) + Gap() + ops[Pick(6)] + Gap() + Value(0) +
                       ", " + quoted + ")";
            case 1:
                return "!include_if_float(" + Value(1) + " " + ops[Pick(6)] + " " + Value(1) + "," +
                       Gap() + quoted + ")";
            default:
                return "!include(" + Gap() + quoted + Gap() + ")";
        }
    }

    std::string Statement(int depth, uint32_t file) {
        switch (Pick(10)) {
            case 0:
            case 1:
                return Declaration();
            case 2:
                return ConstantDef();
            case 3:
                return Include(file);
            case 4:
                return Chance(3) ? "// a comment\n" : "/* a\nlonger comment */";
            default:
                return Call(depth, file);
        }
    }

    std::string File(uint32_t file) {
        std::string s;
        if (file == 0 || Chance(2)) {
            for (uint32_t n = 1 + Pick(3); n > 0; --n) s += Declaration() + "\n";
        }
        for (uint32_t n = 1 + Pick(10); n > 0; --n) s += Statement(0, file) + Gap() + "\n";
        if (Chance(6)) s.pop_back();  // no line break at the end
        return s;
    }

    // One mistake somewhere in the text.
    void Mistake(std::string& text) {
        if (text.empty()) {
            text = "(";
            return;
        }
        const std::size_t at = Pick(uint32_t(text.size()));
        static const char* const inserts[] = {"(", ")", ",", "}",  "{", "\"", "[",  "]", "$",
                                              "!", "%", ";", "/*", "x", "1",  "\\", ".", "@"};
        switch (Pick(4)) {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, text[at]);
                break;
            case 2:
                text.insert(at, inserts[Pick(sizeof inserts / sizeof *inserts)]);
                break;
            default:
                text.insert(at, Chance(2) ? "\n!q(x)\n" : "\nk1(\"open\n");
                break;
        }
    }

    xorshift::Xorshift64 random_;
    bool variables_ = true;
    std::vector<Keyword> keywords_;
    std::vector<Constant> constants_;
    std::vector<std::string> include_names_;
};

}  // namespace script_generator
