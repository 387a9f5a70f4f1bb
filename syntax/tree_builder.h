// tree_builder.h - building syntax trees from what a parse reports:
// CBLPARSE_TREE_BUILDER makes one text's tree from its construct events,
// CBLPARSE_SYNTAX_OBSERVER is the parser's sink that keeps one builder per
// file entered and turns every report into a record.
//
// Contract:
// - Whatever the events, a finished tree keeps the promises of
//   cblparse/syntax.h: positions are clamped to the text, a node begins no
//   earlier than its parent or its previous sibling and ends no earlier than
//   its last child, a Close without an open node is ignored, and what is
//   still open when the tree is finished ends at the text's end. The FILE
//   node is always node 0 and spans the whole text; the parser's own FILE
//   events fold into it.
// - Tokens are split where a node boundary falls inside one, so that nodes
//   begin and end on token boundaries.
// - The observer finds the file an event is about by its parser among the
//   files entered and not yet left (the innermost such entry); an event for
//   a parser it does not hold changes no tree. A report from such a parser
//   (one whose text never loaded) is a record without a tree, on its
//   including files' chain.
// - Places are resolved when the analysis is finished, once every tree is
//   whole: a report's place is the token holding the last unit its parser had
//   read, from the line the parser stands on where it began on an earlier
//   one (zero width where the parser stood when that unit is trivia, or at
//   the text's end once the parser has read past it).
#pragma once

#include <cstdint>
#include <vector>

#include "cblparse/syntax.h"
#include "parser/syntax_sink.h"

class CBLPARSE_TREE_BUILDER {
public:
    CBLPARSE_TREE_BUILDER(const char* file_name, const wchar16* text, uint32_t length);

    void Open(CBLPARSE_NODE kind, CBLPARSE_TYPE type, uint32_t pos);
    void Close(uint32_t pos);
    // The include directive being carried out: the last INCLUDE or
    // INCLUDE_IF node opened (open still, or closed before its file is
    // read), or kNoSyntaxIndex.
    uint32_t LastInclude() const { return last_include_; }
    // Closes what is open at the text's end, splits the tokens and links
    // them to the nodes. The builder is spent afterwards.
    CBLPARSE_SYNTAX_TREE Finish();

private:
    struct OpenNode {
        uint32_t node;
        uint32_t last_child;
    };

    // Splits the tokens a node boundary falls inside and links every node
    // to its tokens.
    void SplitAndLinkTokens();
    void LinkTokens();

    CBLPARSE_SYNTAX_TREE tree_;
    std::vector<OpenNode> open_;
    // The nodes in the order they closed: their ends never decrease along it.
    std::vector<uint32_t> closed_;
    uint32_t file_opens_ = 0;  // the parser's FILE events folded into node 0
    uint32_t last_include_ = kNoSyntaxIndex;
};

class CBLPARSE_SYNTAX_OBSERVER final : public CBLPARSE_SYNTAX_SINK {
public:
    // Without the game's tree the parse frees each statement's keywords once
    // read (WantsGameTree): what an analysis, which never looks at them, asks.
    explicit CBLPARSE_SYNTAX_OBSERVER(bool wants_game_tree = true)
        : wants_game_tree_(wants_game_tree) {}

    void EnterFile(const CBLParse& file, const wchar16* text, uint32_t length, bool taken) override;
    void LeaveFile(const CBLParse& file) override;
    void Open(const CBLParse& file, CBLPARSE_NODE kind, CBLPARSE_TYPE type, uint32_t pos) override;
    void Close(const CBLParse& file, uint32_t pos) override;
    void Report(const CBLParse& origin, CBLPARSE_SEVERITY severity, const char* message) override;
    // An include's file could not be read (the sink's MissingFile).
    void MissingFile(const CBLParse& includer, const char* path, uint32_t name_begin,
                     uint32_t name_end) override;
    bool WantsGameTree() const override { return wants_game_tree_; }

    // Every file and report so far, places resolved; files still entered are
    // finished as they stand. The observer is empty again afterwards.
    CBLPARSE_ANALYSIS Finish();

private:
    struct Entered {
        const CBLParse* parser;
        uint32_t file;
        CBLPARSE_TREE_BUILDER builder;
    };

    Entered* Find(const CBLParse& parser);
    // The include sites of the files that include `parser`, outermost first.
    std::vector<CBLPARSE_INCLUDE_SITE> ChainOf(const CBLParse& parser);
    void Leave(Entered& entered);
    void ResolvePlaces();

    bool wants_game_tree_;
    std::vector<Entered> entered_;
    CBLPARSE_ANALYSIS analysis_;
    // Where each report's parser stood, until the places are resolved.
    std::vector<uint32_t> report_pos_;
};
