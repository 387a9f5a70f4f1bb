// messages.h - every report the parser makes: its text and its severity, in
// one table. The parser raises them by name (CBLParse::Raise); tools that
// show reports may look them up here.
//
// Contract:
// - A text is a printf format; `args` says what it takes, in order ("s" a
//   name or file name, "d" an int, "u" an unsigned, "llu" an unsigned long
//   long; "" nothing). A text without arguments holds no '%'.
// - ERROR: the report stops the game's parse (the parser sets its error flag
//   with it, or fails the parse at its end); WARNING: the parse reads on.
//   One exception is decided where the report is made, not here: the value
//   readers' fatal reports are warnings while a plain include reads its file
//   name, since the game reads on after such a failure.
// - Texts are kept exactly: logs and the tests of outside tools match them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cblparse/syntax.h"

// X(name, severity, args, text), in the order of the parser's parts.
#define CBLPARSE_MESSAGE_TABLE(X)                                                             \
    /* characters, words and loading */                                                       \
    X(kWordLimit, ERROR, "d", "word limit (%d) exceeded")                                     \
    X(kFileNameLimit, ERROR, "d", "file name limit (%d) exceeded")                            \
    X(kTextLimit, ERROR, "u", "text limit (%u) exceeded")                                     \
    X(kDirectoryLimit, ERROR, "d", "directory limit (%d) exceeded")                           \
    X(kOutOfMemory, ERROR, "", "out of memory")                                               \
    /* statements and keyword calls */                                                        \
    X(kErrorInCall, ERROR, "", "error in call")                                               \
    X(kUnknownKeyword, ERROR, "s", "unknown keyword %s")                                      \
    X(kOpeningBracketExpected, ERROR, "", "opening bracket expected")                         \
    X(kCommaExpected, ERROR, "", "comma expected")                                            \
    X(kClosingBracketExpected, ERROR, "", "closing bracket expected")                         \
    X(kUnexpectedClosingCurlyBracket, ERROR, "", "unexpected closing curly bracket")          \
    X(kUnexpectedSemicolon, WARNING, "", "unexpected semicolon")                              \
    X(kBlockNestingLimit, ERROR, "d", "block nesting limit (%d) exceeded")                    \
    /* an observed parse only: a statement the game stops at without a report */              \
    X(kUnexpectedEndOfText, ERROR, "", "unexpected end of text")                              \
    /* values: variables */                                                                   \
    X(kVariableCallbackNotSpecified, ERROR, "s",                                              \
      "variable callback not specified: unable to read '%s' variable!\n")                     \
    X(kEmptyVarlist, ERROR, "", "using empty varlist set to get value")                       \
    X(kIntVariableNotFound, ERROR, "s", "int variable '%s' not found!\n")                     \
    X(kFloatVariableNotFound, WARNING, "s", "float variable '%s' not found!\n")               \
    X(kVec3VariableNotFound, WARNING, "s", "vec3 variable '%s' not found!\n")                 \
    X(kVec4VariableNotFound, WARNING, "s", "vec4 variable '%s' not found!\n")                 \
    X(kStringVariableNotFound, ERROR, "s", "string variable '%s' not found!\n")               \
    /* values: literals */                                                                    \
    X(kExpectedNumber, ERROR, "", "expected number")                                          \
    X(kInvalidIntTermination, ERROR, "", "invalid termination of integer")                    \
    X(kInvalidFloatTermination, ERROR, "", "invalid termination of float")                    \
    X(kExpectedEndingQuote, ERROR, "", "expected ending \"")                                  \
    /* values: constants */                                                                   \
    X(kUnknownConstName, WARNING, "s", "WARNING unknown const name '%s'")                     \
    X(kVec3WrongSyntax, WARNING, "", "vec3 wrong syntax or const name")                       \
    X(kVec4WrongSyntax, WARNING, "", "vec4 wrong syntax or const name")                       \
    X(kConstNotInt, ERROR, "s", "'%s' const type != 'int'")                                   \
    X(kConstNotFloat, ERROR, "s", "'%s' const type != 'float'")                               \
    X(kConstNotVec3, ERROR, "s", "'%s' const type != 'vec3'")                                 \
    X(kConstNotVec4, ERROR, "s", "'%s' const type != 'vec4'")                                 \
    X(kConstNotString, ERROR, "s", "'%s' const type != 'string'")                             \
    /* values: vector literals */                                                             \
    X(kVec3Invalid1st, ERROR, "", "invalid 1st float in vec3")                                \
    X(kVec3Invalid2nd, ERROR, "", "invalid 2nd float in vec3")                                \
    X(kVec3Invalid3rd, ERROR, "", "invalid 3rd float in vec3")                                \
    X(kVec3Comma1st, ERROR, "", "comma after 1st float missed in vec3")                       \
    X(kVec3Comma2nd, ERROR, "", "comma after 2nd float missed in vec3")                       \
    X(kVec3Bracket, ERROR, "", "right closing bracket missed in vec3")                        \
    X(kVec4Invalid1st, ERROR, "", "invalid 1st float in vec4")                                \
    X(kVec4Invalid2nd, ERROR, "", "invalid 2nd float in vec4")                                \
    X(kVec4Invalid3rd, ERROR, "", "invalid 3rd float in vec4")                                \
    X(kVec4Invalid4th, ERROR, "", "invalid 4th float in vec4")                                \
    X(kVec4Comma1st, ERROR, "", "comma after 1st float missed in vec4")                       \
    X(kVec4Comma2nd, ERROR, "", "comma after 2nd float missed in vec4")                       \
    X(kVec4Comma3rd, ERROR, "", "comma after 3rd float missed in vec4")                       \
    X(kVec4Bracket, ERROR, "", "right closing bracket in vec4 missed")                        \
    /* directives */                                                                          \
    X(kErrorInTypedef, ERROR, "", "error in typedef")                                         \
    X(kIncludeLeftBracket, ERROR, "", "left bracket expected in include")                     \
    X(kIncludeRightBracket, ERROR, "", "right bracket expected in include")                   \
    X(kIncludeIfIntLeftBracket, ERROR, "", "left bracket expected in 'include_if_int'")       \
    X(kIncludeIfIntOperand, ERROR, "", "int expected in 'include_if_int'")                    \
    X(kIncludeIfIntOperator, ERROR, "", "operator expected in 'include_if_int'")              \
    X(kIncludeIfIntComma, ERROR, "", "comma expected in 'include_if_int'")                    \
    X(kIncludeIfIntFileName, ERROR, "", "string expected in 'include_if_int'")                \
    X(kIncludeIfIntRightBracket, ERROR, "", "right bracket expected in 'include_if_int'")     \
    X(kIncludeIfFloatLeftBracket, ERROR, "", "left bracket expected in 'include_if_float'")   \
    X(kIncludeIfFloatOperand, ERROR, "", "float expected in 'include_if_float'")              \
    X(kIncludeIfFloatOperator, ERROR, "", "operator expected in 'include_if_float'")          \
    X(kIncludeIfFloatComma, ERROR, "", "comma expected in 'include_if_float'")                \
    X(kIncludeIfFloatFileName, ERROR, "", "string expected in 'include_if_float'")            \
    X(kIncludeIfFloatRightBracket, ERROR, "", "right bracket expected in 'include_if_float'") \
    X(kTypedefLeftBracket, ERROR, "", "left bracket expected in typedef")                     \
    X(kTypedefUnexpectedCharacter, ERROR, "", "unexpected character in typedef")              \
    X(kIncludeDepthLimit, ERROR, "d", "include depth limit (%d) exceeded")                    \
    X(kIncludePathLimit, ERROR, "d", "include path limit (%d) exceeded")                      \
    X(kIncludeCountLimit, ERROR, "d", "include count limit (%d) exceeded")                    \
    X(kTotalTextLimit, ERROR, "llu", "total text limit (%llu) exceeded")                      \
    X(kCannotIncludeFile, ERROR, "s", "cannot include file '%s'")                             \
    /* constant definitions */                                                                \
    X(kErrorInConstDef, ERROR, "", "error in const def")                                      \
    X(kConstDefLeftBracket, ERROR, "", "left bracket expected in const def")                  \
    X(kConstDefUnexpectedCharacter, ERROR, "", "unexpected character in const def")

