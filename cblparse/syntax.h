// syntax.h - the syntax of a script as tools see it: the kinds of the
// lossless syntax tree's nodes and tokens, and the severity of a report.
// (The tree itself and the analysis that builds it are declared below these
// by the syntax layer.)
#pragma once

#include <cstdint>

// What a report means for the parse: an error stops the game's parse of the
// script; a warning lets it go on.
enum class CBLPARSE_SEVERITY : int32_t {
    ERROR = 1,
    WARNING = 2,
};

// One construct of the language, as the parser reads it. (GCC takes the
// scoped enumerator FILE for a shadow of <cstdio>'s FILE.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#endif
enum class CBLPARSE_NODE : uint8_t {
    FILE,          // a whole text
    CALL,          // name '(' values ')' [';'] [BLOCK]
    BLOCK,         // '{' statements '}'
    DECLARATION,   // '!' name '(' TYPE_SLOT, ... ')'
    TYPE_SLOT,     // a declaration's type letters and what follows them up to ',' or ')'
    CONSTANT,      // '$' name '(' type ',' value ')'
    INCLUDE,       // '!include' '(' value ')'
    INCLUDE_IF,    // '!include_if_int' or '!include_if_float' '(' value op value ',' value ')'
    LITERAL,       // a number or a quoted string; its type is the reader's
    VECTOR,        // '[' values ']' of a vec3 or vec4
    CONSTANT_REF,  // a constant's name where a value stands
    VARIABLE_REF,  // '%' name ['.' member]
    ERROR,         // text skipped while recovering from an error
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
