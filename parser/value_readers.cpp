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
// - With a sink, each value is a construct of its form (LITERAL, VECTOR,
//   VARIABLE_REF, CONSTANT_REF) from its first unit to one past its last; a
//   vector literal's components are values inside its VECTOR.
// - Each form has its own helper, opening with its rule: `word` is what
//   ReadWord reads, `terminator` what IsTerminator accepts, and `{ x }` means
//   x any number of times, `[ x ]` x or nothing.
#include <cstdint>
#include <cstring>

#include "parser/script_parser.h"
#include "support/ascii.h"

namespace {

inline bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// The value parameter of the newest constant named `name`, or null.
const CBLPARSE_PARAM* FindConstant(const CBLParse& p, const char* name) {
    const CBLPARSE_KEYWORD* constant = FindNamed(p.constant_index, p.constants, name);
    return constant ? constant->params : nullptr;
}

// constant = word, naming a constant of `type`; the word goes to `name`.
// Returns the constant's value parameter. Null with the flag set when the word
// cannot be read or the constant has another type (reported with `wrong_type`,
// a format taking the name); null with the flag clear when no constant has
// that name, which each reader answers in its own way.
const CBLPARSE_PARAM* ReadConstant(CBLParse& p, CBLPARSE_TYPE type, const char* wrong_type,
                                   char* name, int* error) {
    *error = p.ReadWord(name);
    if (*error) return nullptr;
    const CBLPARSE_PARAM* constant = FindConstant(p, name);
    if (constant && constant->type != type) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, wrong_type, name);
        *error = 1;
        return nullptr;
    }
    return constant;
}

// A '%' reference reads through its type's callback with `varlist`; without
// either the value cannot be had: reported, the flag set, false.
bool VariableReadable(CBLParse& p, bool has_callback, const char* name, int* error) {
    if (!has_callback) {
        p.Raise(CBLPARSE_SEVERITY::ERROR,
                "variable callback not specified: unable to read '%s' variable!\n", name);
        *error = 1;
        return false;
    }
    if (!p.varlist) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, "using empty varlist set to get value");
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
    parser->ReportOutOfMemory();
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

// A run of digits read straight from the text (a digit is never an LF, so
// `line` stays): `in_piece` reads it up to the NUL behind the current piece,
// which ends every run there, and is called again in each next piece while
// the run reaches a piece's end. Returns how many units the run took.
template <typename InPiece>
inline uint32_t TakeRunAcrossPieces(CBLParse& p, InPiece&& in_piece) {
    const uint32_t start = p.pos;
    if (start >= p.size) return 0;  // an empty parser has no text at all
    in_piece();
    if (p.pos == p.limit) [[unlikely]] {
        while (p.pos == p.limit && p.NextPiece()) in_piece();
    }
    return p.pos - start;
}

