// value_readers.cpp - ReadInt, ReadFloat, ReadVec3, ReadVec4 and ReadString.
//
// Contract:
// - Each reader reads one value written as a literal, as a '%' variable
//   reference (resolved through the parser's callback with `varlist`) or as the
//   bare name of a constant, and returns a new parameter object owned by the
//   caller, or null.
// - The caller passes a flag holding 0. Fatal failures store a nonzero value
//   there; the warnings (unknown constant, float/vector variable not found,
//   vector syntax) leave it 0. Null with the flag 0 means the value is absent.
// - Out of memory for the result (its object, its name or its texts): "out of
//   memory" is reported, the result is null and the flag stays 0 (the caller
//   appends nothing, as for an absent value).
// - ReadInt, ReadFloat and ReadString start at the current position; the vector
//   readers skip blanks first. On success the stream stands just after the
//   value.
#include <cstdint>
#include <cstring>

#include "parser/cblparse.h"
#include "support/ascii.h"

namespace {

inline bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// The value parameter of the newest constant named `name`, or null.
const CBLPARSE_PARAM* FindConstant(const CBLPARSE_KEYWORD* constants, const char* name) {
    for (const CBLPARSE_KEYWORD* c = constants; c; c = c->next) {
        if (ascii_equal_no_case(c->name, name)) return c->params;
    }
    return nullptr;
}

// A '%' reference reads through its type's callback with `varlist`; without
// either the value cannot be had: reported, the flag set, false.
bool VariableReadable(CBLParse& p, bool has_callback, const char* name, int* error) {
    if (!has_callback) {
        p.ReportError("variable callback not specified: unable to read '%s' variable!\n", name);
        *error = 1;
        return false;
    }
    if (!p.varlist) {
        p.ReportError("using empty varlist set to get value");
        *error = 1;
        return false;
    }
    return true;
}

// Every result goes through here, so that running out of memory is said once.
// A result counts as made only with everything it was given: its object, the
// copy of the variable's `name`, and for a string both of its texts.
template <typename T>
T* Made(CBLParse* parser, T* object, const char* name = nullptr) {
    if (object && (!name || object->name)) return object;
    delete object;
    parser->NoteOutOfMemory();
    parser->ReportError("out of memory");
    return nullptr;
}

// A string is whole when it has its texts and both say the same: a conversion
// that ran out of memory gives an empty text beside a non-empty one.
CBLPARSE_STRING* MadeString(CBLParse* parser, CBLPARSE_STRING* object, const char* name,
                            bool has_text) {
    if (object && has_text &&
        (!object->value || !object->wvalue ||
         (object->value[0] == 0) != (object->wvalue[0] == 0))) {
        delete object;
        object = nullptr;
    }
    return Made(parser, object, name);
}

// Reads the decimal digits at the stream position straight from the text (a
// digit is never an LF, so `line` stays) and returns how many there were.
// `take` receives each digit's value. The stream fields are held in locals so
// that the accumulator's stores cannot make the compiler reload them.
template <typename Take>
inline uint32_t TakeDigits(CBLParse& p, Take&& take) {
    const wchar16* const text = p.text;
    const uint32_t size = p.size;
    const uint32_t start = p.pos;
    uint32_t pos = start;
    while (pos < size && IsDigit(text[pos])) take(text[pos++] - '0');
    p.pos = pos;
    return pos - start;
}

// value = value * 10 + digit in double precision, digit by digit. While the
// value stays below 2^53 every such step is exact, so an integer accumulator
// gives the very same bits without a floating-point multiply per digit; past
// fifteen digits the double steps take over from the exact value.
class DecimalAccumulator {
public:
    void Take(int digit) {
        if (!in_double_) {
            if (digits_ < 15) {
                exact_ = exact_ * 10 + uint64_t(digit);
                ++digits_;
                return;
            }
            number_ = double(exact_);
            in_double_ = true;
        }
        number_ = number_ * 10.0 + digit;
    }
    double Value() const { return in_double_ ? number_ : double(exact_); }

private:
    uint64_t exact_ = 0;
    int digits_ = 0;
    bool in_double_ = false;
    double number_ = 0.0;
};

// 10^k by k multiplications by 10.0 starting from 1.0: the powers up to 10^22
// are exact doubles, so they come from a table; beyond, the multiplications
// go on one by one as they would have.
double PowerOfTen(uint32_t k) {
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint32_t kLast = sizeof kExact / sizeof kExact[0] - 1;
    if (k <= kLast) return kExact[k];
    double power = kExact[kLast];
    for (uint32_t i = kLast; i < k; ++i) power *= 10.0;
    return power;
}

// A float as ReadFloat reads it, without an object: a vector literal needs
// only its components' values, and an object per component cost an
// allocation and a free three or four times per vector.
struct FloatValue {
    float value = 0.0f;
    char member = 0;
    bool variable = false;  // read through a '%' reference named `name`
    char name[kIdentifierSize];
};

// Everything ReadFloat does except making the object. False where ReadFloat
// returns null; the flag then says, as there, whether that is fatal.
bool ReadFloatValue(CBLParse& p, int* error, FloatValue* out) {
    char* const name = out->name;
    bool negative = false;
    int c = p.GetChar();
    if (c == '-') {
        negative = true;
        p.SkipBlanks();
    } else if (c == '%') {
        *error = p.ReadWord(name);
        if (*error) return false;
        char member = 0;
        *error = p.ReadMember(&member);
        if (*error) return false;
        if (!VariableReadable(p, p.float_callback != nullptr, name, error)) return false;
        float value = 0.0f;
        if (!p.float_callback(&value, name, member, p.varlist)) {
            // Not fatal: the value is what the callback left (0.0 as preset).
            p.ReportError("float variable '%s' not found!\n", name);
        }
        out->value = value;
        out->member = member;
        out->variable = true;
        return true;
    } else {
        p.UngetChar();
        if (!IsDigit(c)) {
            *error = p.ReadWord(name);
            if (*error) return false;
            const CBLPARSE_PARAM* constant = FindConstant(p.constants, name);
            if (!constant) {
                p.ReportError("WARNING unknown const name '%s'", name);
                out->value = 0.0f;
                return true;
            }
            if (constant->type != FLOAT) {
                p.ReportError("'%s' const type != 'float'", name);
                *error = 1;
                return false;
            }
            out->value = static_cast<const CBLPARSE_FLOAT*>(constant)->value;
            return true;
        }
    }

    // Integer digits, then an optional '.' and fraction digits, accumulated
    // into one number and divided once; no exponent.
    DecimalAccumulator number;
    const auto take = [&number](int digit) { number.Take(digit); };
    const bool any_digit = TakeDigits(p, take) > 0;
    c = p.GetChar();
    if (!any_digit) {
        p.ReportError("expected number");
        *error = 1;
        return false;
    }
    uint32_t fraction_digits = 0;
    if (c == '.') {
        fraction_digits = TakeDigits(p, take);
        c = p.GetChar();
    }
    if (!IsTerminator(c)) {
        p.ReportError("invalid termination of float");
        *error = 1;
        return false;
    }
    p.UngetChar();
    double result = number.Value() / PowerOfTen(fraction_digits);
    if (negative) result = -result;
    out->value = float(result);
    return true;
}

}  // namespace

