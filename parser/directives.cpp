// directives.cpp - the '!' statements: include, include_if_int, include_if_float
// and keyword type declarations. Their words, operators and comparisons are
// the language's (language/directive_words.h).
#include <cstring>
#include <memory>

#include "imports/filesystem_api.h"
#include "parser/parser_limits.h"
#include "parser/script_parser.h"

namespace {

// The messages of one conditional-include directive.
struct ConditionWords {
    Message left_bracket;
    Message operand;
    Message op;
    Message comma;
    Message file_name;
    Message right_bracket;
};

constexpr ConditionWords kIntCondition = {
    Message::kIncludeIfIntLeftBracket, Message::kIncludeIfIntOperand,
    Message::kIncludeIfIntOperator,    Message::kIncludeIfIntComma,
    Message::kIncludeIfIntFileName,    Message::kIncludeIfIntRightBracket,
};

constexpr ConditionWords kFloatCondition = {
    Message::kIncludeIfFloatLeftBracket, Message::kIncludeIfFloatOperand,
    Message::kIncludeIfFloatOperator,    Message::kIncludeIfFloatComma,
    Message::kIncludeIfFloatFileName,    Message::kIncludeIfFloatRightBracket,
};

// Reading and comparing one operand type of a conditional include.
struct IntOperand {
    using Value = CBLPARSE_INT;
    static Value* Read(CBLParse& parser, int* status) { return parser.ReadInt(status); }
    static bool Compare(CBLPARSE_COMPARE op, const Value& left, const Value& right) {
        return CompareInt(op, left.value, right.value);
    }
};

struct FloatOperand {
    using Value = CBLPARSE_FLOAT;
    static Value* Read(CBLParse& parser, int* status) { return parser.ReadFloat(status); }
    static bool Compare(CBLPARSE_COMPARE op, const Value& left, const Value& right) {
        return CompareFloat(op, left.value, right.value);
    }
};

// The path of an included file: a name holding a separator is relative to the
// including file's `directory`; a bare name is looked up by the file system
// like the top-level file. False when the path would exceed
// kMaxIncludePathLength.
bool MakeIncludePath(const char* directory, const char* name, char (&path)[kIncludePathSize]) {
    const bool relative = std::strpbrk(name, "/\\") != nullptr;
    const std::size_t prefix_length = relative ? std::strlen(directory) : 0;
    const std::size_t name_length = std::strlen(name);
    if (prefix_length + name_length > kMaxIncludePathLength) return false;
    std::memcpy(path, directory, prefix_length);
    std::memcpy(path + prefix_length, name, name_length + 1);
    return true;
}

bool IsEmptyName(const CBLPARSE_STRING& file) {
    return !file.value || file.value[0] == 0;
}

// include_if = ( 'include_if_int' | 'include_if_float' )
//              '(' operand compare_op operand ',' string ')'
// after the word; an operand is an int or a float as the word says. The file is
// included when the comparison holds and its name is not empty. Operands and
// the file name are owned here and freed on every way out. `directive` is the
// construct the sink sees, closed at the ')' before the file is read.
template <typename Operand>
void ParseConditionalInclude(CBLParse& parser, const ConditionWords& words, int opening, int* error,
                             CBLPARSE_KEYWORD** included, CBLPARSE_KEYWORD** declarations,
                             CBLPARSE_SYNTAX_SCOPE& directive) {
    if (opening != kListOpen) return parser.Fail(error, words.left_bracket);

    // The readers get a status flag of the directive's own: their failure is
    // turned into this directive's report.
    int status = 0;
    parser.SkipBlanks();
    std::unique_ptr<typename Operand::Value> left(Operand::Read(parser, &status));
    if (!left || status) return parser.Fail(error, words.operand);

    parser.SkipBlanks();
    const CBLPARSE_COMPARE op = parser.ReadCompareOp();
    if (op == NONE) return parser.Fail(error, words.op);

    parser.SkipBlanks();
    std::unique_ptr<typename Operand::Value> right(Operand::Read(parser, &status));
    if (!right || status) return parser.Fail(error, words.operand);

    parser.SkipBlanks();
    if (parser.GetChar() != kListSeparator) return parser.Fail(error, words.comma);

    parser.SkipBlanks();
    const uint32_t name_begin = parser.pos;
    std::unique_ptr<CBLPARSE_STRING> file(parser.ReadString(&status));
    if (!file || status) return parser.Fail(error, words.file_name);
    const uint32_t name_end = parser.pos;

    parser.SkipBlanks();
    if (parser.GetChar() != kListClose) return parser.Fail(error, words.right_bracket);
    directive.End();

    if (IsEmptyName(*file)) return;
    parser.include_name_begin = name_begin;
    parser.include_name_end = name_end;
    if (Operand::Compare(op, *left, *right)) {
        parser.IncludeFile(file.get(), error, included, declarations);
    } else if (parser.sink) {
        parser.IncludeUntaken(file.get(), declarations);
    }
}

// include = 'include' '(' string ')', after the word. An empty name includes
// nothing. `directive` as for include_if.
void ParseInclude(CBLParse& parser, int opening, int* error, CBLPARSE_KEYWORD** included,
                  CBLPARSE_KEYWORD** declarations, CBLPARSE_SYNTAX_SCOPE& directive) {
    if (opening != kListOpen) return parser.Fail(error, Message::kIncludeLeftBracket);

    // A name that cannot be read ends the directive with the reader's report
    // alone; the caller's flag is left as it was, so the report is a warning.
    int status = 0;
    parser.SkipBlanks();
    const uint32_t name_begin = parser.pos;
    const CBLPARSE_SEVERITY kept = parser.failure_severity;
    parser.failure_severity = CBLPARSE_SEVERITY::WARNING;
    std::unique_ptr<CBLPARSE_STRING> file(parser.ReadString(&status));
    parser.failure_severity = kept;
    if (!file || status) return;
    const uint32_t name_end = parser.pos;

    parser.SkipBlanks();
    if (parser.GetChar() != kListClose) return parser.Fail(error, Message::kIncludeRightBracket);
    directive.End();

    if (IsEmptyName(*file)) return;
    parser.include_name_begin = name_begin;
    parser.include_name_end = name_end;
    parser.IncludeFile(file.get(), error, included, declarations);
}

// declaration = word '(' [ type_word { ',' type_word } ] ')', after the word;
// type_word = type { any character but ',' and ')' } (the rest of a type word,
// or a parameter name). A keyword type declaration: one slot per type. Takes
// ownership of `node`, whose name is the declared (lower-cased) name. With a
// sink each type_word is a TYPE_SLOT, up to its last character before the ','
// or ')'.
void ParseTypedef(CBLParse& parser, CBLPARSE_KEYWORD* node, int opening, int* error,
                  CBLPARSE_KEYWORD** declarations) {
    std::unique_ptr<CBLPARSE_KEYWORD> declaration(node);
    if (opening != kListOpen) return parser.Fail(error, Message::kTypedefLeftBracket);

    enum State { kStart, kAfterComma, kAfterType };
    State state = kStart;
    // Slots are linked through a tail pointer: appending by walking the chain
    // would make a declaration with n slots cost n^2.
    CBLPARSE_PARAM** tail = &declaration->params;
    // Where the type word being read ends so far (sink only).
    uint32_t slot_end = 0;
    for (;;) {
        parser.SkipBlanks();
        const int c = parser.GetChar();
        if (c == kEndOfText) {
            if (state == kAfterType && parser.sink) parser.SyntaxClose(slot_end);
            return parser.Fail(error, Message::kTypedefUnexpectedCharacter);
        }
        if (state == kAfterType) {
            if (c == kListClose || c == kListSeparator) {
                if (parser.sink) parser.SyntaxClose(slot_end);
                if (c == kListClose) break;
                state = kAfterComma;
            }
            // Anything else is the rest of a type word or a parameter name.
            slot_end = parser.pos;
            continue;
        }
        if (c == kListClose && state == kStart) break;
        const uint32_t letter_at = parser.pos - 1;
        CBLPARSE_TYPE type;
        if (!parser.ReadTypeLetter(c, &type)) {
            return parser.Fail(error, Message::kTypedefUnexpectedCharacter);
        }
        CBLPARSE_PARAM* slot = new CBLPARSE_PARAM(type, nullptr, 0);
        if (!slot) return parser.Fail(error, Message::kOutOfMemory);
        *tail = slot;
        tail = &slot->next;
        state = kAfterType;
        if (parser.sink) parser.SyntaxOpen(CBLPARSE_NODE::TYPE_SLOT, type, letter_at);
        slot_end = parser.pos;
    }
    declaration->next = *declarations;
    *declarations = declaration.release();
    if (!parser.declaration_index) parser.declaration_index = new CBLPARSE_NAME_INDEX;
    if (parser.declaration_index) parser.declaration_index->Push(*declarations);
}

}  // namespace

