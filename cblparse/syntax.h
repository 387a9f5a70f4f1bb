// syntax.h - the syntax of a script as tools see it: a lossless concrete
// syntax tree of each text a parse reads, every report of the parse as a
// record with its place, and the analysis that runs the parse and gathers
// both (the syntax layer, syntax/).
//
// Contract:
// - A tree is one text's: its UTF-16 units as loaded, its file name, a flat
//   token array and a flat node array. Every unit belongs to exactly one
//   token, in order: the tokens' texts joined give back the text unit for
//   unit. Nodes start and end on token boundaries, nest properly and come in
//   pre-order (a node before its children, siblings left to right), so their
//   `begin` never decreases along the array. Node 0 is the FILE node and
//   spans the whole text.
// - Offsets are unit indexes into the text. A position is a 0-based line and
//   a column in UTF-16 units: lines end at LF (a CR before it belongs to the
//   line's end, a lone CR does not end a line), as the parser counts them.
// - Everything here is plain values: a tree, a record or an analysis owns all
//   it holds and may be copied or moved; nothing refers to the parser.
// - Nothing here throws but what the standard containers throw when memory
//   runs out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cblparse/cblparse.h"

// What a report means for the parse: an error stops the game's parse of the
// script; a warning lets it go on.
enum class CBLPARSE_SEVERITY : int32_t {
    ERROR = 1,
    WARNING = 2,
};

// One construct of the language, as the parser reads it. (GCC takes the
// scoped enumerator FILE for a shadow of <cstdio>'s FILE.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#endif
enum class CBLPARSE_NODE : uint8_t {
    FILE,          // a whole text
    CALL,          // name '(' values ')' [';'] [BLOCK]
    BLOCK,         // '{' statements '}'
    DECLARATION,   // '!' name '(' TYPE_SLOT, ... ')'
    TYPE_SLOT,     // a declaration's type letters and what follows them up to ',' or ')'
    CONSTANT,      // '$' name '(' type ',' value ')'
    INCLUDE,       // '!include' '(' value ')'
    INCLUDE_IF,    // '!include_if_int' or '!include_if_float' '(' value op value ',' value ')'
    LITERAL,       // a number or a quoted string; its type is the reader's
    VECTOR,        // '[' values ']' of a vec3 or vec4
    CONSTANT_REF,  // a constant's name where a value stands
    VARIABLE_REF,  // '%' name ['.' member]
    ERROR,         // text skipped while recovering from an error
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The kinds of token. The first four are trivia: they stand between the
// parts of a statement and mean nothing to the parser.
enum class CBLPARSE_TOKEN : uint8_t {
    BLANK,          // a run of blanks, TABs and CRs that stand before no LF
    LINE_BREAK,     // LF, or CR LF
    LINE_COMMENT,   // '//' up to the line's end (its line break not included)
    BLOCK_COMMENT,  // '/*' up to the first '*/', or to the text's end
    WORD,           // a run of word characters (A-Z a-z 0-9 _) that is no number
    NUMBER,         // digits, optionally '.' and more digits
    STRING,         // '"' up to the next unescaped '"', or to the text's end (but in a declaration)
    PUNCT,          // one unit of printable ASCII that is no word character: ( ) , ...
    OTHER,          // any other unit (non-ASCII, control characters, ...)
};

inline bool IsTriviaToken(CBLPARSE_TOKEN kind) {
    return kind <= CBLPARSE_TOKEN::BLOCK_COMMENT;
}

// The UTF-16 text of a script.
using CBLPARSE_TEXT = std::basic_string<wchar16>;

// "No node", "no token", "no file": an index that stands for nothing.
inline constexpr uint32_t kNoSyntaxIndex = 0xFFFFFFFFu;

struct CBLPARSE_SYNTAX_TOKEN {
    CBLPARSE_TOKEN kind = CBLPARSE_TOKEN::OTHER;
    uint32_t begin = 0;  // its units are [begin, end)
    uint32_t end = 0;
};

struct CBLPARSE_SYNTAX_NODE {
    CBLPARSE_NODE kind = CBLPARSE_NODE::FILE;
    // The value type of a value node (LITERAL, VECTOR, CONSTANT_REF,
    // VARIABLE_REF), the operand type of an INCLUDE_IF, the slot's type of a
    // TYPE_SLOT, as the parser read them; INT otherwise.
    CBLPARSE_TYPE type = INT;
    uint32_t begin = 0;  // its units are [begin, end)
    uint32_t end = 0;
    // Indexes into the node array, kNoSyntaxIndex where there is none.
    uint32_t parent = kNoSyntaxIndex;
    uint32_t first_child = kNoSyntaxIndex;
    uint32_t next_sibling = kNoSyntaxIndex;
    // Its tokens are [first_token, end_token) of the token array (none for a
    // node of zero width).
    uint32_t first_token = 0;
    uint32_t end_token = 0;
};

struct CBLPARSE_TEXT_POSITION {
    uint32_t line = 0;    // 0-based
    uint32_t column = 0;  // UTF-16 units from the line's start

