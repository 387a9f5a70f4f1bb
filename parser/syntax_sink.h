// syntax_sink.h - what a parse tells an observer that builds the syntax tree
// of every file it reads (syntax/): where each construct opens and closes,
// which files it enters, and every report with its severity.
//
// Contract:
// - A parser whose `sink` is set reports to it; a parse without one (the
//   game's) calls nothing and behaves exactly as before.
// - With a sink the parse also recovers: after a fatal error the statement
//   loop records it, resynchronises (ParseBlock: at the next line that starts
//   a statement, or at a block bracket) and goes on, so one pass reports every
//   error of every file. The first fatal report of a parse is the one the
//   game's parse would have stopped at, with the same message and line.
// - With a sink an include whose condition does not hold is still parsed, in
//   the context of its include point (declarations and constants known there),
//   with `taken` false: nothing it declares, defines or returns reaches the
//   including file, and its reports are marked untaken by the observer.
// - Positions are unit indexes into the text of `file` as EnterFile handed it
//   over; Open and Close nest properly within one file. Every call names the
//   parser of the file it is about, so an observer keeps one tree per
//   EnterFile.
// - The sink never changes the parse: the tree handed back to the caller is
//   the one a parse without a sink would give where no error stopped it.
#pragma once

#include <cstdint>

#include "cblparse/cblparse.h"
#include "cblparse/syntax.h"
#include "support/wide_char.h"

class CBLParse;

struct CBLPARSE_SYNTAX_SINK {
    // A file's text (without the CR LF the parser appends), before any other
    // event of that file. `taken` is false under an include whose condition
    // did not hold (and for everything below it).
    virtual void EnterFile(const CBLParse& file, const wchar16* text, uint32_t length,
                           bool taken) = 0;
    virtual void LeaveFile(const CBLParse& file) = 0;
    // A construct begins at `pos` (its first significant unit). `type` is the
    // value type for value nodes and the operand type of a conditional
    // include; INT otherwise.
    virtual void Open(const CBLParse& file, CBLPARSE_NODE kind, CBLPARSE_TYPE type,
                      uint32_t pos) = 0;
    // The innermost open construct ends at `pos` (one past its last unit).
    virtual void Close(const CBLParse& file, uint32_t pos) = 0;
    // One report, from the parser it arose in; `origin.parent` leads to the
    // files that include it, each standing at its include.
    virtual void Report(const CBLParse& origin, CBLPARSE_SEVERITY severity,
                        const char* message) = 0;

protected:
    ~CBLPARSE_SYNTAX_SINK() = default;
};