// compare_op = '==' | '!=' | '<=' | '>=' | '<' | '>'; NONE for anything else.
CBLPARSE_COMPARE CBLParse::ReadCompareOp() {
    const int c1 = GetChar();
    const uint32_t before_second = pos;
    const int c2 = GetChar();
    // Puts the second character back, but only when one was really read: at the
    // end of the text GetChar consumes nothing, and stepping back would re-read c1.
    auto put_back_second = [&] {
        if (pos != before_second) UngetChar();
    };
    int length = 2;
    const CBLPARSE_COMPARE op = CompareOperatorOf(c1, c2, &length);
    if (op != NONE && length == 1) put_back_second();
    return op;
}

// directive = '!' ( include | include_if | declaration ), the '!' read
// already; the word is compared lower-cased. What an include yields goes to
// `*included`; a declaration goes to the head of `*declarations`.
void CBLParse::ParseDirective(int* error, CBLPARSE_KEYWORD** included,
                              CBLPARSE_KEYWORD** declarations) {
    const uint32_t start = pos - 1;  // the '!'
    // The word goes to a local buffer first; only a declaration needs a node.
    char word[kIdentifierSize];
    if (ReadWord(word) != 0) {
        CBLPARSE_SYNTAX_SCOPE directive(*this, CBLPARSE_NODE::DECLARATION, INT, start, error);
        return Fail(error, Message::kErrorInTypedef);
    }
    LowerName(word);
    SkipBlanks();
    const int opening = GetChar();

    if (std::strcmp(word, kIncludeWord) == 0) {
        CBLPARSE_SYNTAX_SCOPE directive(*this, CBLPARSE_NODE::INCLUDE, INT, start, error);
        ParseInclude(*this, opening, error, included, declarations, directive);
    } else if (std::strcmp(word, kIncludeIfIntWord) == 0) {
        CBLPARSE_SYNTAX_SCOPE directive(*this, CBLPARSE_NODE::INCLUDE_IF, INT, start, error);
        ParseConditionalInclude<IntOperand>(*this, kIntCondition, opening, error, included,
                                            declarations, directive);
    } else if (std::strcmp(word, kIncludeIfFloatWord) == 0) {
        CBLPARSE_SYNTAX_SCOPE directive(*this, CBLPARSE_NODE::INCLUDE_IF, FLOAT, start, error);
        ParseConditionalInclude<FloatOperand>(*this, kFloatCondition, opening, error, included,
                                              declarations, directive);
    } else {
        CBLPARSE_SYNTAX_SCOPE directive(*this, CBLPARSE_NODE::DECLARATION, INT, start, error);
        CBLPARSE_KEYWORD* node = new CBLPARSE_KEYWORD;
        if (!node) return Fail(error, Message::kOutOfMemory);
        static_assert(sizeof(node->name) == sizeof(word), "declared names fill a node's name");
        std::memcpy(node->name, word, sizeof(word));
        ParseTypedef(*this, node, opening, error, declarations);
    }
}