    bool operator==(const CBLPARSE_TEXT_POSITION&) const = default;
};

struct CBLPARSE_TEXT_RANGE {
    CBLPARSE_TEXT_POSITION begin;
    CBLPARSE_TEXT_POSITION end;

    bool operator==(const CBLPARSE_TEXT_RANGE&) const = default;
};

class CBLPARSE_SYNTAX_TREE {
public:
    // An empty text: its FILE node and nothing else.
    CBLPARSE_SYNTAX_TREE() = default;

    const std::string& FileName() const { return file_name_; }
    const CBLPARSE_TEXT& Text() const { return text_; }
    uint32_t Length() const { return uint32_t(text_.size()); }
    const std::vector<CBLPARSE_SYNTAX_TOKEN>& Tokens() const { return tokens_; }
    const std::vector<CBLPARSE_SYNTAX_NODE>& Nodes() const { return nodes_; }
    const CBLPARSE_SYNTAX_NODE& Node(uint32_t index) const { return nodes_[index]; }

    // Lines: at least one; LineStart of a line past the last is Length().
    uint32_t LineCount() const { return uint32_t(line_starts_.size()); }
    uint32_t LineStart(uint32_t line) const;
    // The end of a line's text, before its line break.
    uint32_t LineEnd(uint32_t line) const;

    // The position of an offset (clamped to the text), in O(log lines).
    CBLPARSE_TEXT_POSITION PositionOf(uint32_t offset) const;
    CBLPARSE_TEXT_RANGE RangeOf(uint32_t begin, uint32_t end) const {
        return {PositionOf(begin), PositionOf(end)};
    }
    // The offset of a position: a line past the last gives the text's end, a
    // column past the line's end that end (before its line break).
    uint32_t OffsetOf(CBLPARSE_TEXT_POSITION position) const;

    // The token that holds the unit at `offset`; Tokens().size() at or past
    // the end of the text.
    uint32_t TokenAt(uint32_t offset) const;
    // The innermost node that holds the unit at `offset` (begin <= offset <
    // end); the FILE node (0) when no other does, and for the text's end.
    uint32_t NodeAt(uint32_t offset) const;

    // Units [begin, end) (clamped) as UTF-8; an unpaired surrogate gives
    // U+FFFD, so the result is always valid UTF-8.
    std::string Utf8(uint32_t begin, uint32_t end) const;
    std::string TextOf(uint32_t node) const { return Utf8(nodes_[node].begin, nodes_[node].end); }

private:
    friend class CBLPARSE_TREE_BUILDER;  // syntax/tree_builder.h

