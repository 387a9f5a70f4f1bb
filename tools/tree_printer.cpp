// tree_printer.cpp - cblparse's readable tree form.
#include "tools/tree_printer.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "tools/cblparse_limits.h"

namespace {

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Shortest fixed form that reads back to the same float; the script's float
    // reader has no exponent, so the fixed form is the only one it accepts.
    char buffer[kFloatTextSize];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string FormatString(const char* value) {
    std::string text = "\"";
    for (const char* p = value ? value : ""; *p; ++p) {
        const char c = *p;
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\r' && p[1] == '\n') {
            text += "\\n";  // the reader's \n is exactly CR LF
            ++p;
        } else {
            text += c;
        }
    }
    text += '"';
    return text;
}

// "[x, y, z]" or "[x, y, z, w]", built by appending (GCC 12 misreads chains of
// string + char* at -O3 as overlapping copies).
std::string FormatVector(const float (&components)[4], int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ", ";
        text += FormatFloat(components[i]);
    }
    text += ']';
    return text;
}

void AppendVariableNote(const CBLPARSE_PARAM& param, std::string* out) {
    if (!param.name) return;
    *out += " /* %";
    *out += param.name;
    if (param.member) {
        *out += '.';
        *out += param.member;
    }
    *out += " */";
}

void PrintNode(const CBLPARSE_KEYWORD& node, std::size_t depth, std::string* out) {
    out->append(depth * 2, ' ');
    *out += node.name;
    *out += '(';
    for (const CBLPARSE_PARAM* param = node.params; param; param = param->next) {
        if (param != node.params) *out += ", ";
        *out += FormatValue(*param);
        AppendVariableNote(*param, out);
    }
    *out += ")\n";
}

}  // namespace

std::string FormatValue(const CBLPARSE_PARAM& param) {
    switch (param.type) {
        case INT:
            return std::to_string(static_cast<const CBLPARSE_INT&>(param).value);
        case FLOAT:
            return FormatFloat(static_cast<const CBLPARSE_FLOAT&>(param).value);
        case STRING:
            return FormatString(static_cast<const CBLPARSE_STRING&>(param).value);
        case VEC3: {
            const auto& v = static_cast<const CBLPARSE_VEC3&>(param);
            return FormatVector({v.x, v.y, v.z}, 3);
        }
        case VEC4: {
            const auto& v = static_cast<const CBLPARSE_VEC4&>(param);
            return FormatVector({v.x, v.y, v.z, v.w}, 4);
        }
    }
    return "?";
}

void PrintTree(const CBLPARSE_KEYWORD* head, FILE* stream) {
    std::string line;
    // Each entry is the next node to print at its depth.
    std::vector<const CBLPARSE_KEYWORD*> pending;
    if (head) pending.push_back(head);
    while (!pending.empty()) {
        const CBLPARSE_KEYWORD* node = pending.back();
        const std::size_t depth = pending.size() - 1;
        line.clear();
        PrintNode(*node, depth, &line);
        std::fwrite(line.data(), 1, line.size(), stream);
        pending.back() = node->next;
        if (node->child) {
            pending.push_back(node->child);
        }
        while (!pending.empty() && !pending.back()) pending.pop_back();
    }
}