// The decimal digits at the stream position; `take` receives each digit's
// value. The stream fields are held in locals so that the accumulator's
// stores cannot make the compiler reload them.
template <typename Take>
inline uint32_t TakeDigits(CBLParse& p, Take&& take) {
    return TakeRunAcrossPieces(p, [&p, &take] {
        const wchar16* const text = p.text;
        const uint32_t base = p.base;
        uint32_t pos = p.pos;
        while (IsDigit(text[pos - base])) take(text[pos++ - base] - '0');
        p.pos = pos;
    });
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

    // Take for every decimal digit at the stream position; returns how many
    // there were. The exact digits, nearly all of them, take a tight loop
    // with the accumulator in registers.
    uint32_t TakeRun(CBLParse& p) {
        return TakeRunAcrossPieces(p, [this, &p] { TakeRunInPiece(p); });
    }

private:
    void TakeRunInPiece(CBLParse& p) {
        const wchar16* const text = p.text;
        const uint32_t base = p.base;
        uint32_t pos = p.pos;
        if (!in_double_) {
            uint64_t exact = exact_;
            int digits = digits_;
            for (uint32_t digit; digits < 15 && (digit = uint32_t(text[pos - base]) - '0') <= 9;
                 ++digits, ++pos) {
                exact = exact * 10 + digit;
            }
            exact_ = exact;
            digits_ = digits;
        }
        while (IsDigit(text[pos - base])) Take(text[pos++ - base] - '0');
        p.pos = pos;
    }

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

// float_variable = '%' word [ '.' member ], the '%' read already. The value
// comes from the float callback; a name it does not know is a warning, and the
// value is then what the callback left (0.0 as preset).
bool ReadFloatVariable(CBLParse& p, int* error, FloatValue* out) {
    char* const name = out->name;
    *error = p.ReadWord(name);
    if (*error) return false;
    char member = 0;
    *error = p.ReadMember(&member);
    if (*error) return false;
    if (!VariableReadable(p, p.callbacks.float_callback != nullptr, name, error)) return false;
    float value = 0.0f;
    if (!p.callbacks.float_callback(&value, name, member, p.varlist)) {
        p.Raise(CBLPARSE_SEVERITY::WARNING, "float variable '%s' not found!\n", name);
    }
    out->value = value;
    out->member = member;
    out->variable = true;
    return true;
}

// float_constant = word, naming a float constant; an unknown name is a warning
// and gives 0.0.
bool ReadFloatConstant(CBLParse& p, int* error, FloatValue* out) {
    const CBLPARSE_PARAM* constant =
        ReadConstant(p, FLOAT, "'%s' const type != 'float'", out->name, error);
    if (*error) return false;
    if (!constant) {
        p.Raise(CBLPARSE_SEVERITY::WARNING, "WARNING unknown const name '%s'", out->name);
        out->value = 0.0f;
        return true;
    }
    out->value = static_cast<const CBLPARSE_FLOAT*>(constant)->value;
    return true;
}

// float_literal = digit { digit } [ '.' { digit } ], then a terminator (left
// unread); no exponent. The digits are accumulated into one number, divided
// once, and negated for `negative` (a '-' read already).
bool ReadFloatLiteral(CBLParse& p, bool negative, int* error, FloatValue* out) {
    DecimalAccumulator number;
    const bool any_digit = number.TakeRun(p) > 0;
    int c = p.GetChar();
    if (!any_digit) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, "expected number");
        *error = 1;
        return false;
    }
    uint32_t fraction_digits = 0;
    if (c == '.') {
        fraction_digits = number.TakeRun(p);
        c = p.GetChar();
    }
    if (!IsTerminator(c)) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, "invalid termination of float");
        *error = 1;
        return false;
    }
    p.UngetChar();
    double result = number.Value() / PowerOfTen(fraction_digits);
    if (negative) result = -result;
    out->value = float(result);
    return true;
}

// float = '-' float_literal | float_literal | float_variable | float_constant
// (blanks may follow the '-').
// Everything ReadFloat does except making the object. False where ReadFloat
// returns null; the flag then says, as there, whether that is fatal.
bool ReadFloatValue(CBLParse& p, int* error, FloatValue* out) {
    const uint32_t start = p.pos;
    const int c = p.GetChar();
    if (c == '%') {
        CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::VARIABLE_REF, FLOAT, start, error);
        return ReadFloatVariable(p, error, out);
    }
    const bool negative = c == '-';
    if (negative) {
        p.SkipBlanks();
    } else {
        p.UngetChar();
        if (!IsDigit(c)) {
            CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::CONSTANT_REF, FLOAT, start, error);
            return ReadFloatConstant(p, error, out);
        }
    }
    CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::LITERAL, FLOAT, start, error);
    return ReadFloatLiteral(p, negative, error, out);
}

