// observed_parse.h - the parse of a script file for tools that watch it: the
// game's parse (ParseScriptFileWith) with a syntax sink (syntax_sink.h).
//
// Contract:
// - The file and everything it includes are read through the file system, as
//   for the game; every event of the parse goes to `sink`, which must outlive
//   the call. With a null sink this is ParseScriptFileWith.
// - The parse goes on after errors (recovery) and also reads the includes
//   whose condition does not hold, so the observer sees every file once.
// - The result is what the game's parse would give: the tree when no ERROR
//   was reported in a file the game reads (then PARSED), else null with
//   PARSE_ERROR (after "Parser: cant parse file '%s'\n" on 'ERRR', as for the
//   game); null with UNREADABLE when the file's text cannot be had.
#pragma once

#include "cblparse/cblparse.h"
#include "parser/syntax_sink.h"

CBLPARSE_KEYWORD* ParseObserved(const char* file_name, bool debug, void* varlist,
                                const CBLPARSE_CALLBACKS& callbacks, CBLPARSE_SYNTAX_SINK* sink,
                                CBLPARSE_OUTCOME* outcome);
