// json_tree.h - a document of `cblparse --json` read back into a keyword tree
// through a real JSON reader, so that tests can hold it against the text form
// and the binary form of the same tree.
//
// Contract: ReadJsonTree(json) writes the document to a file, runs
// tests/tools/json_tree.py on it (Python's json module; the script refuses
// anything not of the documented shape) and rebuilds the tree from the lines
// it writes. Floats are read from the document's text with strtof, so the
// rebuilt tree holds exactly the floats the document spells. On any fault,
// `tree` is null and `problem` says why.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cblparse/cblparse.h"
#include "tests/common/temp_dir.h"
#include "tests/tools/tool_runner.h"
#include "tools/tree_printer.h"

namespace tool_test {

using Tree = std::unique_ptr<CBLPARSE_KEYWORD>;

struct JsonTree {
    Tree tree;            // null for the empty document too: see `problem`
    std::string problem;  // empty when the document was read
};

// The tree's printed text form (tools/tree_printer.h) and binary form.
inline std::string PrintedForm(const CBLPARSE_KEYWORD* tree) {
    FILE* file = std::tmpfile();
    if (!file) return "<no temporary file>";
    PrintTree(tree, file);
    std::string text = ReadAll(file);
    std::fclose(file);
    return text;
}
inline std::string BinaryForm(const CBLPARSE_KEYWORD* tree) {
    FILE* file = std::tmpfile();
    if (!file) return "<no temporary file>";
    if (tree) tree->WriteBinary(file);
    std::string bytes = ReadAll(file);
    std::fclose(file);
    return bytes;
}

namespace json_tree_detail {

// "x" + hex digits, or "null" / "-" (absent): the text, or false.
inline bool DecodeText(const std::string& word, std::string* out, bool* absent) {
    *absent = word == "null" || word == "-";
    out->clear();
    if (*absent) return true;
    if (word.empty() || word[0] != 'x' || word.size() % 2 != 1) return false;
    for (std::size_t i = 1; i < word.size(); i += 2) {
        const char pair[3] = {word[i], word[i + 1], 0};
        char* end = nullptr;
        const long byte = std::strtol(pair, &end, 16);
        if (*end != 0 || byte == 0) return false;  // a NUL cannot be in a tree text
        *out += char(byte);
    }
    return true;
}

inline bool DecodeFloat(const std::string& word, float* out) {
    char* end = nullptr;
    *out = std::strtof(word.c_str(), &end);  // nan, inf and -inf included
    return !word.empty() && *end == 0;
}

// One "V TYPE VARIABLE MEMBER VALUE..." line as a new value, or null.
inline CBLPARSE_PARAM* DecodeValue(std::istringstream& in) {
    std::string type, variable_word, member_word;
    in >> type >> variable_word >> member_word;
    std::string variable;
    bool no_variable = false;
    if (!DecodeText(variable_word, &variable, &no_variable)) return nullptr;
    const char* name = no_variable ? nullptr : variable.c_str();
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    float f[4] = {};
    const std::size_t floats = type == "float" ? 1 : type == "vec3" ? 3 : type == "vec4" ? 4 : 0;
    if (floats && words.size() != floats) return nullptr;
    for (std::size_t i = 0; i < floats; ++i) {
        if (!DecodeFloat(words[i], &f[i])) return nullptr;
    }
    CBLPARSE_PARAM* param = nullptr;
    if (type == "int" && words.size() == 1) {
        param = new CBLPARSE_INT(name, std::int32_t(std::stoll(words[0])));
    } else if (type == "float") {
        param = new CBLPARSE_FLOAT(name, 0, f[0]);
    } else if (type == "string" && words.size() == 1) {
        std::string value;
        bool none = false;
        if (!DecodeText(words[0], &value, &none)) return nullptr;
        param = new CBLPARSE_STRING(name, none ? nullptr : value.c_str());
    } else if (type == "vec3") {
        param = new CBLPARSE_VEC3(name, f[0], f[1], f[2]);
    } else if (type == "vec4") {
        param = new CBLPARSE_VEC4(name, f[0], f[1], f[2], f[3]);
    }
    if (param && member_word != "-") {
        const long member = std::strtol(member_word.c_str(), nullptr, 10);
        if (member <= 0 || member > std::numeric_limits<unsigned char>::max()) {
            delete param;
            return nullptr;
        }
        param->member = char(member);
    }
    return param;
}

// Rebuilds the tree from the script's lines; false on a line it cannot take.
inline bool Rebuild(const std::string& lines, Tree* tree) {
    CBLPARSE_KEYWORD* head = nullptr;
    tree->reset();
    // Where the next keyword of each open list goes.
    std::vector<CBLPARSE_KEYWORD**> slots{&head};
    CBLPARSE_KEYWORD* last = nullptr;
    CBLPARSE_PARAM** param_slot = nullptr;
    std::istringstream in(lines);
    bool ok = true;
    for (std::string line; ok && std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "K") {
            std::string word, name;
            bool absent = false;
            words >> word;
            ok = DecodeText(word, &name, &absent) && !absent;
            auto* node = ok ? new CBLPARSE_KEYWORD : nullptr;
            ok = node && name.size() < sizeof node->name;
            if (!ok) {
                delete node;
                break;
            }
            std::memcpy(node->name, name.c_str(), name.size() + 1);
            *slots.back() = node;
            slots.back() = &node->next;
            last = node;
            param_slot = &node->params;
        } else if (kind == "V" && param_slot) {
            CBLPARSE_PARAM* param = DecodeValue(words);
            ok = param != nullptr;
            if (ok) {
                *param_slot = param;
                param_slot = &param->next;
            }
        } else if (kind == "{" && last) {
            slots.push_back(&last->child);
            param_slot = nullptr;
        } else if (kind == "}" && slots.size() > 1) {
            slots.pop_back();
            param_slot = nullptr;
        } else {
            ok = false;
        }
    }
    tree->reset(head);
    return ok && slots.size() == 1;
}

}  // namespace json_tree_detail

inline JsonTree ReadJsonTree(const std::string& json) {
    JsonTree result;
    test_files::TempDir folder("cblparse_json");
    const std::string path = folder.write("tree.json", json);
    if (path.empty()) {
        result.problem = "cannot write the document";
        return result;
    }
    const std::string command = "python3 '" + std::string(JSON_TREE_SCRIPT) + "' '" + path + "'";
    std::fflush(nullptr);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        result.problem = std::string("cannot run python3: ") + std::strerror(errno);
        return result;
    }
    std::string lines;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        lines.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0) {
        result.problem =
            "json_tree.py refused the document (status " + std::to_string(status) + ")";
    } else if (!json_tree_detail::Rebuild(lines, &result.tree)) {
        result.problem = "cannot rebuild the tree from:\n" + lines;
    }
    return result;
}

}  // namespace tool_test
