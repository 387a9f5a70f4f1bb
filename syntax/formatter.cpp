// formatter.cpp - FormatScript: the canonical layout of a script
// (docs/formatting.md), decided gap by gap between the tokens that are
// neither blanks nor line breaks, from their kinds and the brackets open
// around them.
//
// Contract (beyond cblparse/format.h):
// - Every gap is decided from the two tokens beside it, the brackets open
//   there and, only around comments and for empty lines, whether line breaks
//   stood in it; never from the blanks that stood in it.
// - Two tokens are laid side by side only where they lex apart again, so
//   the laid text has the tokens of the text given.
// - Indentation stops growing at kMaxBlockDepth levels: a script nested
//   deeper never parses, and the bound keeps the laid text within a few KiB
//   a line.
#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "cblparse/format.h"
#include "language/directive_words.h"
#include "language/lexical.h"
#include "parser/parser_limits.h"
#include "syntax/token_lexer.h"

namespace {

constexpr wchar16 kByteOrderMark = 0xFEFF;
// What the parser reads as the end of its text, wherever it stands.
constexpr wchar16 kEndOfTextUnit = 0xFFFF;

// What a gap between two laid tokens becomes.
enum class Gap { kNone, kBlank, kBreak };

// A token that is laid: neither a blank nor a line break.
struct Item {
    CBLPARSE_TOKEN kind;
    uint32_t begin;
    uint32_t end;
    uint32_t breaks_before;  // line breaks between it and the item before
};

bool IsComment(const Item& item) {
    return item.kind == CBLPARSE_TOKEN::LINE_COMMENT || item.kind == CBLPARSE_TOKEN::BLOCK_COMMENT;
}

CBLPARSE_TEXT_POSITION PositionIn(const CBLPARSE_TEXT& text, uint32_t offset) {
    CBLPARSE_TEXT_POSITION position;
    uint32_t line_start = 0;
    for (uint32_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++position.line;
            line_start = i + 1;
        }
    }
    position.column = offset - line_start;
    return position;
}

std::string Quoted(wchar16 bracket) {
    return std::string("'") + char(bracket) + "'";
}

// "LINE:COL", 1-based, of an offset.
std::string Place(const CBLPARSE_TEXT& text, uint32_t offset) {
    const CBLPARSE_TEXT_POSITION position = PositionIn(text, offset);
    return std::to_string(position.line + 1) + ":" + std::to_string(position.column + 1);
}

// A string token ends at its closing quote, or runs to the text's end.
bool IsClosedString(const CBLPARSE_TEXT& text, const CBLPARSE_SYNTAX_TOKEN& token) {
    for (uint32_t i = token.begin + 1; i < token.end;) {
        const wchar16 c = text[i++];
        if (c == '"') return i == token.end;
        if (c == '\\') ++i;
    }
    return false;
}

bool IsClosedComment(const CBLPARSE_TEXT& text, const CBLPARSE_SYNTAX_TOKEN& token) {
    return token.end - token.begin >= 4 && text[token.end - 2] == '*' && text[token.end - 1] == '/';
}

wchar16 Opener(wchar16 closer) {
    return closer == ')' ? '(' : closer == ']' ? '[' : '{';
}

class Layout {
public:
    Layout(const CBLPARSE_TEXT& text, uint32_t start, const CBLPARSE_FORMAT_OPTIONS& options)
        : text_(text),
          start_(start),
          indent_(uint32_t(std::min<std::size_t>(options.indent, kMaxFormatIndent))) {
        // About one token for every three units: reserved generously, since a
        // vector that grows copies everything once more.
        tokens_.reserve((text.size() - start) / 2 + 16);
        LexTokens(text.data() + start, uint32_t(text.size() - start), tokens_);
        if (start == 0) return;
        for (CBLPARSE_SYNTAX_TOKEN& token : tokens_) {
            token.begin += start;
            token.end += start;
        }
    }

