// syntax_fixture.h - helpers of the syntax layer's tests.
//
// - Utf16 / Utf8: test texts written in UTF-8 (lone surrogates come as
//   U+FFFD on the way back; tests that need them write UTF-16 directly).
// - Annotated texts: "«c" opens a node of kind c, "»" closes the innermost
//   one; after the kind letter an optional '^' and a letter give the node's
//   type (^f FLOAT, ^s STRING, ^3 VEC3, ^4 VEC4; none: INT). The letters:
//     f FILE  c CALL  b BLOCK  d DECLARATION  t TYPE_SLOT  k CONSTANT
//     i INCLUDE  j INCLUDE_IF  l LITERAL  v VECTOR  r CONSTANT_REF
//     a VARIABLE_REF  e ERROR
//   A "¦" marks a pause in the events (see Annotated).
//   Unannotate turns one into its text and its events; BuildTree feeds them
//   to a tree builder; Annotate renders a tree's nodes back the same way
//   (node 0 unmarked), so a tree equals its source's annotation.
// - RenderTokens: "KIND:text" for every token, '|' between, with CR, LF and
//   TAB shown as \r \n \t.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cblparse/syntax.h"
#include "support/unicode.h"
#include "syntax/tree_builder.h"

namespace syntax_test {

inline CBLPARSE_TEXT Utf16(std::string_view utf8) {
    CBLPARSE_TEXT out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = decode_utf8(bytes, utf8.size(), i);
        if (cp >= 0x10000) {
            out += wchar16(high_surrogate_of(cp));
            out += wchar16(low_surrogate_of(cp));
        } else {
            out += wchar16(cp);
        }
    }
    return out;
}

inline std::string Utf8(const CBLPARSE_TEXT& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (is_high_surrogate(cp) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            cp = combine_surrogates(cp, text[++i]);
        } else if (is_surrogate(cp)) {
            cp = kReplacementCharacter;
        }
        unsigned char b[4];
        out.append(reinterpret_cast<const char*>(b), encode_utf8(cp, b));
    }
    return out;
}

inline constexpr std::string_view kKindLetters = "fcbdtkijlvrae";
inline constexpr std::string_view kTypeLetters = "ifs34";

struct Event {
    bool open = false;
    CBLPARSE_NODE kind = CBLPARSE_NODE::FILE;
    CBLPARSE_TYPE type = INT;
    uint32_t pos = 0;
};

struct Annotated {
    CBLPARSE_TEXT text;
    std::vector<Event> events;
    // Where a "¦" stood: the number of events before it. A test plays the
    // events up to one, then does something else (enters an include).
    std::vector<std::size_t> pauses;
};

inline Annotated Unannotate(std::string_view annotated) {
    Annotated out;
    const CBLPARSE_TEXT units = Utf16(annotated);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const wchar16 c = units[i];
        if (c == 0xAB && i + 1 < units.size()) {  // «
            Event e;
            e.open = true;
            e.kind = CBLPARSE_NODE(kKindLetters.find(char(units[++i])));
            if (i + 2 < units.size() && units[i + 1] == '^') {
                e.type = CBLPARSE_TYPE(kTypeLetters.find(char(units[i + 2])));
                i += 2;
            }
            e.pos = uint32_t(out.text.size());
            out.events.push_back(e);
        } else if (c == 0xA6) {  // ¦
            out.pauses.push_back(out.events.size());
        } else if (c == 0xBB) {  // »
            out.events.push_back({false, CBLPARSE_NODE::FILE, INT, uint32_t(out.text.size())});
        } else {
            out.text += c;
        }
    }
    return out;
}

inline void Feed(CBLPARSE_TREE_BUILDER& builder, const std::vector<Event>& events) {
    for (const Event& e : events) {
        if (e.open) {
            builder.Open(e.kind, e.type, e.pos);
        } else {
            builder.Close(e.pos);
        }
    }
}

inline CBLPARSE_SYNTAX_TREE BuildTree(std::string_view annotated) {
    const Annotated a = Unannotate(annotated);
    CBLPARSE_TREE_BUILDER builder("test.ini", a.text.data(), uint32_t(a.text.size()));
    Feed(builder, a.events);
    return builder.Finish();
}

inline void AnnotateNode(const CBLPARSE_SYNTAX_TREE& tree, uint32_t n, std::string& out) {
    const CBLPARSE_SYNTAX_NODE& node = tree.Node(n);
    if (n != 0) {
        out += "\u00AB";
        out += kKindLetters[std::size_t(node.kind)];
        if (node.type != INT) {
            out += '^';
            out += kTypeLetters[std::size_t(node.type)];
        }
    }
    uint32_t at = node.begin;
    for (uint32_t c = node.first_child; c != kNoSyntaxIndex; c = tree.Node(c).next_sibling) {
        out += Utf8(tree.Text().substr(at, tree.Node(c).begin - at));
        AnnotateNode(tree, c, out);
        at = tree.Node(c).end;
    }
    out += Utf8(tree.Text().substr(at, node.end - at));
    if (n != 0) out += "\u00BB";
}

inline std::string Annotate(const CBLPARSE_SYNTAX_TREE& tree) {
    std::string out;
    if (!tree.Nodes().empty()) AnnotateNode(tree, 0, out);
    return out;
}

inline const char* TokenName(CBLPARSE_TOKEN kind) {
    static const char* const kNames[] = {"BLANK",         "LINE_BREAK", "LINE_COMMENT",
                                         "BLOCK_COMMENT", "WORD",       "NUMBER",
                                         "STRING",        "PUNCT",      "OTHER"};
    return kNames[std::size_t(kind)];
}

inline std::string RenderTokens(const CBLPARSE_SYNTAX_TREE& tree) {
    std::string out;
    for (const CBLPARSE_SYNTAX_TOKEN& t : tree.Tokens()) {
        if (!out.empty()) out += '|';
        out += TokenName(t.kind);
        out += ':';
        for (const char c : Utf8(tree.Text().substr(t.begin, t.end - t.begin))) {
            if (c == '\r') {
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else {
                out += c;
            }
        }
    }
    return out;
}

}  // namespace syntax_test
