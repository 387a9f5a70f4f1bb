// json_printer.cpp - cblparse's JSON form of a keyword tree.
#include "tools/json_printer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cblparse/syntax.h"
#include "support/code_page.h"
#include "support/unicode.h"
#include "tools/cblparse_limits.h"

namespace {

constexpr std::size_t kIndentStep = 2;

// The code point that starts at units[*i]; moves *i past it. A surrogate
// without its partner gives U+FFFD.
char32_t NextCodePoint(const std::vector<wchar16>& units, std::size_t* i) {
    const char32_t first = units[(*i)++];
    if (is_high_surrogate(first) && *i < units.size() && is_low_surrogate(units[*i])) {
        return combine_surrogates(first, units[(*i)++]);
    }
    return is_surrogate(first) ? kReplacementCharacter : first;
}

void AppendUtf8(char32_t cp, std::string* out) {
    unsigned char bytes[4];
    out->append(reinterpret_cast<const char*>(bytes), encode_utf8(cp, bytes));
}

// One code point of a JSON string: the short escapes where JSON has them,
// other control characters as \u00XX, everything else as UTF-8.
void AppendEscaped(char32_t cp, std::string* out) {
    switch (cp) {
        case '"':
            *out += "\\\"";
            return;
        case '\\':
            *out += "\\\\";
            return;
        case '\b':
            *out += "\\b";
            return;
        case '\f':
            *out += "\\f";
            return;
        case '\n':
            *out += "\\n";
            return;
        case '\r':
            *out += "\\r";
            return;
        case '\t':
            *out += "\\t";
            return;
        default:
            break;
    }
    if (cp < 0x20) {
        char buffer[kEscapeTextSize];
        std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(cp));
        *out += buffer;
        return;
    }
    AppendUtf8(cp, out);
}

// The narrow text decoded as the parser decodes it (the ANSI code page; UTF-8
// with U+FFFD for every byte that does not decode on POSIX).
std::vector<wchar16> Widen(const char* text) {
    const std::size_t length = std::strlen(text);
    std::vector<wchar16> units(ansi_to_utf16(text, length, nullptr, 0));
    if (!units.empty()) units.resize(ansi_to_utf16(text, length, units.data(), units.size()));
    return units;
}

void AppendMember(const char* key, const std::string& value, std::string* out) {
    *out += ", \"";
    *out += key;
    *out += "\": ";
    *out += value;
}

std::string JsonVector(std::initializer_list<float> components) {
    std::string text = "[";
    for (const float c : components) {
        if (text.size() > 1) text += ", ";
        text += JsonFloat(c);
    }
    text += ']';
    return text;
}

std::string JsonValue(const CBLPARSE_PARAM& param) {
    switch (param.type) {
        case INT:
            return std::to_string(static_cast<const CBLPARSE_INT&>(param).value);
        case FLOAT:
            return JsonFloat(static_cast<const CBLPARSE_FLOAT&>(param).value);
        case STRING:
            return JsonString(static_cast<const CBLPARSE_STRING&>(param).value);
        case VEC3: {
            const auto& v = static_cast<const CBLPARSE_VEC3&>(param);
            return JsonVector({v.x, v.y, v.z});
        }
        case VEC4: {
            const auto& v = static_cast<const CBLPARSE_VEC4&>(param);
            return JsonVector({v.x, v.y, v.z, v.w});
        }
    }
    return "null";
}

void AppendParam(const CBLPARSE_PARAM& param, std::string* out) {
    // No tree the parser or the reader builds has another type; a corrupt one
    // still gives a well-formed document that no reader mistakes for a value.
    const char* type = ScriptTypeName(param.type);
    *out += "{\"type\": ";
    *out += JsonString(type ? type : "unknown");
    AppendMember("value", JsonValue(param), out);
    if (param.name) AppendMember("variable", JsonString(param.name), out);
    if (param.member) AppendMember("member", JsonString(std::string(1, param.member).c_str()), out);
    *out += '}';
}

// `{"name": ..., "params": [...], "children": [` - the rest follows the
// children (or "]}" at once when there are none).
void AppendKeywordHead(const CBLPARSE_KEYWORD& node, std::string* out) {
    *out += "{\"name\": ";
    *out += JsonString(node.name);
    *out += ", \"params\": [";
    for (const CBLPARSE_PARAM* param = node.params; param; param = param->next) {
        if (param != node.params) *out += ", ";
        AppendParam(*param, out);
    }
    *out += "], \"children\": [";
}

void Flush(std::string* text, FILE* stream) {
    std::fwrite(text->data(), 1, text->size(), stream);
    text->clear();
}

}  // namespace

std::string JsonFloat(float value) {
    if (std::isnan(value)) return "\"nan\"";
    if (std::isinf(value)) return value < 0 ? "\"-inf\"" : "\"inf\"";
    char buffer[kFloatTextSize];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr);
    // "1" and "-0" would read as integers; the '.' keeps them floats.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string JsonString(const char* text) {
    if (!text) return "null";
    const std::vector<wchar16> units = Widen(text);
    std::string out = "\"";
    for (std::size_t i = 0; i < units.size();) AppendEscaped(NextCodePoint(units, &i), &out);
    out += '"';
    return out;
}

void PrintJsonTree(const CBLPARSE_KEYWORD* head, FILE* stream) {
    if (!head) {
        std::fputs("[]\n", stream);
        return;
    }
    struct Level {
        const CBLPARSE_KEYWORD* next;  // the next node of this list, or null
        bool first;
    };
    std::vector<Level> levels{{head, true}};
    std::string text = "[";
    while (!levels.empty()) {
        const std::size_t depth = levels.size();
        Level& level = levels.back();
        if (!level.next) {  // this list is done: close it, and its parent's object
            levels.pop_back();
            text += '\n';
            text.append((depth - 1) * kIndentStep, ' ');
            text += levels.empty() ? "]\n" : "]}";
            continue;
        }
        const CBLPARSE_KEYWORD& node = *level.next;
        text += level.first ? "\n" : ",\n";
        Flush(&text, stream);
        level.first = false;
        level.next = node.next;
        text.append(depth * kIndentStep, ' ');
        AppendKeywordHead(node, &text);
        if (node.child) {
            levels.push_back({node.child, true});
        } else {
            text += "]}";
        }
    }
    Flush(&text, stream);
}