// int_variable = '%' word, the '%' read already. The value comes from the int
// callback; a name it does not know is fatal.
CBLPARSE_INT* ReadIntVariable(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    *error = p.ReadWord(name);
    if (*error) return nullptr;
    if (!VariableReadable(p, p.callbacks.int_callback != nullptr, name, error)) return nullptr;
    int value = 0;
    if (!p.callbacks.int_callback(&value, name, p.varlist)) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, "int variable '%s' not found!\n", name);
        *error = 1;
        return nullptr;
    }
    return Made(&p, new CBLPARSE_INT(name, value), name);
}

// int_constant = word, naming an int constant; an unknown name is a warning
// and gives 0.
CBLPARSE_INT* ReadIntConstant(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    const CBLPARSE_PARAM* constant = ReadConstant(p, INT, "'%s' const type != 'int'", name, error);
    if (*error) return nullptr;
    if (!constant) {
        p.Raise(CBLPARSE_SEVERITY::WARNING, "WARNING unknown const name '%s'", name);
        return Made(&p, new CBLPARSE_INT(nullptr, 0));
    }
    return Made(&p, new CBLPARSE_INT(nullptr, static_cast<const CBLPARSE_INT*>(constant)->value));
}

// int_literal = digit { digit }, then a terminator (left unread). The value
// wraps modulo 2^32 (there is no range check) and is negated for `negative`
// (a '-' read already).
CBLPARSE_INT* ReadIntLiteral(CBLParse& p, bool negative, int* error) {
    uint32_t value = 0;
    const bool any_digit =
        TakeDigits(p, [&value](int digit) { value = value * 10u + uint32_t(digit); }) > 0;
    const int c = p.GetChar();
    if (!any_digit) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, "expected number");
        *error = 1;
        return nullptr;
    }
    if (!IsTerminator(c)) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, "invalid termination of integer");
        *error = 1;
        return nullptr;
    }
    p.UngetChar();
    if (negative) value = 0u - value;
    return Made(&p, new CBLPARSE_INT(nullptr, int32_t(value)));
}

}  // namespace

// ---- integers ----

// int = '-' int_literal | int_literal | int_variable | int_constant
// (blanks may follow the '-').
CBLPARSE_INT* CBLParse::ReadInt(int* error) {
    const uint32_t start = pos;
    const int c = GetChar();
    if (c == '%') {
        CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::VARIABLE_REF, INT, start, error);
        return ReadIntVariable(*this, error);
    }
    const bool negative = c == '-';
    if (negative) {
        SkipBlanks();
    } else {
        UngetChar();
        if (!IsDigit(c)) {
            CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::CONSTANT_REF, INT, start, error);
            return ReadIntConstant(*this, error);
        }
    }
    CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::LITERAL, INT, start, error);
    return ReadIntLiteral(*this, negative, error);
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
        return p.callbacks.vec3_callback(out, name, p.varlist);
    }
    static bool HasCallback(const CBLParse& p) { return p.callbacks.vec3_callback != nullptr; }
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
        return p.callbacks.vec4_callback(out, name, p.varlist);
    }
    static bool HasCallback(const CBLParse& p) { return p.callbacks.vec4_callback != nullptr; }
    static Result* Make(const char* name, const float* v) {
        return new CBLPARSE_VEC4(name, v[0], v[1], v[2], v[3]);
    }
    static Result* FromConstant(const CBLPARSE_PARAM* c) {
        const auto* v = static_cast<const CBLPARSE_VEC4*>(c);
        return new CBLPARSE_VEC4(nullptr, v->x, v->y, v->z, v->w);
    }
};