    // False with the first fault when the tokens cannot be read as a
    // script, or not as the parser reads it: a laid-out text must hold the
    // same tokens for the parser too, and two places do not, a quote in a
    // declaration's brackets (whose type words the parser reads a character
    // at a time) and a U+FFFF (the parser's end of the text).
    bool Check(CBLPARSE_FORMAT_RESULT* fault) const {
        struct Open {
            wchar16 bracket;
            uint32_t offset;
            bool declaration;
        };
        std::vector<Open> open;
        uint32_t open_declarations = 0;
        // Where a '!' statement stands between its '!' and its '('.
        enum class Directive { kNone, kAfterMark, kAfterName };
        Directive directive = Directive::kNone;
        // The first U+FFFF, found once: it is the fault of the token it
        // stands in, when no token before has one.
        const uint32_t end_of_text = uint32_t(
            std::find(text_.begin() + start_, text_.end(), kEndOfTextUnit) - text_.begin());
        for (const CBLPARSE_SYNTAX_TOKEN& token : tokens_) {
            const wchar16 c = text_[token.begin];
            if (end_of_text >= token.begin && end_of_text < token.end) {
                return Refuse(fault, "U+FFFF, which the parser reads as the text's end",
                              end_of_text);
            }
            // The lexer makes a quote in a type list punctuation, since the
            // parser reads no string there.
            if (token.kind == CBLPARSE_TOKEN::PUNCT && c == '"') {
                return Refuse(fault, "a quote in a declaration's brackets", token.begin);
            }
            if (token.kind == CBLPARSE_TOKEN::STRING) {
                if (open_declarations) {
                    return Refuse(fault, "a quote in a declaration's brackets", token.begin);
                }
                if (!IsClosedString(text_, token)) {
                    return Refuse(fault, "unclosed string", token.begin);
                }
            }
            if (token.kind == CBLPARSE_TOKEN::BLOCK_COMMENT && !IsClosedComment(text_, token)) {
                return Refuse(fault, "unclosed block comment", token.begin);
            }
            if (IsTriviaToken(token.kind)) continue;
            const bool in_block = open.empty() || open.back().bracket == '{';
            const Directive before = directive;
            directive = Directive::kNone;
            if (token.kind == CBLPARSE_TOKEN::WORD && before == Directive::kAfterMark) {
                if (!IsIncludeWord(token)) directive = Directive::kAfterName;
                continue;
            }
            if (token.kind != CBLPARSE_TOKEN::PUNCT) continue;
            if (c == '!' && in_block) {
                directive = Directive::kAfterMark;
            } else if (c == '(' || c == '[' || c == '{') {
                open.push_back({c, token.begin, c == '(' && before != Directive::kNone});
                open_declarations += open.back().declaration;
            } else if (c == ')' || c == ']' || c == '}') {
                if (open.empty()) return Refuse(fault, "unmatched " + Quoted(c), token.begin);
                if (open.back().bracket != Opener(c)) {
                    return Refuse(fault,
                                  Quoted(c) + " does not match the " + Quoted(open.back().bracket) +
                                      " at " + Place(text_, open.back().offset),
                                  token.begin);
                }
                open_declarations -= open.back().declaration;
                open.pop_back();
            }
        }
        if (!open.empty()) {
            return Refuse(fault, "unclosed " + Quoted(open.back().bracket), open.back().offset);
        }
        return true;
    }

    CBLPARSE_TEXT Lay() {
        line_end_ = LineEnd();
        // The layout is about as long as the text; a little more where
        // blanks are added.
        out_.reserve(text_.size() + text_.size() / 4 + 16);
        out_.assign(text_, 0, start_);
        // The items are taken from the tokens as they come: no list of them.
        bool any = false;
        Item previous{};
        Item code{};  // the last item that is no comment
        uint32_t breaks = 0;
        for (const CBLPARSE_SYNTAX_TOKEN& token : tokens_) {
            if (token.kind == CBLPARSE_TOKEN::LINE_BREAK) {
                ++breaks;
                continue;
            }
            if (token.kind == CBLPARSE_TOKEN::BLANK) continue;
            const Item item{token.kind, token.begin, token.end, breaks};
            breaks = 0;
            if (any) {
                const Gap gap = GapBefore(previous, &code, item);
                const bool empty_line = gap == Gap::kBreak && item.breaks_before >= 2 &&
                                        InBlock() && !IsPunct(previous, '{') && !IsPunct(item, '}');
                Put(gap, empty_line, item);
            }
            PutToken(item);
            line_has_code_ = line_has_code_ || !IsComment(item);
            if (IsOpener(item)) stack_.push_back(text_[item.begin]);
            if (IsCloser(item)) stack_.pop_back();
            previous = item;
            any = true;
            if (!IsComment(item)) code = item;
        }
        if (any) out_ += line_end_;
        return std::move(out_);
    }

private:
    // include, include_if_int or include_if_float, in any case.
    bool IsIncludeWord(const CBLPARSE_SYNTAX_TOKEN& token) const {
        std::string word;
        for (uint32_t i = token.begin; i < token.end; ++i) {
            word += LowerNameChar(char(text_[i]));  // a word is ASCII
        }
        return word == kIncludeWord || word == kIncludeIfIntWord || word == kIncludeIfFloatWord;
    }

