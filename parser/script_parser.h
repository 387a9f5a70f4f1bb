// script_parser.h - the parser object of one script file and its operations.
//
// Contract:
// - A CBLParse holds one file's UTF-16 text (with CR LF appended), a read
//   position and a line counter, its file name and directory, its constant list,
//   five borrowed variable callbacks (`callbacks`) with their `varlist`, the
//   parser of the including file (`parent`), and the borrowed overlay whose
//   texts stand in for files (`overlay`).
// - The record's fields, `debug` to `varlist`, keep their order and offsets;
//   the parser's own bookkeeping follows them.
// - Character reads return 0..0xFFFF; kEndOfText (0xFFFF) when nothing is left.
// - `pos` and `size` count units of the whole text. The text itself is held
//   by the parser's cursor (text_cursor.h), which every read goes through; it
//   frees what the reader has passed in a big text, so nothing reads more
//   than kTextReadBehind units behind `pos`. `text` is the text when it is
//   held in one block (always in an observed parse), else null; `size` is 0
//   when there is none.
// - The error flag is an int passed by address through every parsing operation:
//   the caller clears it, a fatal error sets it nonzero, and every loop then stops
//   and returns what it has built.
// - Every error goes through ReportError: forwarded to the including parsers
//   first, then five pieces on 'ERRR', then a problem for g_StartupValidator.
//   The constructor's reports take the same body without the virtual call
//   (ReportErrorV): while it runs, no override is in place yet.
// - One parse, with all its includes, draws on one budget kept by its
//   top-level parser: at most kMaxIncludeCount included files and
//   kMaxTotalTextLength units of text loaded in all (parser_limits.h). Going
//   over either is a fatal error reported by the including parser, like the
//   depth bound.
// - With a `sink` (syntax_sink.h) the parse is observed: the text is held
//   whole, every construct is opened and closed for the sink, every
//   report reaches it once with its severity (Raise), and ParseBlock recovers
//   after an error instead of stopping. Without one (the game's parse) none
//   of this runs: a null check per construct is all it costs.
// - No exceptions; objects and blocks come from the parse's allocator
//   (parser/parse_heap.h).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "cblparse/cblparse.h"
#include "cblparse/overlay.h"
#include "language/directive_words.h"
#include "language/lexical.h"
#include "language/messages.h"
#include "language/type_letters.h"
#include "parser/name_index.h"
#include "parser/parser_limits.h"
#include "parser/syntax_sink.h"
#include "parser/text_cursor.h"
#include "support/wide_char.h"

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

    // Texts read in place of files (cblparse/overlay.h), borrowed; null for
    // none. Handed on to the parsers of the includes.
    const CBLPARSE_OVERLAY* overlay = nullptr;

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
    // What the includes of one parse have taken so far: files and the units of
    // their texts. Only the top-level parser's counts (IncludeBudget), so that
    // every nested parser of the parse draws on one budget.
    int included_files = 0;
    uint64_t included_text = 0;

    // The parser whose budget this parse draws on: the top-level one.
    CBLParse* IncludeBudget() {
        CBLParse* top = this;
        while (top->parent) top = top->parent;
        return top;
    }
    // Units of this parser's own text (0 when it holds none).
    uint32_t TextLength() const { return size ? size - 2 : 0; }
    // Indexes beside the constant chain and the declaration chain, so that a
    // lookup costs the same however many names are defined. Each travels with
    // its chain into an included file's parser and back; null until needed
    // (or when no memory was left for it: the chain is walked instead).
    CBLPARSE_NAME_INDEX* constant_index = nullptr;
    CBLPARSE_NAME_INDEX* declaration_index = nullptr;
    // Who is told of reports (see CBLPARSE_REPORT_HOOK); only the outermost
    // parser's hook counts.
    CBLPARSE_REPORT_HOOK report_hook;

    // ---- What an observer sees (syntax_sink.h); idle without a sink. ----

    // Who is told of what this parse reads; handed on to included files.
    CBLPARSE_SYNTAX_SINK* sink = nullptr;
    // False when the sink wants the syntax alone (WantsGameTree): each
    // statement's keywords are freed as soon as it is read, so an analysis
    // never holds the game's tree beside its own. Handed on to included files.
    bool keep_tree = true;
    // Set while a keyword call's values are read without the tree: the
    // readers then make no objects (value_readers.cpp), which would only be
    // freed again with the statement.
    bool discard_values = false;
    // The node such a call is read into: it keeps nothing past its statement
    // (ReleaseCall), so one serves them all.
    CBLPARSE_KEYWORD call_scratch;
    // False while what this parser reads is not part of the game's parse: a
    // file under an include whose condition does not hold (and everything it
    // includes), and the includer itself while it loads such a file. Reports
    // made meanwhile do not fail the parse.
    bool taken = true;
    // An ERROR was reported while taken anywhere in this parse: kept by the
    // top-level parser, it decides an observed parse's outcome.
    bool observed_error = false;
    // The severity a fatal report of a value reader takes: ERROR, but WARNING
    // while a plain include reads its file name, whose failure the parse
    // reads on after.
    CBLPARSE_SEVERITY failure_severity = CBLPARSE_SEVERITY::ERROR;
    // ERROR reports raised here, so that recovery can tell a statement that
    // failed without one (the end of the text inside a name).
    uint32_t errors_raised = 0;
    // The last position handed to the sink for this file: positions never go
    // back, so what is opened and closed always nests.
    uint32_t syntax_mark = 0;
    // Where the file name of the include being run stands (MissingFile).
    uint32_t include_name_begin = 0;
    uint32_t include_name_end = 0;
    // The budget of loads under includes whose condition does not hold, kept
    // by the top-level parser apart from the game's, with the same bounds.
    int untaken_files = 0;
    uint64_t untaken_text = 0;

    // Sets out_of_memory here and in every including parser.
    void NoteOutOfMemory() {
        for (CBLParse* p = this; p; p = p->parent) p->out_of_memory = true;
    }

    // Loads `file_name` from `overlay` when it holds that name, else through
    // fs::load_wide_string; an unreadable file leaves the parser empty (size 0).
    // `text_piece_units` is the cursor's piece size (0: its own), which the
    // parsers of its includes take over: tests ask for small pieces.
    CBLParse(const char* file_name, bool debug, void* varlist,
             const CBLPARSE_OVERLAY* overlay = nullptr, uint32_t text_piece_units = 0);
    virtual ~CBLParse();
    // printf-style error report (see the contract above).
    virtual void ReportError(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // A report of the parse, by name (language/messages.h), with the
    // arguments its text takes: the body of ReportError, and with a sink the
    // sink's Report, once, here where it arose, with the message's severity.
    void Raise(Message message, ...);
    // A fatal error whose text takes no arguments: reports it and sets the
    // flag.
    void Fail(int* error, Message message) {
        Raise(message);
        *error = 1;
    }
    // Memory ran out for something the parse needed: always an ERROR, since
    // the entry point fails such a parse whatever the flag says.
    void ReportOutOfMemory();

    CBLParse(const CBLParse&) = delete;
    CBLParse& operator=(const CBLParse&) = delete;

    // Character stream (char_stream.cpp), over the cursor.
    int GetChar() {
        const int c = text_.Get(&pos);
        if (c == kLineFeed) ++line;
        return c;
    }
    // Nothing steps back further than the few units kTextReadBehind allows
    // beside a report's look-back.
    int UngetChar() {
        if (pos == 0) return -1;
        --pos;
        if (text_.Behind(pos) == kLineFeed) --line;
        return 0;
    }
    // The unit at index `i` of the text, for the reports: `i` from
    // ReadBehindFrom() up to `size` (the NUL); 0 outside that. Moves nothing.
    wchar16 UnitAt(uint32_t i) const {
        return text_.At(i);
    }
    // The first index UnitAt still answers for (text before it is freed):
    // never more than kTextReadBehind units behind `pos`.
    uint32_t ReadBehindFrom() const {
        return text_.HeldFrom();
    }
    // Units of text the parser holds now.
    std::size_t HeldTextUnits() const {
        return text_.HeldUnits();
    }
    int SkipLine();
    int SkipBlockComment();
    // Most calls stand in front of a non-blank already, or of one space and
    // then a non-blank (after a comma); those are answered here without a
    // call (anything above ' ' but '/' is no blank).
    int SkipBlanks() {
        const wchar16 c = text_.Peek(pos);
        if (!MayBeginBlanks(c)) return 0;  // 0 at the end
        if (c == ' ' && !MayBeginBlanks(text_.Peek(pos + 1))) {
            ++pos;
            return 0;
        }
        return SkipBlanksAndComments();
    }
    int SkipBlanksAndComments();
    int ReadWord(char out[kIdentifierSize]);
    int ReadMember(char* member);
    uint32_t FindLineEnd() const;
    // type = 'i' | 'n' | 'f' | 's' | 'v3' | 'v4' (language/type_letters.h),
    // `c` read already; after a 'v' the digit is taken with GetChar alone.
    // False for anything else, the character after a 'v' staying read.
    bool ReadTypeLetter(int c, CBLPARSE_TYPE* type) {
        if (TypeOfLetter(c, type)) return true;
        return IsVectorLetter(c) && VectorTypeOfDigit(GetChar(), type);
    }

    // The observer's side (syntax_sink.h; statements.cpp). Each does nothing
    // without a sink. Positions are clamped to the text and never go back.
    void SyntaxOpen(CBLPARSE_NODE kind, CBLPARSE_TYPE type, uint32_t at);
    void SyntaxClose(uint32_t at);
    // Where a construct that ends now ends: `pos`, but after a failure on a
    // '{' or '}' just read, in front of it, since recovery reads it again.
    uint32_t StopPos(int error) const {
        return error && pos > 0 && IsBlockBracket(text_.At(pos - 1)) ? pos - 1 : pos;
    }

    // Statements (statements.cpp).
    CBLPARSE_KEYWORD* ParseTopLevel(int* error);
    // file = block_body: ParseBlock over a whole file, nested 0, between the
    // sink's EnterFile and LeaveFile.
    CBLPARSE_KEYWORD* ParseFile(CBLPARSE_KEYWORD** declarations, int* error);
    CBLPARSE_KEYWORD* ParseBlock(CBLPARSE_KEYWORD** declarations, int* error, int nested);
    // `kDiscarding` for an observed parse that keeps no tree: the call is
    // read into `call_scratch` and nothing is made of its values.
    template <bool kDiscarding>
    CBLPARSE_KEYWORD* ParseKeywordCall(CBLPARSE_KEYWORD* declarations, int* error);
    // Frees a node ParseKeywordCall made, or empties `call_scratch`.
    void ReleaseCall(CBLPARSE_KEYWORD* node);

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
    // An include whose condition does not hold, read for the sink in its
    // includer's context: the declarations and constants known there, its
    // own budget; nothing it declares, defines or yields comes back.
    void IncludeUntaken(const CBLPARSE_STRING* file, CBLPARSE_KEYWORD** declarations);

    // Constant definitions (constants.cpp).
    void ParseConstDef(int* error);

    // Construction (char_stream.cpp): loads the text and finds the directory.
    // The constructor calls it; a parser built without a name (empty) is
    // loaded by calling it once its `sink` and `parent` are set. With a sink
    // the text is held whole.
    void Load(const char* name);

    // The scanners of value_readers.cpp, which take their runs through it.
    CBLPARSE_TEXT_CURSOR& Text() {
        return text_;
    }

private:
    // The text and every read of it; `pos` is where it reads.
    CBLPARSE_TEXT_CURSOR text_;
    // After a failed statement that began at `start` (sink only): clears the
    // flag and reads on from a place a reader would (statements.cpp).
    void Recover(uint32_t start, uint32_t error_from, uint32_t errors_before,
                 CBLPARSE_KEYWORD** declarations, int* error);
    // Skips a block too deep to read, up to its matching '}' (sink only).
    void SkipDeepBlock(int* error);
    // An include that cannot be made, reported: the game's parse stops; an
    // observed one reads on after the directive, which it has read whole.
    void StopInclude(int* error) {
        if (!sink) *error = 1;
    }
    // IncludeFile's body; `untaken` for the include whose condition failed.
    void Include(const CBLPARSE_STRING* file, int* error, CBLPARSE_KEYWORD** included,
                 CBLPARSE_KEYWORD** declarations, bool untaken);
    // Allocates the work buffer and hands `length` loaded units to the
    // cursor; false when a block cannot be had.
    bool StoreText(const wchar16* loaded, std::size_t length);
    // Frees the text and the work buffer: the parser is empty again.
    void DropText();
    // The constructor's one way out on failure: leaves the parser empty, sets
    // `*flag` (`refused` or `out_of_memory`) and reports through ReportErrorV.
    void AbandonLoad(bool* flag, Message message, ...);
    // The body of ReportError (diagnostics.cpp), not virtual.
    void ReportErrorV(const char* format, va_list args);
    // What ReportError does with a formatted message: forwarded to the
    // including parsers when `forward`, then the log pieces and the collector.
    void ReportMessage(const char* message, bool forward);
    // Raise's body with a sink: formats, tells the sink, then reports as
    // ReportMessage does. Out of line, so that its buffer stays off the
    // stack of a parse without a sink.
    void RaiseObserved(CBLPARSE_SEVERITY severity, bool forward, const char* format, va_list args);
};

// A construct the sink sees, opened where it is made and closed when it goes
// out of scope, where reading stopped (StopPos). Idle without a sink.
class CBLPARSE_SYNTAX_SCOPE {
public:
    CBLPARSE_SYNTAX_SCOPE(CBLParse& parser, CBLPARSE_NODE kind, CBLPARSE_TYPE type, uint32_t at,
                          const int* error)
        : parser_(parser.sink ? &parser : nullptr), error_(error) {
        if (parser_) parser_->SyntaxOpen(kind, type, at);
    }
    ~CBLPARSE_SYNTAX_SCOPE() { End(); }
    // Closes it now (once).
    void End() {
        if (!parser_) return;
        parser_->SyntaxClose(parser_->StopPos(*error_));
        parser_ = nullptr;
    }
    CBLPARSE_SYNTAX_SCOPE(const CBLPARSE_SYNTAX_SCOPE&) = delete;
    CBLPARSE_SYNTAX_SCOPE& operator=(const CBLPARSE_SYNTAX_SCOPE&) = delete;

private:
    CBLParse* parser_;
    const int* error_;
};
