// parse_file.cpp - the one entry into the script parser: parse a file with all
// it includes and hand back its top-level keyword chain, or null; and the same
// parse watched by a syntax sink (observed_parse.h).
#include "parser/observed_parse.h"

#include "imports/filesystem_api.h"
#include "parser/script_parser.h"

// A parser comes from the parse's allocator like the tree (cblparse.h).
static_assert(alignof(CBLParse) <= kParseBlockAlignment);

CBLPARSE_KEYWORD* ParseObserved(const char* file_name, const CBLPARSE_PARSE_OPTIONS& options,
                                CBLPARSE_SYNTAX_SINK* sink, CBLPARSE_OUTCOME* outcome) {
    CBLPARSE_OUTCOME ignored;
    if (!outcome) outcome = &ignored;

    CBLParse* parser;
    if (sink) {
        // The sink is set before the text is loaded, which keeps it whole.
        parser = new CBLParse(nullptr, options.debug, options.varlist, options.overlay,
                              options.text_piece_units);
        if (parser) {
            parser->sink = sink;
            parser->keep_tree = sink->WantsGameTree();
            parser->Load(file_name);
        }
    } else {
        parser = new CBLParse(file_name, options.debug, options.varlist, options.overlay,
                              options.text_piece_units);
    }
    if (!parser) {
        // No text to parse, and nothing is said, as for a file that cannot be read.
        *outcome = CBLPARSE_OUTCOME::UNREADABLE;
        return nullptr;
    }
    parser->callbacks = options.callbacks;
    // An unreadable file leaves the parser without text; the parse below then
    // yields nothing, silently.
    const bool loaded = parser->size != 0;

    int error = 0;
    CBLPARSE_KEYWORD* result = parser->ParseTopLevel(&error);
    // Memory that ran out anywhere (reported already) fails the parse too: the
    // tree would lack a value or the text a part, and look complete.
    // (A file refused for a bound has said so and counts as unreadable.)
    const bool out_of_memory = parser->out_of_memory;
    // An observed parse reads on after its errors: whether one was reported
    // in a file the game reads decides.
    const bool failed = sink ? loaded && parser->observed_error : error != 0;
    delete parser;

    if (failed || out_of_memory) {
        const unsigned level = _CLFilter(kChannelERRR);
        if (level) _CLog(kChannelERRR, level, "Parser: cant parse file '%s'\n", file_name);
        // A caller never receives a partial tree.
        delete result;
        *outcome = CBLPARSE_OUTCOME::PARSE_ERROR;
        return nullptr;
    }
    *outcome = loaded ? CBLPARSE_OUTCOME::PARSED : CBLPARSE_OUTCOME::UNREADABLE;
    return result;
}

CBLPARSE_KEYWORD* ParseScriptFileWithOptions(const char* file_name,
                                             const CBLPARSE_PARSE_OPTIONS& options,
                                             CBLPARSE_OUTCOME* outcome) {
    return ParseObserved(file_name, options, nullptr, outcome);
}

CBLPARSE_KEYWORD* ParseScriptFileWith(const char* file_name, bool debug, void* varlist,
                                      const CBLPARSE_CALLBACKS& callbacks,
                                      CBLPARSE_OUTCOME* outcome) {
    CBLPARSE_PARSE_OPTIONS options;
    options.debug = debug;
    options.varlist = varlist;
    options.callbacks = callbacks;
    return ParseScriptFileWithOptions(file_name, options, outcome);
}

CBLPARSE_KEYWORD* ParseScriptFile(const char* file_name) {
    return ParseScriptFileWith(file_name, false, nullptr, CBLPARSE_CALLBACKS{});
}