// ---- integers ----

CBLPARSE_INT* CBLParse::ReadInt(int* error) {
    char name[kIdentifierSize];
    bool negative = false;
    int c = GetChar();
    if (c == '-') {
        negative = true;
        SkipBlanks();
    } else if (c == '%') {
        *error = ReadWord(name);
        if (*error) return nullptr;
        if (!VariableReadable(*this, int_callback != nullptr, name, error)) return nullptr;
        int value = 0;
        if (!int_callback(&value, name, varlist)) {
            ReportError("int variable '%s' not found!\n", name);
            *error = 1;
            return nullptr;
        }
        return Made(this, new CBLPARSE_INT(name, value), name);
    } else {
        UngetChar();
        if (!IsDigit(c)) {
            *error = ReadWord(name);
            if (*error) return nullptr;
            const CBLPARSE_PARAM* constant = FindConstant(constants, name);
            if (!constant) {
                ReportError("WARNING unknown const name '%s'", name);
                return Made(this, new CBLPARSE_INT(nullptr, 0));
            }
            if (constant->type != INT) {
                ReportError("'%s' const type != 'int'", name);
                *error = 1;
                return nullptr;
            }
            return Made(
                this, new CBLPARSE_INT(nullptr, static_cast<const CBLPARSE_INT*>(constant)->value));
        }
    }

    // Decimal digits, wrapping modulo 2^32: there is no range check.
    uint32_t value = 0;
    const bool any_digit =
        TakeDigits(*this, [&value](int digit) { value = value * 10u + uint32_t(digit); }) > 0;
    c = GetChar();
    if (!any_digit) {
        ReportError("expected number");
        *error = 1;
        return nullptr;
    }
    if (!IsTerminator(c)) {
        ReportError("invalid termination of integer");
        *error = 1;
        return nullptr;
    }
    UngetChar();
    if (negative) value = 0u - value;
    return Made(this, new CBLPARSE_INT(nullptr, int32_t(value)));
}

