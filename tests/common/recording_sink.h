// recording_sink.h - a syntax sink (parser/syntax_sink.h) that writes down
// what a parse tells it, as text a test compares whole, and checks the
// sink's contract on every event.
//
// Contract:
// - Files(): every file entered, in the order entered, as
//     enter main.ini            ("enter untaken x.ini" under a failed condition)
//       CALL 8-14 "foo(1)"      kind, begin-end, the text it covers
//         LITERAL int 12-13 "1" value kinds, slots and include_if show a type
//   one node a line, two blanks of indent per level, each after its parent.
//   Line breaks, tabs, quotes and backslashes in a node's text show escaped;
//   a text of over 64 units shows its first 32 and last 16 around "...".
// - Reports(): one line a report, "<SEVERITY> <file>:<line>: <message>" with
//   trailing line breaks cut, in the order told, untaken ones marked
//   "(untaken)"; MissingFile adds "missing <path> at <name as written>".
// - Problems(): every breach of the contract seen: an event for a file not
//   entered, positions out of the text, going back or not nesting, Close
//   without Open, a file left or the parse ended with constructs open, a file
//   entered twice while open. Empty when the parse kept it.
// - No test framework here: the fuzz targets use it too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parser/script_parser.h"
#include "parser/syntax_sink.h"
#include "tests/common/tree_text.h"

namespace recording_sink {

inline const char* KindName(CBLPARSE_NODE kind) {
    switch (kind) {
        case CBLPARSE_NODE::FILE:
            return "FILE";
        case CBLPARSE_NODE::CALL:
            return "CALL";
        case CBLPARSE_NODE::BLOCK:
            return "BLOCK";
        case CBLPARSE_NODE::DECLARATION:
            return "DECLARATION";
        case CBLPARSE_NODE::TYPE_SLOT:
            return "TYPE_SLOT";
        case CBLPARSE_NODE::CONSTANT:
            return "CONSTANT";
        case CBLPARSE_NODE::INCLUDE:
            return "INCLUDE";
        case CBLPARSE_NODE::INCLUDE_IF:
            return "INCLUDE_IF";
        case CBLPARSE_NODE::LITERAL:
            return "LITERAL";
        case CBLPARSE_NODE::VECTOR:
            return "VECTOR";
        case CBLPARSE_NODE::CONSTANT_REF:
            return "CONSTANT_REF";
        case CBLPARSE_NODE::VARIABLE_REF:
            return "VARIABLE_REF";
        case CBLPARSE_NODE::ERROR:
            return "ERROR";
    }
    return "?";
}

inline const char* TypeName(CBLPARSE_TYPE type) {
    switch (type) {
        case INT:
            return "int";
        case FLOAT:
            return "float";
        case STRING:
            return "string";
        case VEC3:
            return "vec3";
        case VEC4:
            return "vec4";
    }
    return "?";
}

// Whether a node of `kind` shows its type.
inline bool ShowsType(CBLPARSE_NODE kind) {
    switch (kind) {
        case CBLPARSE_NODE::TYPE_SLOT:
        case CBLPARSE_NODE::INCLUDE_IF:
        case CBLPARSE_NODE::LITERAL:
        case CBLPARSE_NODE::VECTOR:
        case CBLPARSE_NODE::CONSTANT_REF:
        case CBLPARSE_NODE::VARIABLE_REF:
            return true;
        default:
            return false;
    }
}

class RecordingSink : public CBLPARSE_SYNTAX_SINK {
public:
    // One report as told.
    struct Told {
        const CBLParse* origin;
        std::string file;
        int line;
        CBLPARSE_SEVERITY severity;
        bool taken;
        bool has_text;  // false for a file refused while loading
        std::string message;
    };

    void EnterFile(const CBLParse& file, const wchar16* text, uint32_t length,
                   bool taken) override {
        if (open_.count(&file)) Problem("entered twice: " + std::string(file.file_name));
        File& f = open_[&file];
        f.name = file.file_name;
        f.text.assign(text, text + length);
        f.taken = taken;
        f.out = std::string(taken ? "enter " : "enter untaken ") + f.name + "\n";
        f.mark = 0;
        if (text == nullptr) Problem("no text for " + f.name);
    }

    void LeaveFile(const CBLParse& file) override {
        auto it = open_.find(&file);
        if (it == open_.end()) return Problem("left without entering");
        if (!it->second.stack.empty()) Problem("left " + it->second.name + " with nodes open");
        files_ += it->second.out;
        open_.erase(it);
    }

