// text_index.h - a tolerant index of one script text: its declarations,
// constants, includes, keyword calls with their blocks and values, and the
// constant and variable names used in values, each with its byte range.
//
// The parser stops at the first error; the editor features need the places
// of everything regardless. This index reads any text: what it cannot make
// sense of it steps over, a call whose ')' is missing ends at the next
// directive or block bracket, a block whose '}' is missing at the end. It
// knows the language's lexical rules (comments, strings with escapes, names)
// but checks no types: that is the parser's work.
//
// Contract: BuildIndex never fails and reads only inside the text; every span
// lies within it (begin <= end <= size). Names of keywords and constants are
// held lower-cased, as the parser compares them; variable names as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Span {
    uint32_t begin = 0;
    uint32_t end = 0;
    bool Holds(std::size_t offset) const { return offset >= begin && offset <= end; }
};

// A value's type as a declaration, constant or setting names it.
enum class ValueType { kInt, kFloat, kString, kVec3, kVec4, kUnknown };

const char* TypeName(ValueType type);     // "int", ..., "?"
const char* TypeLetters(ValueType type);  // "i", "f", "s", "v3", "v4", "?"

struct IndexedDeclaration {
    std::string name;
    std::string written;  // "!light(v3 position, f)" with blanks folded
    std::vector<ValueType> types;
    std::vector<std::string> slots;  // each entry as written ("v3 position")
    Span name_span;
    Span whole;
    uint32_t scope_end = 0;  // the end of the block it is declared in
};

struct IndexedConstant {
    std::string name;
    ValueType type = ValueType::kUnknown;
    std::string value;  // as written
    Span name_span;
    Span whole;
};

struct IndexedInclude {
    enum class Kind { kPlain, kIfInt, kIfFloat };
    enum class NameForm { kLiteral, kConstant, kVariable, kMissing };
    Kind kind = Kind::kPlain;
    NameForm form = NameForm::kMissing;
    std::string name;             // the literal's text, or the constant's or variable's name
    std::string left, op, right;  // the condition of include_if_*
    Span name_span;
    Span whole;
    uint32_t scope_end = 0;
};

struct IndexedCall {
    std::string name;
    Span name_span;
    Span args;                 // inside the brackets; ends at ')' or where the call was cut
    bool closed = false;       // its ')' was found
    std::vector<Span> values;  // one per comma-separated value, trimmed
    std::vector<uint32_t> commas;
    int parent = -1;  // the call whose block holds it
    Span whole;       // name to ')' or to the block's '}'
    bool has_block = false;
};

struct IndexedName {
    enum class Kind { kConstant, kVariable };
    Kind kind = Kind::kConstant;
    std::string name;
    std::string member;  // of a variable: the word after '.'
    Span span;
    int call = -1;  // the call (or -1: a constant's or directive's value)
    int value = -1;
};

struct TextIndex {
    std::vector<IndexedDeclaration> declarations;
    std::vector<IndexedConstant> constants;
    std::vector<IndexedInclude> includes;
    std::vector<IndexedCall> calls;
    std::vector<IndexedName> names;
    uint32_t size = 0;
    bool with_calls = true;
};

// `with_calls` false leaves out the calls and the names used in values (the
// costly part): what a walk over includes needs (declarations, constants,
// includes with their scopes) comes out the same, in the same order.
TextIndex BuildIndex(std::string_view text, bool with_calls = true);

// True when the cursor at `offset` stands in a comment or a string.
bool InCommentOrString(std::string_view text, std::size_t offset);
