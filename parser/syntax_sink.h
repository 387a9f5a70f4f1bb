// syntax_sink.h - what a parse tells an observer that builds the syntax tree
// of every file it reads (syntax/): where each construct opens and closes,
// which files it enters, and every report with its severity.
//
// Contract:
// - A parser whose `sink` is set reports to it; a parse without one (the
//   game's) calls nothing and behaves exactly as before. ParseObserved
//   (parser/observed_parse.h) is the entry; included files' parsers inherit
//   the sink.
// - With a sink the parse also recovers: after a fatal error the statement
//   loop clears it and reads on from where reading stopped, skipping the rest
//   of that line (an ERROR construct) up to a '{' or '}' on it: a '}' ends the
//   block as usual, a '{' opens a block that is read (its errors reported)
//   and dropped. A '{' or '}' the failing read took last is read again.
//   Errors inside an included file recover inside it; an include that cannot
//   be made (a bound, a refused file) skips nothing. So one pass reports every
//   error of every file. The first ERROR of a parse, in a file the game reads,
//   is the report the game's parse stopped at, with the same message, file
//   and line; a statement the game stops at without a report (U+FFFF inside a
//   name) is reported "unexpected end of text".
// - With a sink an include whose condition does not hold is still parsed, in
//   the context of its include point (declarations and constants known there,
//   its own budget of loads with the game's bounds), with `taken` false:
//   nothing it declares, defines or returns reaches the including file. While
//   it is loaded and read, the includer's `taken` is false as well, so every
//   report and MissingFile about it, wherever it arises, has an origin whose
//   `taken` (CBLParse::taken) is false: such reports never fail the parse.
// - Positions are unit indexes into the text of `file` as EnterFile handed it
//   over, never past its length; along one file's events they never go back,
//   so Open and Close nest properly and balance. Every call names the parser
//   of the file it is about, so an observer keeps one tree per EnterFile.
// - A file refused while loading (a bound, no memory) reports from its own
//   parser, which has no text and gets no EnterFile; its includer, already its
//   `parent`, then reports that it cannot include it.
// - The sink never changes the parse: the tree handed back to the caller is
//   the one a parse without a sink would give where no error stopped it
//   (none at all for a sink that does not want it: WantsGameTree).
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
    // value type for value nodes, the declared type of a TYPE_SLOT and the
    // operand type of a conditional include; INT otherwise.
    virtual void Open(const CBLParse& file, CBLPARSE_NODE kind, CBLPARSE_TYPE type,
                      uint32_t pos) = 0;
    // The innermost open construct ends at `pos` (one past its last unit).
    virtual void Close(const CBLParse& file, uint32_t pos) = 0;
    // One report, from the parser it arose in; `origin.parent` leads to the
    // files that include it, each standing at its include.
    virtual void Report(const CBLParse& origin, CBLPARSE_SEVERITY severity,
                        const char* message) = 0;
    // An include named a file that cannot be read: the parse goes on without
    // it, silently, and no EnterFile follows. `path` is what was looked up;
    // the name stands at [name_begin, name_end) of the includer's text.
    virtual void MissingFile(const CBLParse& /*includer*/, const char* /*path*/,
                             uint32_t /*name_begin*/, uint32_t /*name_end*/) {}
    // Whether the parse should build the game's keyword tree as well. An
    // observer that reads only the events says no: each statement's keywords
    // are then dropped once read, and ParseObserved hands back null where it
    // would have handed back the tree (the outcome is the same).
    virtual bool WantsGameTree() const { return true; }

protected:
    ~CBLPARSE_SYNTAX_SINK() = default;
};
