// statements.cpp - the statement loop (ParseBlock), keyword calls
// (ParseKeywordCall) and the whole-file parse (ParseTopLevel).
//
// Contract:
// - ParseBlock returns the chain of keyword nodes of one block (or of a whole
//   file with nested 0), included files' chains spliced in at their directives;
//   partial when the error flag is set. Declarations added inside a nested block
//   are deleted when it ends, however it ends.
// - ParseKeywordCall returns a new node, or null with the flag set.
// - Blocks nest at most kMaxBlockDepth deep, counted across the whole include
//   chain (an included file's parser starts at its includer's `block_depth`), so
//   one stack holds at most that many nested ParseBlock levels. The '{' that
//   would go deeper reports "block nesting limit (%d) exceeded" and sets the
//   flag.
// - A node that cannot be allocated reports "out of memory" and sets the flag:
//   the parse stops rather than go on with a missing node.

#include "parser/script_parser.h"

namespace {

// The last node of a non-empty chain.
inline CBLPARSE_KEYWORD* LastOf(CBLPARSE_KEYWORD* chain) {
    while (chain->next) chain = chain->next;
    return chain;
}

// The declaration named `name` (an empty name has none), or null. Both the
// declared names and `name` are lower-cased, so the index's comparison without
// case is the exact one.
const CBLPARSE_KEYWORD* FindDeclaration(const CBLPARSE_NAME_INDEX* index,
                                        const CBLPARSE_KEYWORD* declarations, const char* name,
                                        uint32_t hash) {
    if (!name[0]) return nullptr;
    return FindNamed(index, declarations, name, hash);
}

// Each ASCII unit as a keyword's name keeps it: a word character lower-cased,
// anything else 0.
inline constexpr struct LowerWordChars {
    char of[128] = {};
    constexpr LowerWordChars() {
        for (int c = 0; c < 128; ++c) {
            of[c] = !kWordChars.is[c] ? 0 : char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
} kLowerWordChars;

// A keyword call's name straight from the piece being read, lower-cased as it
// is copied: what ReadWord and LowerName give, when ReadWord would give 0 with
// a word of at least one character. False with nothing read otherwise (the
// word runs to the piece's end, to the text's end or past 39 characters, or
// there is none), and ReadWord takes it.
[[gnu::always_inline]] inline bool ReadCallName(CBLParse& parser, char out[kIdentifierSize],
                                                uint32_t* hash) {
    const wchar16* const from = parser.Text().Ahead(parser.pos);
    if (!from) return false;
    uint32_t n = 0;
    uint32_t h = kNameHashStart;
    wchar16 c;
    for (char lower; (c = from[n]) < 128 && (lower = kLowerWordChars.of[c]) != 0; ++n) {
        if (n == kMaxWordLength) return false;
        out[n] = lower;
        h = NameHashStep(h, lower);
    }
    if (n == 0 || c == 0 || c == kEndOfText) return false;
    out[n] = 0;
    parser.pos += n;
    *hash = NameHashEnd(h);
    return true;
}

// value = int | float | string | vec3 | vec4, as `type` says. Inlined into
// both forms of ParseKeywordCall, as it was into the one.
[[gnu::always_inline]] inline CBLPARSE_PARAM* ReadValue(CBLParse& parser, CBLPARSE_TYPE type,
                                                        int* error) {
    switch (type) {
        case INT:
            return parser.ReadInt(error);
        case FLOAT:
            return parser.ReadFloat(error);
        case STRING:
            return parser.ReadString(error);
        case VEC3:
            return parser.ReadVec3(error);
        case VEC4:
            return parser.ReadVec4(error);
    }
    return nullptr;
}

// Runs a directive and gives back what it included (null for the others). Kept
// out of ParseBlock so that the recursive frame holds no address-taken local:
// with address sanitizing each of them would add its red zones to every level.
CBLPARSE_KEYWORD* RunDirective(CBLParse& parser, int* error, CBLPARSE_KEYWORD** declarations) {
    CBLPARSE_KEYWORD* included = nullptr;
    parser.ParseDirective(error, &included, declarations);
    return included;
}

}  // namespace

void CBLParse::SyntaxOpen(CBLPARSE_NODE kind, CBLPARSE_TYPE type, uint32_t at) {
    if (!sink) return;
    const uint32_t length = TextLength();
    if (at > length) at = length;
    if (at < syntax_mark) at = syntax_mark;
    syntax_mark = at;
    sink->Open(*this, kind, type, at);
}

void CBLParse::SyntaxClose(uint32_t at) {
    if (!sink) return;
    const uint32_t length = TextLength();
    if (at > length) at = length;
    if (at < syntax_mark) at = syntax_mark;
    syntax_mark = at;
    sink->Close(*this, at);
}

CBLPARSE_KEYWORD* CBLParse::ParseFile(CBLPARSE_KEYWORD** declarations, int* error) {
    // A file that could not be loaded has no text to show: nothing is entered.
    if (!sink || !text) return ParseBlock(declarations, error, 0);
    syntax_mark = 0;
    sink->EnterFile(*this, text, TextLength(), taken);
    SyntaxOpen(CBLPARSE_NODE::FILE, INT, 0);
    CBLPARSE_KEYWORD* result = ParseBlock(declarations, error, 0);
    SyntaxClose(TextLength());
    sink->LeaveFile(*this);
    return result;
}

// file = block_body, with a clear flag and no declarations at the start; the
// declarations made end with the file.
CBLPARSE_KEYWORD* CBLParse::ParseTopLevel(int* error) {
    *error = 0;
    CBLPARSE_KEYWORD* declarations = nullptr;
    CBLPARSE_KEYWORD* result = ParseFile(&declarations, error);
    delete declarations;  // the head's destructor frees the whole chain
    delete declaration_index;
    declaration_index = nullptr;
    return result;
}

// block_body = { statement } [ '}' ], the '{' read already when `nested`
// (a '}' at the top level is an error);
// statement  = const_def | directive | keyword_call [ '{' block_body | ';' ].
// A ';' after a keyword call is reported and read over.
CBLPARSE_KEYWORD* CBLParse::ParseBlock(CBLPARSE_KEYWORD** declarations, int* error, int nested) {
    if (nested) {
        if (sink) SyntaxOpen(CBLPARSE_NODE::BLOCK, INT, pos - 1);  // the '{' read already
        if (block_depth >= kMaxBlockDepth) {
            Raise(Message::kBlockNestingLimit, kMaxBlockDepth);
            *error = 1;
            if (sink) SkipDeepBlock(error);
            return nullptr;
        }
        ++block_depth;
    }

    CBLPARSE_KEYWORD* const starting_head = *declarations;
    CBLPARSE_KEYWORD* result = nullptr;
    CBLPARSE_KEYWORD* last = nullptr;  // tail of the result

    if (SkipBlanks() != -1) {
        for (;;) {
            const uint32_t start = pos;
            const uint32_t errors_before = errors_raised;
            const int c = GetChar();
            if (c == kConstantMark) {
                ParseConstDef(error);
            } else if (c == kDirectiveMark) {
                if (CBLPARSE_KEYWORD* included = RunDirective(*this, error, declarations)) {
                    if (keep_tree) {
                        (last ? last->next : result) = included;
                        last = LastOf(included);
                    } else {
                        delete included;  // the whole chain
                    }
                }
            } else if (c == kBlockClose) {
                if (nested) break;
                Fail(error, Message::kUnexpectedClosingCurlyBracket);
                if (!sink) break;
            } else {
                UngetChar();
                CBLPARSE_KEYWORD* node;
                if (sink) {
                    SyntaxOpen(CBLPARSE_NODE::CALL, INT, start);
                    // Without the tree a call is read for what reading
                    // tells (constructs, reports): nothing is made of it.
                    node = keep_tree ? ParseKeywordCall<false>(*declarations, error)
                                     : ParseKeywordCall<true>(*declarations, error);
                } else {
                    node = ParseKeywordCall<false>(*declarations, error);
                }
                if (node) {
                    // Without the tree it is linked nowhere, and freed below
                    // once its block is read.
                    if (keep_tree) {
                        (last ? last->next : result) = node;
                        last = node;
                    }
                    const uint32_t call_end = pos;
                    SkipBlanks();
                    const int after = GetChar();
                    if (after == kBlockOpen) {
                        node->child = ParseBlock(declarations, error, 1);
                    } else if (after == kStraySemicolon) {
                        Raise(Message::kUnexpectedSemicolon);
                    } else if (after != kEndOfText) {
                        UngetChar();
                    }
                    if (sink) {
                        SyntaxClose(after == kBlockOpen || after == kStraySemicolon ? pos
                                                                                    : call_end);
                    }
                    if (!keep_tree) ReleaseCall(node);
                } else {
                    // null only with the flag set
                    if (!sink) break;
                    SyntaxClose(StopPos(*error));
                }
            }
            if (*error) {
                if (!sink) break;
                // What recovery skips begins where the statement stopped, or
                // with the statement when it was a stray '}'.
                Recover(start, c == kBlockClose ? start : pos, errors_before, declarations, error);
            }
            if (SkipBlanks() == -1) break;
        }
    }

    if (nested) {
        // The block's own declarations end with it.
        while (*declarations && *declarations != starting_head) {
            CBLPARSE_KEYWORD* gone = *declarations;
            if (declaration_index) declaration_index->Pop(gone);
            *declarations = gone->next;
            gone->next = nullptr;
            delete gone;
        }
        --block_depth;
        if (sink) SyntaxClose(pos);
    }
    return result;
}

void CBLParse::Recover(uint32_t start, uint32_t error_from, uint32_t errors_before,
                       CBLPARSE_KEYWORD** declarations, int* error) {
    // A statement that failed without a report of its own ran into the end
    // of the text (U+FFFF reads as the end) inside a name.
    if (errors_raised == errors_before) Raise(Message::kUnexpectedEndOfText);
    *error = 0;

    // A '{' or '}' the failing read took last is read again: it still opens
    // or ends a block. (Not when it is all the statement was.)
    if (pos > start + 1 && IsBlockBracket(UnitAt(pos - 1)) && syntax_mark <= pos - 1) {
        UngetChar();
    }
    if (error_from > pos) error_from = pos;
    // The rest of the line, up to a block bracket, is skipped. Something is
    // always read: a statement never begins at a line break.
    const uint32_t end = TextLength();
    while (pos < end && !IsLineBreak(UnitAt(pos)) && !IsBlockBracket(UnitAt(pos))) {
        ++pos;  // none of them is an LF
    }
    if (pos == start && pos < end && !IsBlockBracket(UnitAt(pos))) ++pos;
    // The blanks before a bracket are no part of what was skipped.
    uint32_t error_to = pos;
    while (error_to > error_from && IsBlank(UnitAt(error_to - 1)) &&
           !IsLineBreak(UnitAt(error_to - 1))) {
        --error_to;
    }
    if (error_to > error_from) {
        SyntaxOpen(CBLPARSE_NODE::ERROR, INT, error_from);
        SyntaxClose(error_to);
    }
    if (pos < end && UnitAt(pos) == kBlockOpen) {
        // A block: read as a block of its own, its statements checked, its
        // result dropped.
        ++pos;
        delete ParseBlock(declarations, error, 1);
    }
}

void CBLParse::SkipDeepBlock(int* error) {
    // Too deep to read: the block is skipped whole, to its matching '}' or
    // the end, and reading goes on after it.
    *error = 0;
    const uint32_t end = TextLength();
    SyntaxOpen(CBLPARSE_NODE::ERROR, INT, pos);
    uint32_t depth = 1;
    while (pos < end) {
        const int c = GetChar();
        if (c == kBlockOpen) {
            ++depth;
        } else if (c == kBlockClose && --depth == 0) {
            --pos;
            break;
        }
    }
    SyntaxClose(pos);
    if (pos < end) ++pos;  // the '}'
    SyntaxClose(pos);
}

void CBLParse::ReleaseCall(CBLPARSE_KEYWORD* node) {
    if (node != &call_scratch) {
        delete node;
        return;
    }
    // Its values were made into nothing and its block kept nothing; should
    // anything have been left on it, it goes now.
    while (node->params) {
        CBLPARSE_PARAM* rest = node->params->next;
        delete node->params;
        node->params = rest;
    }
    delete node->child;
    node->child = nullptr;
}

// keyword_call = word '(' [ value { ',' value } ] ')', after blanks; the word
// is compared lower-cased with the declarations, and the values are read as
// the declaration's slots say, one for each.
template <bool kDiscarding>
CBLPARSE_KEYWORD* CBLParse::ParseKeywordCall(CBLPARSE_KEYWORD* declarations, int* error) {
    SkipBlanks();
    CBLPARSE_KEYWORD* node = kDiscarding ? &call_scratch : new CBLPARSE_KEYWORD;
    if (!node) {
        Fail(error, Message::kOutOfMemory);
        return nullptr;
    }

    // Every failure below deletes the node with the values read so far;
    // `fail` reports it first.
    auto drop = [&]() -> CBLPARSE_KEYWORD* {
        if constexpr (kDiscarding) discard_values = false;
        ReleaseCall(node);
        return nullptr;
    };
    auto fail = [&](Message message) -> CBLPARSE_KEYWORD* {
        Fail(error, message);
        return drop();
    };

    uint32_t hash;
    if (sink || !ReadCallName(*this, node->name, &hash)) {
        if (ReadWord(node->name) != 0) return fail(Message::kErrorInCall);
        LowerName(node->name);
        hash = NameHash(node->name);
    }

    const CBLPARSE_KEYWORD* declaration =
        FindDeclaration(declaration_index, declarations, node->name, hash);
    if (!declaration) {
        Raise(Message::kUnknownKeyword, node->name);
        *error = 1;
        return drop();
    }

    SkipBlanks();
    if (GetChar() != kListOpen) return fail(Message::kOpeningBracketExpected);

    if constexpr (kDiscarding) discard_values = true;
    CBLPARSE_PARAM** tail = &node->params;
    for (const CBLPARSE_PARAM* slot = declaration->params; slot; slot = slot->next) {
        SkipBlanks();
        CBLPARSE_PARAM* value = ReadValue(*this, slot->type, error);
        if (value) {
            *tail = value;
            tail = &value->next;
        }
        if (*error) return drop();  // the reader has reported it
        if (slot->next) {
            SkipBlanks();
            if (GetChar() != kListSeparator) return fail(Message::kCommaExpected);
        }
    }

    if constexpr (kDiscarding) discard_values = false;  // the values are read
    SkipBlanks();
    if (GetChar() != kListClose) return fail(Message::kClosingBracketExpected);
    return node;
}
