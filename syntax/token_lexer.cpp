// token_lexer.cpp - one pass over a text, one token at a time.
//
// Every unit of a script goes through here, so the first unit of a token is
// classed by a table and each kind's run is a tight loop over the units.
#include "syntax/token_lexer.h"

#include <cstring>

#include "language/directive_words.h"
#include "language/lexical.h"
#include "support/ascii.h"

namespace {

// What a unit below 128 may start.
enum class Start : uint8_t { kOther, kPunct, kBlank, kCr, kLf, kWord, kDigit, kSlash, kQuote };

constexpr struct StartTable {
    Start of[128] = {};
    constexpr StartTable() {
        for (int c = 0x21; c < 0x7F; ++c) of[c] = Start::kPunct;
        for (int c = 0; c < 128; ++c) {
            if (kWordChars.is[c]) of[c] = c >= '0' && c <= '9' ? Start::kDigit : Start::kWord;
        }
        of[int(' ')] = of[int('\t')] = Start::kBlank;
        of[int('\r')] = Start::kCr;
        of[int('\n')] = Start::kLf;
        of[int('/')] = Start::kSlash;
        of[int('"')] = Start::kQuote;
    }
} kStart;

class Lexer {
public:
    Lexer(const wchar16* text, uint32_t length) : end_(text + length) {}

    // The end of the token that starts at `p` (< end), and its kind.
    const wchar16* Next(const wchar16* p, CBLPARSE_TOKEN* kind) const {
        const wchar16 c = *p;
        switch (c < 128 ? kStart.of[c] : Start::kOther) {
            case Start::kLf:
                *kind = CBLPARSE_TOKEN::LINE_BREAK;
                return p + 1;
            case Start::kCr:
                if (p + 1 < end_ && p[1] == '\n') {
                    *kind = CBLPARSE_TOKEN::LINE_BREAK;
                    return p + 2;
                }
                [[fallthrough]];
            case Start::kBlank:
                *kind = CBLPARSE_TOKEN::BLANK;
                return Blanks(p + 1);
            case Start::kWord:
                *kind = CBLPARSE_TOKEN::WORD;
                return Word(p + 1);
            case Start::kDigit:
                return Number(p + 1, kind);
            case Start::kSlash:
                if (p + 1 < end_ && p[1] == '/') {
                    *kind = CBLPARSE_TOKEN::LINE_COMMENT;
                    return LineEnd(p + 2);
                }
                if (p + 1 < end_ && p[1] == '*') {
                    *kind = CBLPARSE_TOKEN::BLOCK_COMMENT;
                    return BlockCommentEnd(p + 2);
                }
                *kind = CBLPARSE_TOKEN::PUNCT;
                return p + 1;
            case Start::kQuote:
                *kind = CBLPARSE_TOKEN::STRING;
                return StringEnd(p + 1);
            case Start::kPunct:
                *kind = CBLPARSE_TOKEN::PUNCT;
                return p + 1;
            case Start::kOther:
                break;
        }
        *kind = CBLPARSE_TOKEN::OTHER;
        return p + 1;
    }

private:
    // Blanks up to a line break: a CR that starts a CR LF is the break's.
    const wchar16* Blanks(const wchar16* p) const {
        while (p < end_) {
            const wchar16 c = *p;
            if (c == ' ' || c == '\t' || (c == '\r' && !(p + 1 < end_ && p[1] == '\n'))) {
                ++p;
            } else {
                break;
            }
        }
        return p;
    }

    const wchar16* Word(const wchar16* p) const {
        while (p < end_ && IsWordChar(*p)) ++p;
        return p;
    }

    // A run of word characters is a number while it is all digits; then
    // '.' and the digits after it belong to it.
    const wchar16* Number(const wchar16* p, CBLPARSE_TOKEN* kind) const {
        while (p < end_ && IsDigit(*p)) ++p;
        if (p < end_ && IsWordChar(*p)) {
            *kind = CBLPARSE_TOKEN::WORD;
            return Word(p + 1);
        }
        *kind = CBLPARSE_TOKEN::NUMBER;
        if (p < end_ && *p == '.') {
            ++p;
            while (p < end_ && IsDigit(*p)) ++p;
        }
        return p;
    }

    // Up to the line break (LF or CR LF), which is not the comment's.
    const wchar16* LineEnd(const wchar16* p) const {
        while (p < end_ && *p != '\n' && !(*p == '\r' && p + 1 < end_ && p[1] == '\n')) ++p;
        return p;
    }

    // Through the first "*/" (comments do not nest), or to the end.
    const wchar16* BlockCommentEnd(const wchar16* p) const {
        for (; p + 1 < end_; ++p) {
            if (*p == '*' && p[1] == '/') return p + 2;
        }
        return end_;
    }

    // Through the closing quote; a backslash takes the unit after it.
    const wchar16* StringEnd(const wchar16* p) const {
        while (p < end_) {
            const wchar16 c = *p++;
            if (c == '"') return p;
            if (c == '\\' && p < end_) ++p;
        }
        return end_;
    }

    const wchar16* end_;
};

}  // namespace

namespace {

// Whether units [p, end) spell a directive word, in any case.
bool IsDirectiveWord(const wchar16* p, const wchar16* end) {
    for (const char* word : {kIncludeWord, kIncludeIfIntWord, kIncludeIfFloatWord}) {
        const std::size_t n = std::strlen(word);
        if (std::size_t(end - p) != n) continue;
        std::size_t i = 0;
        while (i < n && p[i] < 128 && ascii_lower(char(p[i])) == word[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

}  // namespace

void LexTokens(const wchar16* text, uint32_t length, std::vector<CBLPARSE_SYNTAX_TOKEN>& out) {
    const Lexer lexer(text, length);
    const wchar16* const end = text + length;
    // A declaration's type list ('!' word '(' ... ')', the word no directive)
    // is read character by character up to ',' or ')': a quote there starts
    // no string.
    enum { kNone, kBang, kName, kSlots } declaration = kNone;
    for (const wchar16* p = text; p < end;) {
        CBLPARSE_SYNTAX_TOKEN token;
        token.begin = uint32_t(p - text);
        if (declaration == kSlots && *p == '"') {
            token.kind = CBLPARSE_TOKEN::PUNCT;
            ++p;
        } else {
            p = lexer.Next(p, &token.kind);
        }
        token.end = uint32_t(p - text);
        out.push_back(token);
        if (IsTriviaToken(token.kind)) continue;
        const wchar16 first = text[token.begin];
        const bool punct = token.kind == CBLPARSE_TOKEN::PUNCT;
        switch (declaration) {
            case kNone:
                if (punct && first == '!') declaration = kBang;
                break;
            case kBang:
                declaration =
                    token.kind == CBLPARSE_TOKEN::WORD && !IsDirectiveWord(text + token.begin, p)
                        ? kName
                        : kNone;
                break;
            case kName:
                declaration = punct && first == '(' ? kSlots : kNone;
                break;
            case kSlots:
                if (punct && first == ')') declaration = kNone;
                break;
        }
    }
}