void CBLParse::IncludeFile(const CBLPARSE_STRING* file, int* error, CBLPARSE_KEYWORD** included,
                           CBLPARSE_KEYWORD** declarations) {
    Include(file, error, included, declarations, false);
}

void CBLParse::IncludeUntaken(const CBLPARSE_STRING* file, CBLPARSE_KEYWORD** declarations) {
    // While the file is loaded and read, what this parser reports about it
    // is not the game's either; its own flag stays as it is.
    const bool was_taken = taken;
    taken = false;
    CBLPARSE_KEYWORD* const starting_head = *declarations;
    int status = 0;
    CBLPARSE_KEYWORD* result = nullptr;
    Include(file, &status, &result, declarations, true);
    delete result;
    // What it declared goes, as at the end of a block.
    while (*declarations && *declarations != starting_head) {
        CBLPARSE_KEYWORD* gone = *declarations;
        if (declaration_index) declaration_index->Pop(gone);
        *declarations = gone->next;
        gone->next = nullptr;
        delete gone;
    }
    taken = was_taken;
}

void CBLParse::Include(const CBLPARSE_STRING* file, int* error, CBLPARSE_KEYWORD** included,
                       CBLPARSE_KEYWORD** declarations, bool untaken) {
    const char* name = file->value ? file->value : "";
    if (debug && taken) {
        const unsigned level = _CLFilter(kChannelCLOG);
        if (level) _CLog(kChannelCLOG, level, "[parser debug] including file: %s\n", name);
    }

    // A file that includes itself, directly or through others, ends here
    // instead of exhausting the stack.
    if (include_depth >= kMaxIncludeDepth) {
        Raise(Message::kIncludeDepthLimit, kMaxIncludeDepth);
        return StopInclude(error);
    }

    char path[kIncludePathSize];
    if (!MakeIncludePath(directory, name, path)) {
        Raise(Message::kIncludePathLimit, static_cast<int>(kMaxIncludePathLength));
        return StopInclude(error);
    }

    // The budget of the whole parse: the count is checked before the file is
    // opened, the text once it is loaded and before it is parsed. What is
    // read only for an observer, under an include whose condition does not
    // hold, draws on a budget of its own, so it never changes the game's.
    CBLParse* const budget = IncludeBudget();
    int& files = taken ? budget->included_files : budget->untaken_files;
    uint64_t& loaded_text = taken ? budget->included_text : budget->untaken_text;
    if (files >= kMaxIncludeCount) {
        Raise(Message::kIncludeCountLimit, kMaxIncludeCount);
        return StopInclude(error);
    }
    ++files;

    CBLParse* nested;
    if (sink) {
        // Observed: the nested parser reports to the sink from its first
        // report on, its includer known.
        nested = new CBLParse(nullptr, debug, varlist, overlay, text_.PieceUnits());
        if (nested) {
            nested->sink = sink;
            nested->keep_tree = keep_tree;
            nested->parent = this;
            nested->taken = taken;
            nested->Load(path);
        }
    } else {
        nested = new CBLParse(path, debug, varlist, overlay, text_.PieceUnits());
    }
    if (nested && !nested->out_of_memory && !nested->refused) {
        const uint64_t loaded = uint64_t(budget->TextLength()) + loaded_text;
        if (loaded + nested->TextLength() > kMaxTotalTextLength) {
            delete nested;
            Raise(Message::kTotalTextLimit, static_cast<unsigned long long>(kMaxTotalTextLength));
            return StopInclude(error);
        }
        loaded_text += nested->TextLength();
    }
    if (!nested || nested->out_of_memory || nested->refused) {
        // An included file that could not be held is no empty file: going on
        // would hand back a tree without its part. (A refused file has said
        // why under its own name; this report reaches the including files.)
        const bool nested_refused = nested && nested->refused;
        delete nested;
        if (nested_refused) {
            Raise(Message::kCannotIncludeFile, name);
        } else {
            ReportOutOfMemory();
        }
        return StopInclude(error);
    }
    if (sink && nested->size == 0)
        sink->MissingFile(*this, path, include_name_begin, include_name_end);
    *error = 0;
    nested->parent = this;
    nested->callbacks = callbacks;
    nested->include_depth = include_depth + 1;
    // The included text continues at the block depth of the directive, so that
    // blocks opened across includes stay within one stack bound.
    nested->block_depth = block_depth;
    // The indexes go along with their chains, and come back with them.
    nested->constants = constants;
    nested->declaration_index = declaration_index;
    declaration_index = nullptr;
    if (untaken) {
        // The file reads the constants known here, but what it defines stays
        // its own: the chain is shared, its index is not, and the nodes it
        // puts in front are cut off below.
        nested->constant_index = nullptr;
    } else {
        constants = nullptr;
        nested->constant_index = constant_index;
        constant_index = nullptr;
    }

    *included = nested->ParseFile(declarations, error);

    if (untaken) {
        CBLPARSE_KEYWORD** link = &nested->constants;
        while (*link && *link != constants) link = &(*link)->next;
        *link = nullptr;  // the nested parser deletes only its own
    } else {
        // Hand the constants back by moving the chain rather than copying it:
        // the nested list already is "the included file's constants, newest
        // first, then ours", and a constant node carries nothing a copy would
        // change (no child, parameters without name or member). Copying would
        // cost the length of the whole list on every include, n^2 for n
        // includes of a file with constants.
        constants = nested->constants;
        nested->constants = nullptr;
        constant_index = nested->constant_index;
        nested->constant_index = nullptr;
    }
    declaration_index = nested->declaration_index;
    nested->declaration_index = nullptr;
    delete nested;
}
