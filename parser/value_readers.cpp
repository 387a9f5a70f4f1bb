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
// - While the parser's `discard_values` is set (a keyword call's values in a
//   parse that keeps no tree) a value read whole gives null with the flag
//   clear, as an absent one: the same reads, callbacks and reports, no object.
// - With a sink, each value is a construct of its form (LITERAL, VECTOR,
//   VARIABLE_REF, CONSTANT_REF) from its first unit to one past its last; a
//   vector literal's components are values inside its VECTOR.
// - Each form has its own helper, opening with its rule: `word` is what
//   ReadWord reads, `terminator` what IsTerminator accepts, and `{ x }` means
//   x any number of times, `[ x ]` x or nothing.
#include <cstdint>
#include <cstring>

#include "parser/script_parser.h"
#include "language/escapes.h"
#include "language/numbers.h"

namespace {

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
const CBLPARSE_PARAM* ReadConstant(CBLParse& p, CBLPARSE_TYPE type, Message wrong_type, char* name,
                                   int* error) {
    *error = p.ReadWord(name);
    if (*error) return nullptr;
    const CBLPARSE_PARAM* constant = FindConstant(p, name);
    if (constant && constant->type != type) {
        p.Raise(wrong_type, name);
        *error = 1;
        return nullptr;
    }
    return constant;
}

// A '%' reference reads through its type's callback with `varlist`; without
// either the value cannot be had: reported, the flag set, false.
bool VariableReadable(CBLParse& p, bool has_callback, const char* name, int* error) {
    if (!has_callback) {
        p.Raise(Message::kVariableCallbackNotSpecified, name);
        *error = 1;
        return false;
    }
    if (!p.varlist) {
        p.Raise(Message::kEmptyVarlist);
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

// The digits of an int literal at the stream position into `*value`
// (language/numbers.h); how many there were. A digit is never an LF, so
// `line` stays.
[[gnu::always_inline]] inline uint32_t TakeIntRun(CBLParse& p, uint32_t* value) {
    return p.Text().TakeScanned(
        &p.pos, [value](const wchar16* units) { return TakeIntDigits(units, value); });
}

// The digits of a float literal at the stream position into `number`; how
// many there were.
[[gnu::always_inline]] inline uint32_t TakeDecimalRun(CBLParse& p, DecimalAccumulator* number) {
    return p.Text().TakeScanned(
        &p.pos, [number](const wchar16* units) { return number->TakeDigits(units); });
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
        p.Raise(Message::kFloatVariableNotFound, name);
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
        ReadConstant(p, FLOAT, Message::kConstNotFloat, out->name, error);
    if (*error) return false;
    if (!constant) {
        p.Raise(Message::kUnknownConstName, out->name);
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
    const bool any_digit = TakeDecimalRun(p, &number) > 0;
    int c = p.GetChar();
    if (!any_digit) {
        p.Raise(Message::kExpectedNumber);
        *error = 1;
        return false;
    }
    uint32_t fraction_digits = 0;
    if (c == kDecimalPoint) {
        fraction_digits = TakeDecimalRun(p, &number);
        c = p.GetChar();
    }
    if (!IsTerminator(c)) {
        p.Raise(Message::kInvalidFloatTermination);
        *error = 1;
        return false;
    }
    p.UngetChar();
    out->value = FloatFromDigits(number.Value(), fraction_digits, negative);
    return true;
}

// float = '-' float_literal | float_literal | float_variable | float_constant
// (blanks may follow the '-').
// Everything ReadFloat does except making the object. False where ReadFloat
// returns null; the flag then says, as there, whether that is fatal.
bool ReadFloatValue(CBLParse& p, int* error, FloatValue* out) {
    const uint32_t start = p.pos;
    const int c = p.GetChar();
    if (c == kVariableMark) {
        CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::VARIABLE_REF, FLOAT, start, error);
        return ReadFloatVariable(p, error, out);
    }
    const bool negative = c == kMinusSign;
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
        p.Raise(Message::kIntVariableNotFound, name);
        *error = 1;
        return nullptr;
    }
    if (p.discard_values) return nullptr;
    return Made(&p, new CBLPARSE_INT(name, value), name);
}

// int_constant = word, naming an int constant; an unknown name is a warning
// and gives 0.
CBLPARSE_INT* ReadIntConstant(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    const CBLPARSE_PARAM* constant = ReadConstant(p, INT, Message::kConstNotInt, name, error);
    if (*error) return nullptr;
    if (!constant) {
        p.Raise(Message::kUnknownConstName, name);
        if (p.discard_values) return nullptr;
        return Made(&p, new CBLPARSE_INT(nullptr, 0));
    }
    if (p.discard_values) return nullptr;
    return Made(&p, new CBLPARSE_INT(nullptr, static_cast<const CBLPARSE_INT*>(constant)->value));
}

// int_literal = digit { digit }, then a terminator (left unread). The value
// wraps modulo 2^32 (there is no range check) and is negated for `negative`
// (a '-' read already).
CBLPARSE_INT* ReadIntLiteral(CBLParse& p, bool negative, int* error) {
    uint32_t value = 0;
    const bool any_digit = TakeIntRun(p, &value) > 0;
    const int c = p.GetChar();
    if (!any_digit) {
        p.Raise(Message::kExpectedNumber);
        *error = 1;
        return nullptr;
    }
    if (!IsTerminator(c)) {
        p.Raise(Message::kInvalidIntTermination);
        *error = 1;
        return nullptr;
    }
    p.UngetChar();
    if (p.discard_values) return nullptr;
    return Made(&p, new CBLPARSE_INT(nullptr, SignedInt(value, negative)));
}

}  // namespace

// ---- integers ----

// int = '-' int_literal | int_literal | int_variable | int_constant
// (blanks may follow the '-').
CBLPARSE_INT* CBLParse::ReadInt(int* error) {
    const uint32_t start = pos;
    const int c = GetChar();
    if (c == kVariableMark) {
        CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::VARIABLE_REF, INT, start, error);
        return ReadIntVariable(*this, error);
    }
    const bool negative = c == kMinusSign;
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
    if (discard_values) return nullptr;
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
    static constexpr Message kInvalid[3] = {Message::kVec3Invalid1st, Message::kVec3Invalid2nd,
                                            Message::kVec3Invalid3rd};
    static constexpr Message kComma[2] = {Message::kVec3Comma1st, Message::kVec3Comma2nd};
    static constexpr Message kBracket = Message::kVec3Bracket;
    static constexpr Message kNotFound = Message::kVec3VariableNotFound;
    static constexpr Message kWrongSyntax = Message::kVec3WrongSyntax;
    static constexpr Message kWrongType = Message::kConstNotVec3;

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
    static constexpr Message kInvalid[4] = {Message::kVec4Invalid1st, Message::kVec4Invalid2nd,
                                            Message::kVec4Invalid3rd, Message::kVec4Invalid4th};
    static constexpr Message kComma[3] = {Message::kVec4Comma1st, Message::kVec4Comma2nd,
                                          Message::kVec4Comma3rd};
    static constexpr Message kBracket = Message::kVec4Bracket;
    static constexpr Message kNotFound = Message::kVec4VariableNotFound;
    static constexpr Message kWrongSyntax = Message::kVec4WrongSyntax;
    static constexpr Message kWrongType = Message::kConstNotVec4;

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
            p.Raise(Kind::kInvalid[i]);
            return nullptr;
        }
        v[i] = component.value;
        p.SkipBlanks();
        const int separator = p.GetChar();
        if (i + 1 < Kind::kCount) {
            if (separator != kListSeparator) {
                p.Raise(Kind::kComma[i]);
                *error = 1;
                return nullptr;
            }
        } else if (separator != kVectorClose) {
            p.Raise(Kind::kBracket);
            *error = 1;
            return nullptr;
        }
    }
    if (p.discard_values) return nullptr;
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
    if (!Kind::Call(p, v, name)) p.Raise(Kind::kNotFound, name);
    if (p.discard_values) return nullptr;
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
        p.Raise(Kind::kWrongSyntax);
        return nullptr;
    }
    if (p.discard_values) return nullptr;
    return Made(&p, Kind::FromConstant(constant));
}

