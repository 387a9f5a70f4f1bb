// tree_check.h - helpers of the robustness tests: the well-formedness of a
// keyword tree, the in-memory script set, a parse through the entry point and
// a log count.
//
// - RenderTree / RenderParam (tests/common/tree_text.h) and Report / CantParse
//   (tests/common/report_lines.h), brought into this namespace.
// - WellFormed: every node name is a lower-case identifier of at most 39
//   characters, every variable name an identifier, every parameter's class is the one its `type`
//   names, every string has both texts or neither and they say the same thing; on failure the
//   reason.
// - MemoryScripts: files of the file system's in-memory set for one test.
// - ParseEntry: ParseScriptFileWith over one file, with the log it wrote.
// - CountOf: how many times a text stands in a log.
#pragma once

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "cblparse/cblparse.h"
#include "imports/filesystem_api.h"
#include "platform/standins/filesystem/log_control.h"
#include "platform/standins/filesystem/memory_source.h"
#include "support/code_page.h"
#include "tests/common/report_lines.h"
#include "tests/common/tree_text.h"

namespace robustness {

// The shared renderers and report builder, under the names these tests use.
using report_lines::CantParse;
using report_lines::Report;
using tree_text::RenderParam;
using tree_text::RenderTree;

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