// One report of the parser, by name.
enum class Message : int {
#define CBLPARSE_MESSAGE_NAME(name, severity, args, text) name,
    CBLPARSE_MESSAGE_TABLE(CBLPARSE_MESSAGE_NAME)
#undef CBLPARSE_MESSAGE_NAME
};

struct MessageEntry {
    Message id;
    const char* name;  // as in the table, for tools and tests
    CBLPARSE_SEVERITY severity;
    const char* args;  // what the text's conversions take (see the contract)
    const char* text;
};

inline constexpr MessageEntry kMessages[] = {
#define CBLPARSE_MESSAGE_ENTRY(name, severity, args, text) \
    {Message::name, #name, CBLPARSE_SEVERITY::severity, args, text},
    CBLPARSE_MESSAGE_TABLE(CBLPARSE_MESSAGE_ENTRY)
#undef CBLPARSE_MESSAGE_ENTRY
};

inline constexpr std::size_t kMessageCount = sizeof kMessages / sizeof kMessages[0];

inline constexpr const MessageEntry& MessageOf(Message id) {
    return kMessages[std::size_t(id)];
}
inline constexpr const char* MessageText(Message id) {
    return MessageOf(id).text;
}
inline constexpr CBLPARSE_SEVERITY MessageSeverity(Message id) {
    return MessageOf(id).severity;
}