// ---- floats ----

CBLPARSE_FLOAT* CBLParse::ReadFloat(int* error) {
    FloatValue f;
    if (!ReadFloatValue(*this, error, &f)) return nullptr;
    if (f.variable) return Made(this, new CBLPARSE_FLOAT(f.name, f.member, f.value), f.name);
    return Made(this, new CBLPARSE_FLOAT(nullptr, 0, f.value));
}

// ---- vectors ----

namespace {

// One vector kind: its callback, messages and result class.
struct Vec3Kind {
    using Result = CBLPARSE_VEC3;
    static constexpr int kCount = 3;
    static constexpr CBLPARSE_TYPE kType = VEC3;
    static constexpr const char* kInvalid[4] = {"invalid 1st float in vec3",
                                                "invalid 2nd float in vec3",
                                                "invalid 3rd float in vec3", nullptr};
    static constexpr const char* kComma[3] = {"comma after 1st float missed in vec3",
                                              "comma after 2nd float missed in vec3", nullptr};
    static constexpr const char* kBracket = "right closing bracket missed in vec3";
    static constexpr const char* kNotFound = "vec3 variable '%s' not found!\n";
    static constexpr const char* kWrongSyntax = "vec3 wrong syntax or const name";
    static constexpr const char* kWrongType = "'%s' const type != 'vec3'";

    static bool Call(const CBLParse& p, float* out, const char* name) {
        return p.vec3_callback(out, name, p.varlist);
    }
    static bool HasCallback(const CBLParse& p) { return p.vec3_callback != nullptr; }
    static Result* Make(const char* name, const float* v) {
        return new CBLPARSE_VEC3(name, v[0], v[1], v[2]);
    }
    static Result* FromConstant(const CBLPARSE_PARAM* c) {
        const auto* v = static_cast<const CBLPARSE_VEC3*>(c);
        return new CBLPARSE_VEC3(nullptr, v->x, v->y, v->z);
    }
};

struct Vec4Kind {
    using Result = CBLPARSE_VEC4;
    static constexpr int kCount = 4;
    static constexpr CBLPARSE_TYPE kType = VEC4;
    static constexpr const char* kInvalid[4] = {
        "invalid 1st float in vec4", "invalid 2nd float in vec4", "invalid 3rd float in vec4",
        "invalid 4th float in vec4"};
    static constexpr const char* kComma[3] = {"comma after 1st float missed in vec4",
                                              "comma after 2nd float missed in vec4",
                                              "comma after 3rd float missed in vec4"};
    static constexpr const char* kBracket = "right closing bracket in vec4 missed";
    static constexpr const char* kNotFound = "vec4 variable '%s' not found!\n";
    static constexpr const char* kWrongSyntax = "vec4 wrong syntax or const name";
    static constexpr const char* kWrongType = "'%s' const type != 'vec4'";

    static bool Call(const CBLParse& p, float* out, const char* name) {
        return p.vec4_callback(out, name, p.varlist);
    }
    static bool HasCallback(const CBLParse& p) { return p.vec4_callback != nullptr; }
    static Result* Make(const char* name, const float* v) {
        return new CBLPARSE_VEC4(name, v[0], v[1], v[2], v[3]);
    }
    static Result* FromConstant(const CBLPARSE_PARAM* c) {
        const auto* v = static_cast<const CBLPARSE_VEC4*>(c);
        return new CBLPARSE_VEC4(nullptr, v->x, v->y, v->z, v->w);
    }
};

// The shared body of ReadVec3 and ReadVec4.
template <typename Kind>
typename Kind::Result* ReadVector(CBLParse& p, int* error) {
    p.SkipBlanks();
    const int c = p.GetChar();

    if (c == '[') {
        float v[Kind::kCount];
        for (int i = 0; i < Kind::kCount; ++i) {
            p.SkipBlanks();
            FloatValue component;
            if (!ReadFloatValue(p, error, &component) || *error) {
                p.ReportError("%s", Kind::kInvalid[i]);
                return nullptr;
            }
            v[i] = component.value;
            p.SkipBlanks();
            const int separator = p.GetChar();
            if (i + 1 < Kind::kCount) {
                if (separator != ',') {
                    p.ReportError("%s", Kind::kComma[i]);
                    *error = 1;
                    return nullptr;
                }
            } else if (separator != ']') {
                p.ReportError("%s", Kind::kBracket);
                *error = 1;
                return nullptr;
            }
        }
        return Made(&p, Kind::Make(nullptr, v));
    }

    char name[kIdentifierSize];
    if (c == '%') {
        *error = p.ReadWord(name);
        if (*error) return nullptr;
        if (!VariableReadable(p, Kind::HasCallback(p), name, error)) return nullptr;
        float v[Kind::kCount] = {};
        if (!Kind::Call(p, v, name)) {
            // Not fatal: the vector is what the callback left (zeros as preset).
            p.ReportError(Kind::kNotFound, name);
        }
        return Made(&p, Kind::Make(name, v), name);
    }

    p.UngetChar();
    *error = p.ReadWord(name);
    if (*error) return nullptr;
    const CBLPARSE_PARAM* constant = FindConstant(p.constants, name);
    if (!constant) {
        p.ReportError("%s", Kind::kWrongSyntax);
        return nullptr;
    }
    if (constant->type != Kind::kType) {
        p.ReportError(Kind::kWrongType, name);
        *error = 1;
        return nullptr;
    }
    return Made(&p, Kind::FromConstant(constant));
}

}  // namespace

