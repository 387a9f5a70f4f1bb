// tree_text.h - a keyword tree as readable text, for comparing whole trees in
// tests.
//
// Contract:
// - RenderTree(head): one node a line, two blanks of indent per block level,
//     name(1, 2.5, "text", [1.0, 2.0, 3.0], [0.0, 0.0, 0.0, 1.0]) {
//       child()
//     }
//   A null head renders as "".
// - RenderParam(p): one value without its successors. Ints plain; floats
//   always with a '.' or an exponent (nan, inf, -inf as words); strings quoted
//   with CR, LF, TAB, '"' and backslash escaped C-style, a missing text as
//   null. A value read from a variable shows `%name=` (and `.m` for a float
//   member) in front. A string whose UTF-16 text differs from its narrow text
//   shows both (`"narrow"/w"wide"`); a parameter whose class does not match its
//   `type` shows `BAD`, so a malformed node never renders like a good one.
// - Members::kLeftOut (a last argument of either) renders the `.m` member
//   code as absent: a copied list and the binary form do not carry it, so a
//   copy or a read-back compares equal to its source in this form.
// - Narrow(text, count): UTF-16 text as this build's narrow (UTF-8) text.
//
// This is the tests' own form, not cblparse's printed one (tools/tree_printer.h):
// it shows what a printer for script authors leaves out (the two texts of a
// string, the class of a value), which is what the parser's tests check.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "cblparse/cblparse.h"
#include "support/code_page.h"

namespace tree_text {

inline std::string RenderFloat(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(f));
    std::string s = buffer;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

inline std::string Quote(const char* text) {
    if (!text) return "null";
    std::string s = "\"";
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '\r':
                s += "\\r";
                break;
            case '\n':
                s += "\\n";
                break;
            case '\t':
                s += "\\t";
                break;
            case '"':
                s += "\\\"";
                break;
            case '\\':
                s += "\\\\";
                break;
            default:
                s += *p;
        }
    }
    return s + "\"";
}

inline std::string Narrow(const wchar16* text, std::size_t count) {
    string_base n = wide_to_ansi_n(text, count);
    std::string s = n.c_str();
    string_free(n);
    return s;
}

enum class Members { kShown, kLeftOut };

inline std::string RenderParam(const CBLPARSE_PARAM& p, Members members = Members::kShown) {
    const char member = members == Members::kShown ? p.member : 0;
    std::string s;
    if (p.name) {
        s += '%';
        s += p.name;
        if (member) (s += '.') += member;
        s += '=';
    } else if (member) {
        (s += "member ") += member;
        s += '=';
    }
    switch (p.type) {
        case INT:
            if (auto* v = dynamic_cast<const CBLPARSE_INT*>(&p))
                return s + std::to_string(v->value);
            break;
        case FLOAT:
            if (auto* v = dynamic_cast<const CBLPARSE_FLOAT*>(&p)) return s + RenderFloat(v->value);
            break;
        case STRING:
            if (auto* v = dynamic_cast<const CBLPARSE_STRING*>(&p)) {
                const std::string narrow = Quote(v->value);
                const std::string wide =
                    v->wvalue ? Quote(Narrow(v->wvalue, wstr_len(v->wvalue)).c_str()) : "null";
                return s + (narrow == wide ? narrow : narrow + "/w" + wide);
            }
            break;
        case VEC3:
            if (auto* v = dynamic_cast<const CBLPARSE_VEC3*>(&p)) {
                return s + "[" + RenderFloat(v->x) + ", " + RenderFloat(v->y) + ", " +
                       RenderFloat(v->z) + "]";
            }
            break;
        case VEC4:
            if (auto* v = dynamic_cast<const CBLPARSE_VEC4*>(&p)) {
                return s + "[" + RenderFloat(v->x) + ", " + RenderFloat(v->y) + ", " +
                       RenderFloat(v->z) + ", " + RenderFloat(v->w) + "]";
            }
            break;
    }
    return s + "BAD";
}

// The values of one node, separated by ", ".
inline std::string RenderParams(const CBLPARSE_PARAM* params, Members members) {
    std::string s;
    for (const CBLPARSE_PARAM* p = params; p; p = p->next) {
        if (p != params) s += ", ";
        s += RenderParam(*p, members);
    }
    return s;
}

inline void RenderInto(std::string& out, const CBLPARSE_KEYWORD* head, int depth, Members members) {
    for (const CBLPARSE_KEYWORD* k = head; k; k = k->next) {
        out.append(std::size_t(depth) * 2, ' ');
        out += k->name;
        out += "(" + RenderParams(k->params, members) + ")";
        if (k->child) {
            out += " {\n";
            RenderInto(out, k->child, depth + 1, members);
            out.append(std::size_t(depth) * 2, ' ');
            out += "}";
        }
        out += "\n";
    }
}

inline std::string RenderTree(const CBLPARSE_KEYWORD* head, Members members = Members::kShown) {
    std::string out;
    RenderInto(out, head, 0, members);
    return out;
}

}  // namespace tree_text
