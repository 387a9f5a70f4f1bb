// cblparse.h - the parser object of one script file and its operations.
//
// Contract:
// - A CBLParse holds one file's UTF-16 text (with CR LF appended), a read
//   position and a line counter, its file name and directory, its constant list,
//   five borrowed variable callbacks (`callbacks`) with their `varlist`, and the
//   parser of the including file (`parent`).
// - The record's fields, `debug` to `varlist`, keep their order and offsets;
//   the parser's own bookkeeping follows them.
// - Character reads return 0..0xFFFF; kEndOfText (0xFFFF) when nothing is left.
// - The error flag is an int passed by address through every parsing operation:
//   the caller clears it, a fatal error sets it nonzero, and every loop then stops
//   and returns what it has built.
// - Every error goes through ReportError: forwarded to the including parsers
//   first, then five pieces on 'ERRR', then a problem for g_StartupValidator.
//   The constructor's reports take the same body without the virtual call
//   (ReportErrorV): while it runs, no override is in place yet.
// - No exceptions; objects and blocks come from the C heap.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "parser/parse_tree.h"
#include "parser/parser_limits.h"
#include "support/wide_char.h"

// What the character readers return when no character is left.
constexpr int kEndOfText = 0xFFFF;

typedef bool (*CBLPARSE_INT_CALLBACK)(int* out, const char* name, void* varlist);
typedef bool (*CBLPARSE_FLOAT_CALLBACK)(float* out, const char* name, char member, void* varlist);
typedef bool (*CBLPARSE_VEC3_CALLBACK)(float out[3], const char* name, void* varlist);
typedef bool (*CBLPARSE_VEC4_CALLBACK)(float out[4], const char* name, void* varlist);
typedef bool (*CBLPARSE_STRING_CALLBACK)(char out[kStringVariableSize], const char* name,
                                         void* varlist);

// The five variable callbacks, each answering the '%' references of its type
// (a null one makes them errors). A parser holds them as one member, handed on
// whole to the parsers of its includes.
struct CBLPARSE_CALLBACKS {
    CBLPARSE_INT_CALLBACK int_callback = nullptr;
    CBLPARSE_FLOAT_CALLBACK float_callback = nullptr;
    CBLPARSE_VEC3_CALLBACK vec3_callback = nullptr;
    CBLPARSE_VEC4_CALLBACK vec4_callback = nullptr;
    CBLPARSE_STRING_CALLBACK string_callback = nullptr;
};
// Five pointers in the space of five, so no padding: as a member the struct
// takes exactly the place of five separate callback fields in the record.
static_assert(sizeof(CBLPARSE_CALLBACKS) == 5 * sizeof(CBLPARSE_INT_CALLBACK));
static_assert(alignof(CBLPARSE_CALLBACKS) == alignof(CBLPARSE_INT_CALLBACK));

enum CBLPARSE_COMPARE : int32_t {
    NONE = 0,
    EQUAL = 1,
    NOT_EQUAL = 2,
    GREATER = 3,
    LESS = 4,
    GREATER_EQUAL = 5,
    LESS_EQUAL = 6,
};

class CBLParse;

// An observer of reports, for programs that show them where they stand (an
// editor's language server). ReportError calls the outermost parser's hook
// once at every parser on the way, outermost first, each with that parser as
// it stands at the report (`file_name`, `line`, `pos`, `include_depth`), and
// the message as formatted. It reads only; the parser's outputs and decisions
// stay as they are with or without it.
struct CBLPARSE_REPORT_HOOK {
    void (*on_report)(void* context, const CBLParse& parser, const char* message) = nullptr;
    void* context = nullptr;
};

class CBLParse : public CBLPARSE_HEAP_OBJECT {
public:
    // ---- The record. ----
    bool debug = false;
    char directory[kPathFieldSize] = {};
    char file_name[kPathFieldSize] = {};
    wchar16* text = nullptr;
    wchar16* scratch = nullptr;
    uint32_t size = 0;
    uint32_t pos = 0;
    int32_t line = 1;
    CBLParse* parent = nullptr;
    CBLPARSE_KEYWORD* constants = nullptr;
    CBLPARSE_CALLBACKS callbacks;
    void* varlist = nullptr;

    // ---- The parser's own bookkeeping: bounds, failures, memory. ----

    // How many includes deep this parser is (0 at top level), so that include
    // cycles end at kMaxIncludeDepth.
    int include_depth = 0;
    // Memory ran out in this parser's work, either in the constructor (which
    // then left the parser empty, and an includer must not take that for an
    // empty file) or for a value that a reader could not make (the reader still
    // returns null with the flag clear). The entry point fails a parse in which
    // this was set anywhere, so a caller never receives a tree with values
    // missing.
    bool out_of_memory = false;
    // The constructor refused the file because its name, text or directory
    // exceeds a bound (reported), and left the parser empty. An included file
    // refused so is no empty file: it fails the parse.
    bool refused = false;
    // The current '{' depth of ParseBlock, bounded by kMaxBlockDepth.
    int block_depth = 0;
    // Text before this index has gone back to the system (DiscardReadText).
    uint32_t discarded = 0;
    // Who is told of reports (see CBLPARSE_REPORT_HOOK); only the outermost
    // parser's hook counts.
    CBLPARSE_REPORT_HOOK report_hook;