// vector = vector_literal | vector_variable | vector_constant, after blanks:
// the shared body of ReadVec3 and ReadVec4.
template <typename Kind>
typename Kind::Result* ReadVector(CBLParse& p, int* error) {
    p.SkipBlanks();
    const uint32_t start = p.pos;
    const int c = p.GetChar();
    if (c == kVectorOpen) {
        CBLPARSE_SYNTAX_SCOPE value(p, CBLPARSE_NODE::VECTOR, Kind::kType, start, error);
        return ReadVectorLiteral<Kind>(p, error);
    }
    if (c == kVariableMark) {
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
        p.Raise(Message::kStringVariableNotFound, name);
        *error = 1;
        return nullptr;
    }
    value[kStringVariableSize - 1] = 0;  // a callback that forgot its NUL
    if (p.discard_values) return nullptr;
    return MadeString(&p, new CBLPARSE_STRING(name, value), name, true);
}

// escape = 'n' | 't' | line_break | character, the '\' read already; what
// each gives is language/escapes.h's. Appends to out[*n]; false at the end of
// the text.
bool ReadEscape(CBLParse& p, wchar16* out, uint32_t* n) {
    const int c = p.GetChar();
    if (c == kEndOfText) return false;
    if (IsLineBreak(c)) {
        const int after = p.GetChar();
        if (EscapedBreakPair(c, after)) {
            out[(*n)++] = wchar16(after);
        } else {
            if (after != kEndOfText) p.UngetChar();
            out[(*n)++] = wchar16(c);
        }
    } else {
        *n += EscapedUnits(c, out + *n);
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
            int32_t line = p.line;
            p.Text().Take(&p.pos, [out, &n, &line](wchar16 plain) {
                if (plain == kQuote || plain == kEscapeMark || plain == kEndOfText || plain == 0) {
                    return false;
                }
                out[n++] = plain;
                if (plain == kLineFeed) ++line;
                return true;
            });
            p.line = line;
        }
        const int c = p.GetChar();
        if (c == kQuote) {
            out[n] = 0;
            if (p.discard_values) return nullptr;
            return MadeString(&p, new CBLPARSE_STRING(out), nullptr, true);
        }
        if (c == kEndOfText) break;
        if (c != kEscapeMark) {
            out[n++] = wchar16(c);
        } else if (!ReadEscape(p, out, &n)) {
            break;
        }
    }
    out[n] = 0;
    p.Raise(Message::kExpectedEndingQuote);
    *error = 1;
    return nullptr;
}