    bool Refuse(CBLPARSE_FORMAT_RESULT* fault, std::string message, uint32_t offset) const {
        fault->ok = false;
        fault->message = std::move(message);
        fault->offset = offset;
        fault->position = PositionIn(text_, offset);
        return false;
    }

    // The form of the text's first line break.
    CBLPARSE_TEXT LineEnd() const {
        for (const CBLPARSE_SYNTAX_TOKEN& token : tokens_) {
            if (token.kind != CBLPARSE_TOKEN::LINE_BREAK) continue;
            return text_.substr(token.begin, token.end - token.begin);
        }
        return CBLPARSE_TEXT(1, wchar16('\n'));
    }

    bool IsPunct(const Item& item, wchar16 c) const {
        return item.kind == CBLPARSE_TOKEN::PUNCT && text_[item.begin] == c;
    }
    bool IsOpener(const Item& item) const {
        return IsPunct(item, '(') || IsPunct(item, '[') || IsPunct(item, '{');
    }
    bool IsCloser(const Item& item) const {
        return IsPunct(item, ')') || IsPunct(item, ']') || IsPunct(item, '}');
    }
    // A character of a comparison operator.
    bool IsOperator(const Item& item) const {
        return IsPunct(item, '=') || IsPunct(item, '!') || IsPunct(item, '<') || IsPunct(item, '>');
    }
    static bool IsNamePart(const Item& item) {
        return item.kind == CBLPARSE_TOKEN::WORD || item.kind == CBLPARSE_TOKEN::OTHER;
    }
    // Statements stand here: at the top level or right inside a block.
    bool InBlock() const { return stack_.empty() || stack_.back() == '{'; }

    Gap GapBefore(const Item& x, const Item* code, const Item& y) {
        if (x.kind == CBLPARSE_TOKEN::LINE_COMMENT) return Gap::kBreak;
        if (IsComment(y)) {
            // A comment keeps its line: its own, or the end of the code's.
            if (y.breaks_before) return Gap::kBreak;
            return IsPunct(x, '(') || IsPunct(x, '[') ? Gap::kNone : Gap::kBlank;
        }
        if (x.kind == CBLPARSE_TOKEN::BLOCK_COMMENT) {
            if (y.breaks_before || IsPunct(y, '}')) return Gap::kBreak;
            // Code after a comment that ends a line of code goes where it
            // would go without the comment; comments that begin a line keep
            // the code after them.
            if (line_has_code_ && CodeGap(*code, y) == Gap::kBreak) return Gap::kBreak;
            const bool tight =
                IsPunct(y, ')') || IsPunct(y, ']') || IsPunct(y, ',') || IsPunct(y, ';');
            return tight ? Gap::kNone : Gap::kBlank;
        }
        const Gap gap = CodeGap(x, y);
        return gap == Gap::kNone && WouldJoin(x, y) ? Gap::kBlank : gap;
    }

    // The gap between two tokens of code, by their kinds and the brackets
    // open between them.
    Gap CodeGap(const Item& x, const Item& y) const {
        if (InBlock()) {
            if (IsPunct(x, '{')) return IsPunct(y, '}') ? Gap::kNone : Gap::kBreak;
            if (IsPunct(y, '}')) return Gap::kBreak;
            if (IsPunct(y, '{')) return Gap::kBlank;
            if (IsPunct(y, ';')) return Gap::kNone;
            // A statement ends with its ')', its ';' or its block.
            if (IsCloser(x) || IsPunct(x, ';')) return Gap::kBreak;
            if (IsPunct(x, '!') || IsPunct(x, '$') || IsPunct(x, '%') || IsPunct(x, '-')) {
                return Gap::kNone;
            }
        } else {
            if (IsOpener(x)) return Gap::kNone;
            if (IsCloser(y) || IsPunct(y, ',') || IsPunct(y, ';')) return Gap::kNone;
            if (IsPunct(x, ',') || IsPunct(x, ';')) return Gap::kBlank;
            // A comparison operator is one run of its characters, with one
            // blank on each side.
            const bool x_operator = IsOperator(x);
            const bool y_operator = IsOperator(y);
            if (x_operator && y_operator) return Gap::kNone;
            if (x_operator || y_operator) return Gap::kBlank;
            if (IsPunct(x, '%') || IsPunct(x, '-')) return Gap::kNone;
        }
        if (IsPunct(x, '.') || IsPunct(y, '.')) return Gap::kNone;
        if (IsOpener(y)) return Gap::kNone;
        // Units outside ASCII stay with the words they stand beside: in a
        // declaration's slot they are part of a parameter's name.
        if (IsNamePart(x) && IsNamePart(y) &&
            (x.kind == CBLPARSE_TOKEN::OTHER || y.kind == CBLPARSE_TOKEN::OTHER)) {
            return Gap::kNone;
        }
        return Gap::kBlank;
    }