    void Open(const CBLParse& file, CBLPARSE_NODE kind, CBLPARSE_TYPE type, uint32_t pos) override {
        File* f = Find(file, "Open");
        if (!f) return;
        Check(*f, pos, "Open");
        // The node's line is written when it closes, here in front of its
        // children.
        f->stack.push_back(Node{kind, type, pos, f->out.size()});
    }

    void Close(const CBLParse& file, uint32_t pos) override {
        File* f = Find(file, "Close");
        if (!f) return;
        if (f->stack.empty()) return Problem("Close without Open in " + f->name);
        Check(*f, pos, "Close");
        const Node node = f->stack.back();
        f->stack.pop_back();
        std::string line(2 * f->stack.size(), ' ');
        line += KindName(node.kind);
        if (ShowsType(node.kind)) line += std::string(" ") + TypeName(node.type);
        line += " " + std::to_string(node.begin) + "-" + std::to_string(pos) + " ";
        line += Slice(*f, node.begin, pos) + "\n";
        // Children were written before their parent closed: the parent's line
        // goes in front of them.
        f->out.insert(node.at, line);
    }

    void Report(const CBLParse& origin, CBLPARSE_SEVERITY severity, const char* message) override {
        std::string text = message;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        reports_.push_back({&origin, origin.file_name, origin.line, severity, origin.taken,
                            origin.text != nullptr, text});
        reports_text_ += std::string(severity == CBLPARSE_SEVERITY::ERROR ? "ERROR " : "WARNING ") +
                         origin.file_name + ":" + std::to_string(origin.line) + ": " + text +
                         (origin.taken ? "" : " (untaken)") + "\n";
    }

    void MissingFile(const CBLParse& includer, const char* path, uint32_t name_begin,
                     uint32_t name_end) override {
        auto it = open_.find(&includer);
        std::string name = "?";
        if (it == open_.end()) {
            Problem("missing file reported by a file not entered");
        } else if (name_begin > name_end || name_end > it->second.text.size()) {
            Problem("missing file's name out of the text");
        } else {
            name = Slice(it->second, name_begin, name_end);
        }
        reports_text_ += std::string("missing ") + path + " at " + name +
                         (includer.taken ? "" : " (untaken)") + "\n";
    }

    // Call once the parse is over.
    void Finish() {
        for (const auto& [parser, f] : open_) Problem("never left: " + f.name);
        open_.clear();
    }

    const std::string& Files() const { return files_; }
    const std::string& Reports() const { return reports_text_; }
    const std::vector<Told>& AllReports() const { return reports_; }
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    struct Node {
        CBLPARSE_NODE kind;
        CBLPARSE_TYPE type;
        uint32_t begin;
        std::size_t at;  // where its line goes in the file's text
    };
    struct File {
        std::string name;
        std::basic_string<wchar16> text;
        bool taken = true;
        std::string out;
        std::vector<Node> stack;
        uint32_t mark = 0;
    };

    File* Find(const CBLParse& file, const char* what) {
        auto it = open_.find(&file);
        if (it == open_.end()) {
            Problem(std::string(what) + " for a file not entered: " + file.file_name);
            return nullptr;
        }
        return &it->second;
    }

    void Check(File& f, uint32_t pos, const char* what) {
        if (pos > f.text.size()) {
            Problem(std::string(what) + " past the text in " + f.name + ": " + std::to_string(pos));
        }
        if (pos < f.mark) {
            Problem(std::string(what) + " goes back in " + f.name + ": " + std::to_string(pos) +
                    " after " + std::to_string(f.mark));
        }
        f.mark = pos;
    }

    static std::string Slice(const File& f, uint32_t begin, uint32_t end) {
        if (begin > end || end > f.text.size()) return "?";
        // A long text shows its start and its end.
        constexpr uint32_t kShown = 64;
        if (end - begin > kShown) {
            return Slice(f, begin, begin + kShown / 2) + "..." + Slice(f, end - kShown / 4, end);
        }
        const std::string narrow = tree_text::Narrow(f.text.data() + begin, end - begin);
        std::string out = "\"";
        for (char c : narrow) {
            if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c == '"' || c == '\\') {
                (out += '\\') += c;
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

    void Problem(const std::string& what) { problems_.push_back(what); }

    std::map<const CBLParse*, File> open_;
    std::string files_;
    std::vector<Told> reports_;
    std::string reports_text_;
    std::vector<std::string> problems_;
};

}  // namespace recording_sink