CBLPARSE_VEC3* CBLParse::ReadVec3(int* error) {
    return ReadVector<Vec3Kind>(*this, error);
}

CBLPARSE_VEC4* CBLParse::ReadVec4(int* error) {
    return ReadVector<Vec4Kind>(*this, error);
}

// ---- strings ----

CBLPARSE_STRING* CBLParse::ReadString(int* error) {
    char name[kIdentifierSize];
    int c = GetChar();

    if (c == '%') {
        *error = ReadWord(name);
        if (*error) return nullptr;
        if (!VariableReadable(*this, string_callback != nullptr, name, error)) return nullptr;
        char value[kStringVariableSize] = {};
        if (!string_callback(value, name, varlist)) {
            ReportError("string variable '%s' not found!\n", name);
            *error = 1;
            return nullptr;
        }
        value[kStringVariableSize - 1] = 0;  // a callback that forgot its NUL
        return MadeString(this, new CBLPARSE_STRING(name, value), name, true);
    }

    if (c == '"') {
        // Collect into scratch. Every character read gives at most one
        // character, except "\n" which gives two for two, and the opening quote
        // gives none: the literal and its NUL always fit the `size` characters.
        uint32_t n = 0;
        for (;;) {
            // Plain characters straight from the text, counting line breaks as
            // GetChar would; the quote, the backslash and U+FFFF (which reads
            // as the end) go through the cases below.
            while (pos < size) {
                const wchar16 plain = text[pos];
                if (plain == '"' || plain == '\\' || plain == 0xFFFF) break;
                scratch[n++] = plain;
                if (plain == '\n') ++line;
                ++pos;
            }
            c = GetChar();
            if (c == '\\') {
                c = GetChar();
                if (c == 'n') {
                    scratch[n++] = '\r';
                    scratch[n++] = '\n';
                    continue;
                }
                if (c == 't') {
                    scratch[n++] = '\t';
                    continue;
                }
                if (c == '\r' || c == '\n') {
                    // A line break gives one character: the second of a CR LF or
                    // LF CR pair, or the lone CR or LF.
                    const int after = GetChar();
                    if ((c == '\r' && after == '\n') || (c == '\n' && after == '\r')) {
                        scratch[n++] = wchar16(after);
                    } else {
                        if (after != kEndOfText) UngetChar();
                        scratch[n++] = wchar16(c);
                    }
                    continue;
                }
                if (c != kEndOfText) {
                    scratch[n++] = wchar16(c);
                    continue;
                }
            } else if (c == '"') {
                scratch[n] = 0;
                return MadeString(this, new CBLPARSE_STRING(scratch), nullptr, true);
            } else if (c != kEndOfText) {
                scratch[n++] = wchar16(c);
                continue;
            }
            scratch[n] = 0;
            ReportError("expected ending \"");
            *error = 1;
            return nullptr;
        }
    }

    UngetChar();
    *error = ReadWord(name);
    if (*error) return nullptr;
    const CBLPARSE_PARAM* constant = FindConstant(constants, name);
    if (!constant) {
        ReportError("WARNING unknown const name '%s'", name);
        return MadeString(this, new CBLPARSE_STRING(nullptr, "???parser error???"), nullptr, true);
    }
    if (constant->type != STRING) {
        ReportError("'%s' const type != 'string'", name);
        *error = 1;
        return nullptr;
    }
    const char* text = static_cast<const CBLPARSE_STRING*>(constant)->value;
    return MadeString(this, new CBLPARSE_STRING(nullptr, text), nullptr, text != nullptr);
}