    // Whether x followed at once by y would lex as other tokens: a word or
    // a number running on, a number taking a '.', a '/' starting a comment.
    // Told from x's kind and y's first unit by the lexer's own rules, since
    // lexing the pair again was a fifth of a run's instructions; the dev build
    // checks each answer against that lex.
    bool WouldJoin(const Item& x, const Item& y) {
        const wchar16 next = text_[y.begin];
        bool joins = false;
        switch (x.kind) {
            case CBLPARSE_TOKEN::WORD:
                joins = IsWordChar(next);
                break;
            case CBLPARSE_TOKEN::NUMBER:
                // Digits take any word character or a '.'; after the '.'
                // only digits.
                joins = HasPoint(x) ? IsDigit(next) : IsWordChar(next) || next == '.';
                break;
            case CBLPARSE_TOKEN::PUNCT: {
                // One unit; a quote there is refused before any layout.
                const wchar16 c = text_[x.begin];
                joins = c == '"' || (c == '/' && (next == '/' || next == '*'));
                break;
            }
            default:
                return false;
        }
        assert(joins == LexedJoin(x, y));
        return joins;
    }

    bool HasPoint(const Item& x) const {
        for (uint32_t i = x.begin; i < x.end; ++i) {
            if (text_[i] == '.') return true;
        }
        return false;
    }

#if !defined(NDEBUG)
    // The answer WouldJoin stands for: the pair lexed on its own.
    bool LexedJoin(const Item& x, const Item& y) const {
        CBLPARSE_TEXT pair = text_.substr(x.begin, x.end - x.begin);
        pair += text_[y.begin];
        std::vector<CBLPARSE_SYNTAX_TOKEN> tokens;
        LexTokens(pair.data(), uint32_t(pair.size()), tokens);
        return tokens.front().end != x.end - x.begin;
    }
#endif

    void Put(Gap gap, bool empty_line, const Item& y) {
        if (gap == Gap::kBlank) out_ += ' ';
        if (gap != Gap::kBreak) return;
        line_has_code_ = false;
        out_ += line_end_;
        if (empty_line) out_ += line_end_;
        std::size_t levels = stack_.size() - (IsCloser(y) ? 1 : 0);
        levels = std::min<std::size_t>(levels, kMaxBlockDepth);
        out_.append(levels * indent_, wchar16(' '));
    }

    void PutToken(const Item& item) {
        uint32_t end = item.end;
        if (item.kind == CBLPARSE_TOKEN::LINE_COMMENT) {
            // Blanks at a line's end are none of the comment's words.
            while (end > item.begin &&
                   (text_[end - 1] == ' ' || text_[end - 1] == '\t' || text_[end - 1] == '\r')) {
                --end;
            }
        }
        out_.append(text_, item.begin, end - item.begin);
    }

    const CBLPARSE_TEXT& text_;
    const uint32_t start_;
    const uint32_t indent_;
    std::vector<CBLPARSE_SYNTAX_TOKEN> tokens_;
    CBLPARSE_TEXT line_end_;
    CBLPARSE_TEXT out_;
    std::vector<wchar16> stack_;  // the brackets open before the current item
    bool line_has_code_ = false;  // the line laid so far holds more than comments
};

}  // namespace

CBLPARSE_FORMAT_RESULT FormatScript(const CBLPARSE_TEXT& text,
                                    const CBLPARSE_FORMAT_OPTIONS& options) {
    CBLPARSE_FORMAT_RESULT result;
    if (text.size() > kMaxTextLength) {
        // Offsets would not fit, and the parser reads no such text.
        result.message = "text longer than " + std::to_string(kMaxTextLength) + " units";
        return result;
    }
    const uint32_t start = !text.empty() && text[0] == kByteOrderMark ? 1 : 0;
    Layout layout(text, start, options);
    if (!layout.Check(&result)) return result;
    result.ok = true;
    result.text = layout.Lay();
    return result;
}