    // Sets out_of_memory here and in every including parser.
    void NoteOutOfMemory() {
        for (CBLParse* p = this; p; p = p->parent) p->out_of_memory = true;
    }

    // Loads `file_name` through fs::load_wide_string; an unreadable file leaves
    // the parser empty (size 0).
    CBLParse(const char* file_name, bool debug, void* varlist);
    virtual ~CBLParse();
    // printf-style error report (see the contract above).
    virtual void ReportError(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // A fatal error with a fixed message (never a format of its own): reports
    // it and sets the flag.
    void Fail(int* error, const char* message) {
        ReportError("%s", message);
        *error = 1;
    }

    CBLParse(const CBLParse&) = delete;
    CBLParse& operator=(const CBLParse&) = delete;

    // Character stream (char_stream.cpp).
    int GetChar() {
        if (pos >= size) return kEndOfText;
        const int c = text[pos++];
        if (c == '\n') ++line;
        return c;
    }
    int UngetChar() {
        if (pos == 0) return -1;
        --pos;
        if (text[pos] == '\n') --line;
        return 0;
    }
    int SkipLine();
    int SkipBlockComment();
    // Most calls stand in front of a non-blank already; those are answered
    // here without a call (anything above ' ' but '/' is no blank).
    int SkipBlanks() {
        if (pos < size && text[pos] > ' ' && text[pos] != '/') return 0;
        return SkipBlanksAndComments();
    }
    int SkipBlanksAndComments();
    int ReadWord(char out[kIdentifierSize]);
    int ReadMember(char* member);
    uint32_t FindLineEnd() const;

    // Statements (statements.cpp).
    CBLPARSE_KEYWORD* ParseTopLevel(int* error);
    CBLPARSE_KEYWORD* ParseBlock(CBLPARSE_KEYWORD** declarations, int* error, int nested);
    CBLPARSE_KEYWORD* ParseKeywordCall(CBLPARSE_KEYWORD* declarations, int* error);

    // Value readers (value_readers.cpp).
    CBLPARSE_INT* ReadInt(int* error);
    CBLPARSE_FLOAT* ReadFloat(int* error);
    CBLPARSE_VEC3* ReadVec3(int* error);
    CBLPARSE_VEC4* ReadVec4(int* error);
    CBLPARSE_STRING* ReadString(int* error);

    // Directives (directives.cpp).
    void ParseDirective(int* error, CBLPARSE_KEYWORD** included, CBLPARSE_KEYWORD** declarations);
    void IncludeFile(const CBLPARSE_STRING* file, int* error, CBLPARSE_KEYWORD** included,
                     CBLPARSE_KEYWORD** declarations);
    CBLPARSE_COMPARE ReadCompareOp();

    // Constant definitions (constants.cpp).
    void ParseConstDef(int* error);

    // Hands the read text back to the system (char_stream.cpp). The statement
    // loop calls this after every statement; it acts once a step of text lies
    // behind the look-behind.
    void DiscardReadText() {
        if (pos > discarded && pos - discarded > kTextReadBehind + kTextDiscardStep) {
            DiscardTextBefore(pos - uint32_t(kTextReadBehind));
        }
    }
    void DiscardTextBefore(uint32_t index);

private:
    // Construction (char_stream.cpp): loads the text and finds the directory.
    void Load(const char* name);
    // Copies `length` loaded units into `text` with CR LF and a NUL behind, and
    // allocates the work buffer; false when either block cannot be had.
    bool StoreText(const wchar16* loaded, std::size_t length);
    // The constructor's one way out on failure: leaves the parser empty, sets
    // `*flag` (`refused` or `out_of_memory`) and reports through ReportErrorV.
    void AbandonLoad(bool* flag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    // The body of ReportError (diagnostics.cpp), not virtual.
    void ReportErrorV(const char* format, va_list args);
};

// True exactly for blank, TAB, CR, LF, ',', ')' and ']': what may follow a number.
inline bool IsTerminator(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ')' || c == ']';
}

bool CompareInt(CBLPARSE_COMPARE op, int32_t left, int32_t right);
bool CompareFloat(CBLPARSE_COMPARE op, float left, float right);

// Parses a whole file with everything it includes; the top-level keyword chain,
// or null (after "Parser: cant parse file '%s'\n" when a fatal error stopped it).
CBLPARSE_KEYWORD* ParseScriptFile(const char* file_name);

enum class CBLPARSE_OUTCOME : int32_t {
    PARSED = 0,       // the error flag stayed clear; the result may still be null
    PARSE_ERROR = 1,  // a fatal error stopped the parse; the result is null
    UNREADABLE = 2,   // the file's text could not be loaded; the result is null
};

// The same parse for callers that supply their own debug flag, `varlist` and
// callbacks (the cblparse tool), and that need to tell an unreadable file and a
// failed parse apart. ParseScriptFile is this with debug false, varlist null
// and no callbacks. `outcome`, when not null, receives how the parse ended.
CBLPARSE_KEYWORD* ParseScriptFileWith(const char* file_name, bool debug, void* varlist,
                                      const CBLPARSE_CALLBACKS& callbacks,
                                      CBLPARSE_OUTCOME* outcome = nullptr);
