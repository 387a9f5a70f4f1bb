// token_lexer.cpp - one pass over a text, one token at a time.
#include "syntax/token_lexer.h"

#include "support/ascii.h"

namespace {

inline bool IsDigit(wchar16 c) {
    return c >= '0' && c <= '9';
}

// Printable ASCII that is neither a word character nor a blank: one unit a
// token.
inline bool IsPunct(wchar16 c) {
    return c > ' ' && c < 0x7F && !ascii_is_word_char(c);
}

class Lexer {
public:
    Lexer(const wchar16* text, uint32_t length) : text_(text), length_(length) {}

    // The end of the token that starts at `at` (< length), and its kind.
    uint32_t Next(uint32_t at, CBLPARSE_TOKEN* kind) const {
        const wchar16 c = text_[at];
        if (c == '\n') {
            *kind = CBLPARSE_TOKEN::LINE_BREAK;
            return at + 1;
        }
        if (c == '\r' && At(at + 1) == '\n') {
            *kind = CBLPARSE_TOKEN::LINE_BREAK;
            return at + 2;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            *kind = CBLPARSE_TOKEN::BLANK;
            return Blanks(at + 1);
        }
        if (ascii_is_word_char(c)) return Word(at, kind);
        if (c == '/' && At(at + 1) == '/') {
            *kind = CBLPARSE_TOKEN::LINE_COMMENT;
            return LineEnd(at + 2);
        }
        if (c == '/' && At(at + 1) == '*') {
            *kind = CBLPARSE_TOKEN::BLOCK_COMMENT;
            return BlockCommentEnd(at + 2);
        }
        if (c == '"') {
            *kind = CBLPARSE_TOKEN::STRING;
            return StringEnd(at + 1);
        }
        *kind = IsPunct(c) ? CBLPARSE_TOKEN::PUNCT : CBLPARSE_TOKEN::OTHER;
        return at + 1;
    }

private:
    // The unit at `i`, or 0 past the end (a text holds no NUL that matters
    // here: 0 is no character any rule looks for).
    wchar16 At(uint32_t i) const { return i < length_ ? text_[i] : wchar16(0); }

    // Blanks up to a line break: a CR that starts a CR LF is the break's.
    uint32_t Blanks(uint32_t i) const {
        while (i < length_) {
            const wchar16 c = text_[i];
            if (c == ' ' || c == '\t' || (c == '\r' && At(i + 1) != '\n')) {
                ++i;
            } else {
                break;
            }
        }
        return i;
    }

    // word = { word character }; a number when it is all digits, then with
    // '.' and the digits after it.
    uint32_t Word(uint32_t at, CBLPARSE_TOKEN* kind) const {
        uint32_t i = at;
        bool digits = true;
        while (i < length_ && ascii_is_word_char(text_[i])) {
            digits = digits && IsDigit(text_[i]);
            ++i;
        }
        if (!digits) {
            *kind = CBLPARSE_TOKEN::WORD;
            return i;
        }
        *kind = CBLPARSE_TOKEN::NUMBER;
        if (At(i) == '.') {
            ++i;
            while (i < length_ && IsDigit(text_[i])) ++i;
        }
        return i;
    }

    // Up to the line break (LF or CR LF), which is not the comment's.
    uint32_t LineEnd(uint32_t i) const {
        while (i < length_ && text_[i] != '\n' && !(text_[i] == '\r' && At(i + 1) == '\n')) ++i;
        return i;
    }

    // Through the first "*/" (comments do not nest), or to the end.
    uint32_t BlockCommentEnd(uint32_t i) const {
        for (; i + 1 < length_; ++i) {
            if (text_[i] == '*' && text_[i + 1] == '/') return i + 2;
        }
        return length_;
    }

    // Through the closing quote; a backslash takes the unit after it.
    uint32_t StringEnd(uint32_t i) const {
        while (i < length_) {
            const wchar16 c = text_[i++];
            if (c == '"') return i;
            if (c == '\\' && i < length_) ++i;
        }
        return length_;
    }

    const wchar16* text_;
    uint32_t length_;
};

}  // namespace

void LexTokens(const wchar16* text, uint32_t length, std::vector<CBLPARSE_SYNTAX_TOKEN>& out) {
    const Lexer lexer(text, length);
    for (uint32_t at = 0; at < length;) {
        CBLPARSE_SYNTAX_TOKEN token;
        token.begin = at;
        at = lexer.Next(at, &token.kind);
        token.end = at;
        out.push_back(token);
    }
}