// string_constant = word, naming a string constant. An unknown name is a
// warning and gives the text "???parser error???".
CBLPARSE_STRING* ReadStringConstant(CBLParse& p, int* error) {
    char name[kIdentifierSize];
    const CBLPARSE_PARAM* constant = ReadConstant(p, STRING, Message::kConstNotString, name, error);
    if (*error) return nullptr;
    if (!constant) {
        p.Raise(Message::kUnknownConstName, name);
        if (p.discard_values) return nullptr;
        return MadeString(&p, new CBLPARSE_STRING(nullptr, "???parser error???"), nullptr, true);
    }
    const char* value = static_cast<const CBLPARSE_STRING*>(constant)->value;
    if (p.discard_values) return nullptr;
    return MadeString(&p, new CBLPARSE_STRING(nullptr, value), nullptr, value != nullptr);
}

}  // namespace

// string = string_literal | string_variable | string_constant
CBLPARSE_STRING* CBLParse::ReadString(int* error) {
    const uint32_t start = pos;
    const int c = GetChar();
    if (c == kQuote) {
        CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::LITERAL, STRING, start, error);
        return ReadStringLiteral(*this, error);
    }
    if (c == kVariableMark) {
        CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::VARIABLE_REF, STRING, start, error);
        return ReadStringVariable(*this, error);
    }
    UngetChar();
    CBLPARSE_SYNTAX_SCOPE value(*this, CBLPARSE_NODE::CONSTANT_REF, STRING, start, error);
    return ReadStringConstant(*this, error);
}