    std::string file_name_;
    CBLPARSE_TEXT text_;
    std::vector<CBLPARSE_SYNTAX_TOKEN> tokens_;
    std::vector<CBLPARSE_SYNTAX_NODE> nodes_{CBLPARSE_SYNTAX_NODE()};  // the FILE node
    std::vector<uint32_t> line_starts_{0};
};

// One including file on the way to a report or to an included file: the
// file and the place of its include directive there.
struct CBLPARSE_INCLUDE_SITE {
    std::string file_name;
    uint32_t file = kNoSyntaxIndex;  // its entry in CBLPARSE_ANALYSIS::files
    uint32_t node = kNoSyntaxIndex;  // the INCLUDE or INCLUDE_IF node in its tree
    CBLPARSE_TEXT_RANGE range;       // that node's range

    bool operator==(const CBLPARSE_INCLUDE_SITE&) const = default;
};

// One report of a parse.
struct CBLPARSE_DIAGNOSTIC {
    std::string file_name;           // the file it arose in, as the parser names it
    uint32_t file = kNoSyntaxIndex;  // its entry in CBLPARSE_ANALYSIS::files, if it has one
    CBLPARSE_SEVERITY severity = CBLPARSE_SEVERITY::ERROR;
    // As the parser formats it (the variable messages end with a line break).
    std::string message;
    // The token the report is about: the one holding the last unit the parser
    // read (from the line the parser stands on, where the token began on an
    // earlier one: the line the parser's report names), or zero width where
    // the parser stood when that unit is trivia, or at the text's end once
    // the parser has read past it.
    CBLPARSE_TEXT_RANGE range;
    uint32_t begin = 0;  // the same as unit offsets in the file's text
    uint32_t end = 0;
    // False under an include whose condition did not hold: the game's parse
    // never reads that text, so the report is not one the game would give.
    bool taken = true;
    // The including files, outermost first (empty for the top file).
    std::vector<CBLPARSE_INCLUDE_SITE> chain;
};

// One text the parse read. The same file included twice has two entries.
struct CBLPARSE_ANALYZED_FILE {
    CBLPARSE_SYNTAX_TREE tree;
    bool taken = true;
    // The entry of the file that included it and its include node there
    // (kNoSyntaxIndex for the top file); the whole chain, outermost first.
    uint32_t parent = kNoSyntaxIndex;
    uint32_t include_node = kNoSyntaxIndex;
    std::vector<CBLPARSE_INCLUDE_SITE> chain;
};

struct CBLPARSE_ANALYSIS_OPTIONS {
    bool debug = false;
    void* varlist = nullptr;
    CBLPARSE_CALLBACKS callbacks;
    // Texts read in place of files (cblparse/overlay.h), or null; borrowed for
    // the call.
    const CBLPARSE_OVERLAY* overlay = nullptr;
};

// An include that named a file which cannot be read: the parse goes on
// without it and says nothing (the game's rule), but a tool may.
struct CBLPARSE_MISSING_INCLUDE {
    uint32_t file = kNoSyntaxIndex;  // the including file's entry
    std::string path;                // what was looked up
    uint32_t begin = 0;              // the name in the including file's text
    uint32_t end = 0;
    CBLPARSE_TEXT_RANGE range;
    bool taken = true;  // false under an include whose condition did not hold
};

struct CBLPARSE_ANALYSIS {
    // In the order the parse entered them: the top file first (none when it
    // could not be read).
    std::vector<CBLPARSE_ANALYZED_FILE> files;
    // Every report, in the order the parse gave them.
    std::vector<CBLPARSE_DIAGNOSTIC> diagnostics;
    std::vector<CBLPARSE_MISSING_INCLUDE> missing;
    // How the game's parse of the file would end.
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
};

// Parses `file_name` (read through the file system: mount its folder first,
// cblparse/filesystem.h) as the game would, but observed: one pass gives the
// tree of every file read, untaken conditional includes too, and every
// report, the parse recovering after each error. The parser's log lines go
// out as for the game's parse (a tool that shows the records instead sends
// the log elsewhere).
CBLPARSE_ANALYSIS AnalyzeScript(const char* file_name, const CBLPARSE_ANALYSIS_OPTIONS& options);

// ---- Names ----
//
// What a script's names (keywords, constants, variables, directive words) are
// made of, by the parser's own rules: for tools that take a name from a user.

// A character of a name: A-Z, a-z, 0-9 or '_', whatever the locale.
bool IsScriptNameChar(int c);
// A whole name as the parser reads one: 1 to kIdentifierSize - 1 name
// characters.
bool IsScriptName(std::string_view name);
// A type's name as scripts and messages spell it ("int", "float", "string",
// "vec3", "vec4") and the shortest letters that name it in a declaration
// ("i", "f", "s", "v3", "v4"); null for a value that is no type.
const char* ScriptTypeName(CBLPARSE_TYPE type);
const char* ScriptTypeLetters(CBLPARSE_TYPE type);

// ---- The meaning of an analysis ----
//
// What the script says, read from the trees' tokens alone (not from the
// parser's keyword tree) by the language's rules, following the parse: the
// top file's statements in order, each taken include's file where it stands.
// Declarations last to the end of their block (an included file's top level
// is the including block's), constants from their definition on, the newest
// of a name first, names compared without case; variables are asked of the
// options' callbacks. Statements with an ERROR node in them mean what their
// readable parts say.

// One value, as the parser's reader would make it.
struct CBLPARSE_MEANING_VALUE {
    CBLPARSE_TYPE type = INT;
    // False where the reader gives no value: a vector named by an unknown
    // constant, a constant of another type, a variable without its callback.
    bool present = true;
    int32_t int_value = 0;
    float floats[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // FLOAT: [0]; VEC3: [0..2]; VEC4: [0..3]
    std::string narrow;                          // STRING: in the ANSI code page
    CBLPARSE_TEXT wide;                          // STRING: in UTF-16
    std::string variable;                        // the '%' name, as written, if any
    bool from_variable = false;                  // read through '%' (whose name may be empty)
    char member = 0;                             // a float variable's member letter
    uint32_t file = kNoSyntaxIndex;              // where it is written
    uint32_t node = kNoSyntaxIndex;
};

struct CBLPARSE_MEANING_DECLARATION {
    std::string name;  // lower-cased
    std::vector<CBLPARSE_TYPE> types;
    uint32_t file = kNoSyntaxIndex;
    uint32_t node = kNoSyntaxIndex;
};

struct CBLPARSE_MEANING_CONSTANT {
    std::string name;  // lower-cased
    CBLPARSE_MEANING_VALUE value;
    uint32_t file = kNoSyntaxIndex;
    uint32_t node = kNoSyntaxIndex;
};

struct CBLPARSE_MEANING_CALL {
    std::string name;  // lower-cased
    std::vector<CBLPARSE_MEANING_VALUE> values;
    // The call whose block holds this one (an index into `calls`), or
    // kNoSyntaxIndex at the top level.
    uint32_t parent = kNoSyntaxIndex;
    uint32_t file = kNoSyntaxIndex;
    uint32_t node = kNoSyntaxIndex;
};

struct CBLPARSE_MEANING_INCLUDE {
    uint32_t file = kNoSyntaxIndex;  // where the directive stands
    uint32_t node = kNoSyntaxIndex;
    std::string name;  // the file name as written (ANSI)
    // The name is not empty and, for a conditional include, the condition
    // holds: the game's parse reads the file here.
    bool taken = false;
    uint32_t included = kNoSyntaxIndex;  // the file's entry, when one was read
};

struct CBLPARSE_MEANING {
    std::vector<CBLPARSE_MEANING_DECLARATION> declarations;  // in the order made
    std::vector<CBLPARSE_MEANING_CONSTANT> constants;        // in the order defined
    // Every call in the order the game's tree holds them: a call comes before
    // the calls of its block.
    std::vector<CBLPARSE_MEANING_CALL> calls;
    std::vector<CBLPARSE_MEANING_INCLUDE> includes;  // those met, in order
};

// The meaning of what `analysis` read, from its first file on; variables
// through `options` (varlist and callbacks, as for the parse).
CBLPARSE_MEANING MeaningOf(const CBLPARSE_ANALYSIS& analysis,
                           const CBLPARSE_ANALYSIS_OPTIONS& options);