// vector_literal = '[' float { ',' float } ']' with kCount floats, the '['
// read already; blanks may stand around every float. A float read through a
// '%' reference gives just its value.
template <typename Kind>
typename Kind::Result* ReadVectorLiteral(CBLParse& p, int* error) {
    float v[Kind::kCount];
    for (int i = 0; i < Kind::kCount; ++i) {
        p.SkipBlanks();
        FloatValue component;
        if (!ReadFloatValue(p, error, &component) || *error) {
            p.Raise(CBLPARSE_SEVERITY::ERROR, "%s", Kind::kInvalid[i]);
            return nullptr;
        }
        v[i] = component.value;
        p.SkipBlanks();
        const int separator = p.GetChar();
        if (i + 1 < Kind::kCount) {
            if (separator != ',') {
                p.Raise(CBLPARSE_SEVERITY::ERROR, "%s", Kind::kComma[i]);
                *error = 1;
                return nullptr;
            }
        } else if (separator != ']') {
            p.Raise(CBLPARSE_SEVERITY::ERROR, "%s", Kind::kBracket);
            *error = 1;
            return nullptr;
        }
    }
    return Made(&p, Kind::Make(nullptr, v));
}

// vector_variable = '%' word, the '%' read already. The value comes from the
// kind's callback; a name it does not know is a warning, and the vector is
// then what the callback left (zeros as preset).
template <typename Kind>
typename Kind::Result* ReadVectorVariable(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    *error = p.ReadWord(name);
    if (*error) return nullptr;
    if (!VariableReadable(p, Kind::HasCallback(p), name, error)) return nullptr;
    float v[Kind::kCount] = {};
    if (!Kind::Call(p, v, name)) p.Raise(CBLPARSE_SEVERITY::WARNING, Kind::kNotFound, name);
    return Made(&p, Kind::Make(name, v), name);
}

// vector_constant = word, naming a constant of the kind. An unknown name is a
// warning ("wrong syntax or const name") and gives no value.
template <typename Kind>
typename Kind::Result* ReadVectorConstant(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    const CBLPARSE_PARAM* constant = ReadConstant(p, Kind::kType, Kind::kWrongType, name, error);
    if (*error) return nullptr;
    if (!constant) {
        p.Raise(CBLPARSE_SEVERITY::WARNING, "%s", Kind::kWrongSyntax);
        return nullptr;
    }
    return Made(&p, Kind::FromConstant(constant));
}

// vector = vector_literal | vector_variable | vector_constant, after blanks:
// the shared body of ReadVec3 and ReadVec4.
template <typename Kind>
typename Kind::Result* ReadVector(CBLParse& p, int* error) {
    p.SkipBlanks();
    const uint32_t start = p.pos;
    const int c = p.GetChar();
    if (c == '[') {
        CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::VECTOR, Kind::kType, start, error);
        return ReadVectorLiteral<Kind>(p, error);
    }
    if (c == '%') {
        CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::VARIABLE_REF, Kind::kType, start, error);
        return ReadVectorVariable<Kind>(p, error);
    }
    p.UngetChar();
    CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::CONSTANT_REF, Kind::kType, start, error);
    return ReadVectorConstant<Kind>(p, error);
}

}  // namespace

CBLPARSE_VEC3* CBLParse::ReadVec3(int* error) {
    return ReadVector<Vec3Kind>(*this, error);
}

CBLPARSE_VEC4* CBLParse::ReadVec4(int* error) {
    return ReadVector<Vec4Kind>(*this, error);
}

// ---- strings ----

