// lexical.h - the characters of the script language: what a word is made of,
// what counts as a blank, what may follow a number, the marks that begin and
// end its constructs, and how names are lower-cased.
//
// Contract:
// - Everything here is about one UTF-16 unit (or a byte of a name already
//   read), given as an int; the end value kEndOfText (0xFFFF) is no
//   character of any class. Nothing here reads or allocates.
// - Small and inline: the parser asks these for every unit it reads.
#pragma once

#include "support/ascii.h"

// What the character readers return when no character is left. A U+FFFF in
// a text reads the same: it ends the text where it stands.
constexpr int kEndOfText = 0xFFFF;

// ---- the marks of the language ----

constexpr int kConstantMark = '$';   // begins a constant definition
constexpr int kDirectiveMark = '!';  // begins a directive or a declaration
constexpr int kVariableMark = '%';   // begins a variable reference
constexpr int kMemberMark = '.';     // between a float variable and its member
constexpr int kQuote = '"';          // begins and ends a string literal
constexpr int kEscapeMark = '\\';    // in a string literal (escapes.h)
constexpr int kMinusSign = '-';      // the only sign of a number
constexpr int kDecimalPoint = '.';   // between a float's whole and fraction digits
constexpr int kListOpen = '(';       // the values of a call, the slots of a declaration
constexpr int kListClose = ')';
constexpr int kListSeparator = ',';
constexpr int kVectorOpen = '[';
constexpr int kVectorClose = ']';
constexpr int kBlockOpen = '{';
constexpr int kBlockClose = '}';
constexpr int kStraySemicolon = ';';  // after a call: read over, with a warning
constexpr int kCommentMark = '/';     // "//" to the end of the line, "/*" to "*/"
constexpr int kBlockCommentStar = '*';
constexpr int kLineFeed = '\n';  // ends a line; lines are counted by it
constexpr int kCarriageReturn = '\r';

// ---- classes ----

// Which ASCII characters are word characters: letters, digits and '_'. A
// table, since the parser asks for every character of every word.
inline constexpr struct WordChars {
    bool is[128] = {};
    constexpr WordChars() {
        for (int c = 0; c < 128; ++c) {
            is[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_';
        }
    }
} kWordChars;

// A word character: A-Z, a-z, 0-9 and '_', whatever the locale; nothing
// beyond ASCII. Names of keywords, constants, variables and directives are
// words. Takes a byte or a UTF-16 unit.
inline bool IsWordChar(int c) {
    return c >= 0 && c < 128 && kWordChars.is[c];
}

inline bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// Blanks stand between any two pieces of a statement, with comments.
inline bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == kCarriageReturn || c == kLineFeed;
}

inline bool IsLineBreak(int c) {
    return c == kCarriageReturn || c == kLineFeed;
}

// A block's brackets: what statements are grouped by.
inline bool IsBlockBracket(int c) {
    return c == kBlockOpen || c == kBlockClose;
}

// Whether blanks or a comment may begin at `c`: every blank is at most ' ',
// and every comment begins with '/'. (Anything else is certainly neither.)
inline bool MayBeginBlanks(int c) {
    return c <= ' ' || c == kCommentMark;
}

// True exactly for blank, TAB, CR, LF, ',', ')' and ']': what may follow a
// number.
inline bool IsTerminator(int c) {
    return c == ' ' || c == '\t' || c == kCarriageReturn || c == kLineFeed || c == kListSeparator ||
           c == kListClose || c == kVectorClose;
}

// ---- names ----

// Names compare without regard to case: A-Z and a-z only. Keyword calls,
// declarations, constants and directive words are kept lower-cased.
inline char LowerNameChar(char c) {
    return ascii_lower(c);
}

inline void LowerName(char* name) {
    ascii_lower_in_place(name);
}

inline bool SameName(const char* a, const char* b) {
    return ascii_equal_no_case(a, b);
}
