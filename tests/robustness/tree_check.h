// tree_check.h - helpers of the robustness tests: a keyword tree as text,
// its well-formedness, the in-memory script set and a log capture.
//
// - Render: one line per node, "name(values)" with the block's nodes indented
//   below; values as type letter and value, a variable's name after '%'.
// - WellFormed: every node name is a lower-case identifier of at most 39
//   characters, every variable name an identifier, every parameter's class is the one its `type`
//   names, every string has both texts or neither and they say the same thing; on failure the
//   reason.
// - MemoryScripts: files of the file system's in-memory set for one test.
#pragma once

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "imports/filesystem_api.h"
#include "parser/cblparse.h"
#include "platform/standins/filesystem/log_control.h"
#include "platform/standins/filesystem/memory_source.h"
#include "support/code_page.h"

namespace robustness {

// One value, without its successors.
inline std::string RenderParam(const CBLPARSE_PARAM* p) {
    std::string out;
    if (p->name) out += "%" + std::string(p->name) + "=";
    char buffer[160];
    switch (p->type) {
        case INT:
            std::snprintf(buffer, sizeof buffer, "i%d", static_cast<const CBLPARSE_INT*>(p)->value);
            break;
        case FLOAT:
            std::snprintf(buffer, sizeof buffer, "f%.9g",
                          double(static_cast<const CBLPARSE_FLOAT*>(p)->value));
            break;
        case STRING: {
            const auto* s = static_cast<const CBLPARSE_STRING*>(p);
            return out + (s->value ? "\"" + std::string(s->value) + "\"" : "null");
        }
        case VEC3: {
            const auto* v = static_cast<const CBLPARSE_VEC3*>(p);
            std::snprintf(buffer, sizeof buffer, "[%.9g %.9g %.9g]", double(v->x), double(v->y),
                          double(v->z));
            break;
        }
        case VEC4: {
            const auto* v = static_cast<const CBLPARSE_VEC4*>(p);
            std::snprintf(buffer, sizeof buffer, "[%.9g %.9g %.9g %.9g]", double(v->x),
                          double(v->y), double(v->z), double(v->w));
            break;
        }
        default:
            std::snprintf(buffer, sizeof buffer, "BAD%d", int(p->type));
    }
    return out + buffer;
}

inline std::vector<std::string> RenderParams(const CBLPARSE_PARAM* p) {
    std::vector<std::string> out;
    for (; p; p = p->next) out.push_back(RenderParam(p));
    return out;
}

inline void RenderList(const CBLPARSE_KEYWORD* k, int depth, std::string& out) {
    for (; k; k = k->next) {
        out += std::string(std::size_t(depth) * 2, ' ') + k->name + "(";
        const char* separator = "";
        for (const std::string& value : RenderParams(k->params)) {
            out += separator + value;
            separator = ", ";
        }
        out += ")\n";
        RenderList(k->child, depth + 1, out);
    }
}

inline std::string Render(const CBLPARSE_KEYWORD* list) {
    std::string out;
    RenderList(list, 0, out);
    return out;
}

// At most 39 word characters (upper case only when `upper_too`).
inline bool IsIdentifier(const char* name, bool upper_too) {
    for (std::size_t i = 0;; ++i) {
        const char c = name[i];
        if (!c) return true;
        if (i + 1 >= kIdentifierSize) return false;
        if (!((c >= 'a' && c <= 'z') || (upper_too && c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
}

inline bool ClassMatchesType(const CBLPARSE_PARAM* p) {
    switch (p->type) {
        case INT:
            return typeid(*p) == typeid(CBLPARSE_INT);
        case FLOAT:
            return typeid(*p) == typeid(CBLPARSE_FLOAT);
        case STRING:
            return typeid(*p) == typeid(CBLPARSE_STRING);
        case VEC3:
            return typeid(*p) == typeid(CBLPARSE_VEC3);
        case VEC4:
            return typeid(*p) == typeid(CBLPARSE_VEC4);
    }
    return false;
}

// "" when the list is well formed, else what is wrong with it.
inline std::string WellFormed(const CBLPARSE_KEYWORD* list) {
    for (const CBLPARSE_KEYWORD* k = list; k; k = k->next) {
        if (!std::memchr(k->name, 0, sizeof k->name) || !IsIdentifier(k->name, false))
            return "node name '" + std::string(k->name, strnlen(k->name, sizeof k->name)) + "'";
        for (const CBLPARSE_PARAM* p = k->params; p; p = p->next) {
            if (!ClassMatchesType(p)) return std::string("parameter class of ") + k->name;
            if (p->name && !IsIdentifier(p->name, true))
                return std::string("parameter name in ") + k->name;
            if (p->type != FLOAT && p->member != 0) return std::string("member code in ") + k->name;
            if (p->type == STRING) {
                const auto* s = static_cast<const CBLPARSE_STRING*>(p);
                if (!s->value != !s->wvalue) return std::string("half a string in ") + k->name;
                if (s->value) {
                    string_base narrow = wide_to_ansi(s->wvalue);
                    const bool same = std::strcmp(narrow.c_str(), s->value) == 0;
                    string_free(narrow);
                    if (!same) return std::string("texts differ in ") + k->name;
                }
            }
        }
        const std::string inner = WellFormed(k->child);
        if (!inner.empty()) return inner;
    }
    return "";
}

// Files of the in-memory set, forgotten when the object ends.
class MemoryScripts {
public:
    MemoryScripts() { fs_mem::clear(); }
    ~MemoryScripts() { fs_mem::clear(); }
    MemoryScripts(const MemoryScripts&) = delete;
    MemoryScripts& operator=(const MemoryScripts&) = delete;

    void Add(const std::string& name, const std::string& bytes) const {
        fs_mem::add_file(name.c_str(), bytes.data(), bytes.size());
    }
};

// A parse through the entry point with its log.
struct EntryParse {
    CBLPARSE_KEYWORD* tree = nullptr;
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    std::string log;

    EntryParse() = default;
    EntryParse(const EntryParse&) = delete;
    EntryParse& operator=(const EntryParse&) = delete;
    ~EntryParse() { delete tree; }
};

inline void ParseEntry(const char* file, EntryParse& out, void* varlist = nullptr,
                       const CBLPARSE_CALLBACKS& callbacks = {}) {
    fs_log::Capture capture;
    out.tree = ParseScriptFileWith(file, false, varlist, callbacks, &out.outcome);
    out.log = capture.text();
}

// Number of lines of `log` that contain `text`.
inline int CountOf(const std::string& log, const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

}  // namespace robustness