namespace {

// string_variable = '%' word, the '%' read already. The value comes from the
// string callback (at most kStringVariableSize - 1 bytes); a name it does not
// know is fatal.
CBLPARSE_STRING* ReadStringVariable(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    *error = p.ReadWord(name);
    if (*error) return nullptr;
    if (!VariableReadable(p, p.callbacks.string_callback != nullptr, name, error)) return nullptr;
    char value[kStringVariableSize] = {};
    if (!p.callbacks.string_callback(value, name, p.varlist)) {
        p.Raise(CBLPARSE_SEVERITY::ERROR, "string variable '%s' not found!\n", name);
        *error = 1;
        return nullptr;
    }
    value[kStringVariableSize - 1] = 0;  // a callback that forgot its NUL
    return MadeString(&p, new CBLPARSE_STRING(name, value), name, true);
}

// escape = 'n' | 't' | line_break | character, the '\' read already.
// "\n" gives CR LF, "\t" a TAB, an escaped line break its last character (the
// second of a CR LF or LF CR pair, or the lone CR or LF), any other character
// itself. Appends to out[*n]; false at the end of the text.
bool ReadEscape(CBLParse& p, wchar16* out, uint32_t* n) {
    const int c = p.GetChar();
    if (c == kEndOfText) return false;
    if (c == 'n') {
        out[(*n)++] = '\r';
        out[(*n)++] = '\n';
    } else if (c == 't') {
        out[(*n)++] = '\t';
    } else if (c == '\r' || c == '\n') {
        const int after = p.GetChar();
        if ((c == '\r' && after == '\n') || (c == '\n' && after == '\r')) {
            out[(*n)++] = wchar16(after);
        } else {
            if (after != kEndOfText) p.UngetChar();
            out[(*n)++] = wchar16(c);
        }
    } else {
        out[(*n)++] = wchar16(c);
    }
    return true;
}

// string_literal = '"' { character | '\' escape } '"', the opening quote read
// already; characters (line breaks too) stand for themselves. A literal the
// text ends in is fatal.
// The text is collected in the work buffer: every character read gives at
// most one character, except "\n" which gives two for two, and the opening
// quote gives none, so the literal and its NUL always fit its `size` units.
CBLPARSE_STRING* ReadStringLiteral(CBLParse& p, int* error) {
    wchar16* const out = p.scratch;
    uint32_t n = 0;
    for (;;) {
        // Plain characters straight from the text, counting line breaks as
        // GetChar would; the quote, the backslash and U+FFFF (which reads as
        // the end) go through the cases below.
        {
            const wchar16* const text = p.text;
            const uint32_t base = p.base, limit = p.limit;
            uint32_t pos = p.pos;
            int32_t line = p.line;
            while (pos < limit) {
                const wchar16 plain = text[pos - base];
                if (plain == '"' || plain == '\\' || plain == kEndOfText) break;
                out[n++] = plain;
                if (plain == '\n') ++line;
                ++pos;
            }
            p.pos = pos;
            p.line = line;
        }
        const int c = p.GetChar();
        if (c == '"') {
            out[n] = 0;
            return MadeString(&p, new CBLPARSE_STRING(out), nullptr, true);
        }
        if (c == kEndOfText) break;
        if (c != '\\') {
            out[n++] = wchar16(c);
        } else if (!ReadEscape(p, out, &n)) {
            break;
        }
    }
    out[n] = 0;
    p.Raise(CBLPARSE_SEVERITY::ERROR, "expected ending \"");
    *error = 1;
    return nullptr;
}

// string_constant = word, naming a string constant. An unknown name is a
// warning and gives the text "???parser error???".
CBLPARSE_STRING* ReadStringConstant(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    const CBLPARSE_PARAM* constant =
        ReadConstant(p, STRING, "'%s' const type != 'string'", name, error);
    if (*error) return nullptr;
    if (!constant) {
        p.Raise(CBLPARSE_SEVERITY::WARNING, "WARNING unknown const name '%s'", name);
        return MadeString(&p, new CBLPARSE_STRING(nullptr, "???parser error???"), nullptr, true);
    }
    const char* value = static_cast<const CBLPARSE_STRING*>(constant)->value;
    return MadeString(&p, new CBLPARSE_STRING(nullptr, value), nullptr, value != nullptr);
}

}  // namespace

// string = string_literal | string_variable | string_constant
CBLPARSE_STRING* CBLParse::ReadString(int* error) {
    const uint32_t start = pos;
    const int c = GetChar();
    if (c == '"') {
        CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::LITERAL, STRING, start, error);
        return ReadStringLiteral(*this, error);
    }
    if (c == '%') {
        CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::VARIABLE_REF, STRING, start, error);
        return ReadStringVariable(*this, error);
    }
    UngetChar();
    CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::CONSTANT_REF, STRING, start, error);
    return ReadStringConstant(*this, error);
}
