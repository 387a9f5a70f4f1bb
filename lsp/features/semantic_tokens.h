// semantic_tokens.h - what each token of a document is, for an editor's
// colours: the legend and the tokens of a document or a range of it.
//
// Contract: tokens come in the text's order, one line each (a comment or
// string over several lines is cut at each line break), never overlapping.
// A token's type is an index into kSemanticTokenTypes, its modifiers bits of
// kSemanticTokenModifiers. Text the parser skipped (an ERROR node) gets none
// but its comments, strings and numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "cblparse/syntax.h"

// The protocol's own names: a keyword is a function, a constant a read-only
// variable, a directive a macro.
inline constexpr const char* kSemanticTokenTypes[] = {
    "function", "type", "parameter", "variable", "string", "number", "comment", "macro",
};
inline constexpr const char* kSemanticTokenModifiers[] = {"declaration", "readonly"};

enum class SemanticType : uint32_t {
    kKeyword,    // a call's name, a declaration's (with kDeclared)
    kType,       // type letters
    kParameter,  // a declaration's parameter name
    kVariable,   // a constant (with kReadonly) or a '%' variable
    kString,
    kNumber,
    kComment,
    kDirective,
};
inline constexpr uint32_t kDeclared = 1;
inline constexpr uint32_t kReadonly = 2;

struct FeatureSemanticToken {
    uint32_t line = 0;
    uint32_t column = 0;
    uint32_t length = 0;
    SemanticType type = SemanticType::kKeyword;
    uint32_t modifiers = 0;
};

// Every token, or those that overlap `range`.
std::vector<FeatureSemanticToken> SemanticTokensOf(const CBLPARSE_SYNTAX_TREE& tree);
std::vector<FeatureSemanticToken> SemanticTokensOf(const CBLPARSE_SYNTAX_TREE& tree,
                                                   CBLPARSE_TEXT_RANGE range);
