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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parser/script_parser.h"
#include "language/escapes.h"
#include "language/numbers.h"
#include "parser/parse_heap.h"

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

// The common number literals, read straight from the piece the cursor holds:
// [ '-' ] digit { digit } (an int) or [ '-' ] digit { digit } [ '.' { digit } ]
// (a float) with a terminator after it, no blanks after the '-', all of it in
// the piece. The value is the full reader's: an int's digits wrap alike, and a
// float of at most 15 digits is exact in the integer accumulator as in the
// decimal one. Anything else gives false with nothing read, and the full
// reader takes it.
[[gnu::always_inline]] inline bool ReadShortInt(CBLParse& p, int32_t* value) {
    const wchar16* const start = p.Text().Ahead(p.pos);
    if (!start) return false;
    const bool negative = *start == kMinusSign;
    const wchar16* const first = start + negative;
    const wchar16* at = first;
    uint32_t v = 0;
    for (uint32_t d; (d = uint32_t(*at) - '0') <= 9; ++at) v = IntDigitStep(v, d);
    if (at == first || !IsTerminator(*at)) return false;
    p.pos += uint32_t(at - start);
    *value = SignedInt(v, negative);
    return true;
}

[[gnu::always_inline]] inline bool ReadShortFloat(CBLParse& p, float* value) {
    const wchar16* const start = p.Text().Ahead(p.pos);
    if (!start) return false;
    const bool negative = *start == kMinusSign;
    const wchar16* const first = start + negative;
    const wchar16* at = first;
    uint64_t exact = 0;
    for (uint32_t d; (d = uint32_t(*at) - '0') <= 9; ++at) exact = exact * 10 + d;
    const uint32_t whole_digits = uint32_t(at - first);
    if (whole_digits == 0) return false;
    uint32_t fraction_digits = 0;
    if (*at == kDecimalPoint) {
        const wchar16* const fraction = ++at;
        for (uint32_t d; (d = uint32_t(*at) - '0') <= 9; ++at) exact = exact * 10 + d;
        fraction_digits = uint32_t(at - fraction);
    }
    if (whole_digits + fraction_digits > 15 || !IsTerminator(*at)) return false;
    p.pos += uint32_t(at - start);
    *value = FloatFromDigits(double(exact), fraction_digits, negative);
    return true;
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
    if (int32_t value; !sink && ReadShortInt(*this, &value)) {
        return Made(this, new CBLPARSE_INT(nullptr, value));
    }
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
    // A short literal first; an observed parse shows every form as it is read,
    // so it takes the full reader.
    if (float value; !sink && ReadShortFloat(*this, &value)) {
        return Made(this, new CBLPARSE_FLOAT(nullptr, 0, value));
    }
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
        // A short literal first, as in ReadFloat.
        if (p.sink || !ReadShortFloat(p, &v[i])) {
            FloatValue component;
            if (!ReadFloatValue(p, error, &component) || *error) {
                p.Raise(Kind::kInvalid[i]);
                return nullptr;
            }
            v[i] = component.value;
        }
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

// A literal's text with no escape in it, up to its closing quote, in the
// piece being read: `units` long, `seen` the OR of its units, `line_feeds`
// the LFs among them.
struct PlainLiteral {
    uint32_t units = 0;
    unsigned seen = 0;
    int32_t line_feeds = 0;
};

// The units a plain literal's scan passes without a second look: printable
// ASCII but the quote and the backslash.
inline constexpr struct PlainUnits {
    bool is[128] = {};
    constexpr PlainUnits() {
        for (int c = ' '; c < 128; ++c) is[c] = c != kQuote && c != kEscapeMark;
    }
} kPlainUnits;

// The plain literal at `from` (just after the opening quote); false when an
// escape, a U+FFFF or the piece's end comes before the closing quote.
[[gnu::always_inline]] inline bool ScanPlainLiteral(const wchar16* from, PlainLiteral* out) {
    const wchar16* at = from;
    unsigned seen = 0;  // of the units the table does not pass: enough for ASCII-ness
    int32_t line_feeds = 0;
    for (;; ++at) {
        wchar16 c;
        while ((c = *at) < 128 && kPlainUnits.is[c]) ++at;
        if (c == kQuote) break;
        if (c == kEscapeMark || c == kEndOfText || c == 0) return false;
        seen |= c;
        line_feeds += c == kLineFeed;
    }
    out->units = uint32_t(at - from);
    out->seen = seen;
    out->line_feeds = line_feeds;
    return true;
}

// The string of a plain ASCII text straight from the piece: both texts made
// as the UTF-16 constructor makes them (ASCII is the same in every ANSI code
// page), without the copy into the work buffer and the scan for its length.
CBLPARSE_STRING* StringOfAscii(const wchar16* text, uint32_t units) {
    auto* string = new CBLPARSE_STRING();
    if (!string) return nullptr;
    char* const value = parse_alloc_array<char>(units + 1);
    wchar16* const wvalue = parse_alloc_array<wchar16>(units + 1);
    if (!value || !wvalue) {
        parse_free(value);
        parse_free(wvalue);
        return string;  // without its texts: MadeString drops it
    }
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= units; i += 8) {  // eight units to eight bytes at a time
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(value + i), _mm_packus_epi16(wide, wide));
    }
#endif
    for (; i < units; ++i) value[i] = char(text[i]);
    value[units] = 0;
    std::memcpy(wvalue, text, units * sizeof(wchar16));
    wvalue[units] = 0;
    string->value = value;
    string->wvalue = wvalue;
    return string;
}

// string_literal = '"' { character | '\' escape } '"', the opening quote read
// already; characters (line breaks too) stand for themselves. A literal the
// text ends in is fatal.
// The text is collected in the work buffer: every character read gives at
// most one character, except "\n" which gives two for two, and the opening
// quote gives none, so the literal and its NUL always fit its `size` units.
CBLPARSE_STRING* ReadStringLiteral(CBLParse& p, int* error) {
    wchar16* const out = p.scratch;
    // Nearly every literal is plain and in the piece: taken from there.
    PlainLiteral literal;
    if (const wchar16* const from = p.Text().Ahead(p.pos);
        from && ScanPlainLiteral(from, &literal)) {
        p.pos += literal.units + 1;  // and the closing quote
        p.line += literal.line_feeds;
        if (p.discard_values) return nullptr;
        CBLPARSE_STRING* string;
        if (literal.seen < 0x80) {
            string = StringOfAscii(from, literal.units);
        } else {
            std::memcpy(out, from, literal.units * sizeof(wchar16));
            out[literal.units] = 0;
            string = new CBLPARSE_STRING(out);
        }
        return MadeString(&p, string, nullptr, true);
    }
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
