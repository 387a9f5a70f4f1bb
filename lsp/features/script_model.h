// script_model.h - what is known where in an analysis: the declarations and
// constants in scope at any place of any file it read, built once in one
// walk that follows the parse (the top file's statements in order, each
// included file where its include stands).
//
// Contract:
// - A declaration is known from its end to the end of the block it stands
//   in; an included file's top level belongs to the including block. A
//   constant is known from its end on. What an include whose condition does
//   not hold declares or defines is known inside it only.
// - Names are compared without regard to case; the newest known one wins.
// - Building costs O(n log n) in the nodes, a lookup O(log n) plus the
//   same-named entries out of scope; the model borrows the analysis, which
//   must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lsp/workspace/script_workspace.h"

struct ModelName {
    uint32_t file = 0;
    uint32_t node = 0;   // its DECLARATION or CONSTANT node
    std::string name;    // as written
    uint64_t from = 0;   // known at times after this
    uint64_t until = 0;  // and up to this one
};

class ScriptModel {
public:
    explicit ScriptModel(const ScriptAnalysis& analysis);

    // The time of a place: what is known there.
    uint64_t TimeAt(uint32_t file, uint32_t offset) const;
    const ModelName* Declaration(std::string_view name, uint64_t time) const;
    const ModelName* Constant(std::string_view name, uint64_t time) const;
    // Every name known at `time`, the newest of each.
    std::vector<const ModelName*> Declarations(uint64_t time) const;
    std::vector<const ModelName*> Constants(uint64_t time) const;
    // The entry of the file an include node read, or kNoSyntaxIndex.
    uint32_t Included(uint32_t file, uint32_t node) const;

    const ScriptAnalysis& analysis() const { return analysis_; }

private:
    struct Scope {
        uint64_t close = UINT64_MAX;
    };
    struct Mark {
        uint32_t offset;
        uint64_t time;
    };
    void Walk(uint32_t file, uint32_t top_scope, int depth);
    const ModelName* Find(const std::vector<ModelName>& names,
                          const std::unordered_map<std::string, std::vector<uint32_t>>& by_name,
                          std::string_view name, uint64_t time) const;
    std::vector<const ModelName*> All(const std::vector<ModelName>& names, uint64_t time) const;

    const ScriptAnalysis& analysis_;
    uint64_t time_ = 0;
    std::vector<Scope> scopes_;
    std::vector<uint32_t> declaration_scope_;  // per declaration
    std::vector<uint32_t> constant_scope_;
    std::vector<ModelName> declarations_;
    std::vector<ModelName> constants_;
    std::unordered_map<std::string, std::vector<uint32_t>> declaration_names_;
    std::unordered_map<std::string, std::vector<uint32_t>> constant_names_;
    std::vector<std::vector<Mark>> marks_;                              // per file, by offset
    std::vector<uint64_t> file_start_;                                  // per file
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> included_;  // per file: node -> file
};

// ---- Reading nodes ----

std::string Lower(std::string_view s);
// The first WORD token of a node (its name), or kNoSyntaxIndex.
uint32_t NameToken(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node);
std::string NameOf(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node);
// Whether a node's name is `lower` (lower case ASCII) regardless of case;
// NameOf and Lower's answer without their strings.
bool NameIs(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node, std::string_view lower);
CBLPARSE_TEXT_RANGE TokenRange(const CBLPARSE_SYNTAX_TREE& tree, uint32_t token);
// A protocol range as offsets of the tree, the smaller first.
std::pair<uint32_t, uint32_t> OrderedOffsets(const CBLPARSE_SYNTAX_TREE& tree,
                                             CBLPARSE_TEXT_RANGE range);
// A node's text with every run of blanks, line breaks and comments one blank.
std::string Folded(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node);
// The LITERAL, CONSTANT_REF or VARIABLE_REF child naming an include's file
// (the last value of an INCLUDE_IF), or kNoSyntaxIndex.
uint32_t IncludeNameNode(const CBLPARSE_SYNTAX_TREE& tree, uint32_t include);
