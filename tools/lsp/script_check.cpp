// script_check.cpp - parser runs over the in-memory file set.
#include "tools/lsp/script_check.h"

#include <cstdio>
#include <map>
#include <set>

#include "imports/filesystem_log_api.h"
#include "language/lexical.h"
#include "parser/script_parser.h"
#include "platform/standins/filesystem/memory_source.h"

namespace {

bool IsWordUnit(wchar16 c) {
    return IsWordChar(c);
}

// The line and column of `index` in the parser's text, given that `line`
// (1-based) is the line of `pos`.
TextPosition PlaceOf(const CBLParse& p, uint32_t index, uint32_t pos, int32_t line) {
    // Each newline between `index` and `pos` puts `index` one line further up than the parser's
    // own count. With `line` 5 and two newlines between, the result is 5 - 1 - 2 = 2, 0-based.
    // Callers keep `index` at or before `pos`.
    int32_t newlines = 0;
    for (uint32_t i = index; i < pos; ++i) {
        if (p.UnitAt(i) == '\n') ++newlines;
    }
    // The line start: bounded by what the parser still holds.
    const uint32_t lowest = std::max<uint32_t>(
        p.ReadBehindFrom(), index > kReportBufferSize ? index - kReportBufferSize : 0);
    uint32_t start = index;
    while (start > lowest && p.UnitAt(start - 1) != '\n') --start;
    const int32_t l = line - 1 - newlines;
    return {uint32_t(l < 0 ? 0 : l), index - start};
}

struct Collector {
    std::vector<Report> reports;

    static void OnReport(void* context, const CBLParse& parser, const char* message) {
        auto* self = static_cast<Collector*>(context);
        // A call at include depth 0 opens a new report and a deeper one adds its place to the
        // last, so the chain is in order only when the outermost parser calls first. The test for
        // an empty list keeps back() valid.
        if (parser.include_depth == 0 || self->reports.empty()) {
            Report r;
            r.message = message;
            // Trailing blanks and line breaks must go, because IsWarning compares whole messages
            // and the last characters of others.
            while (!r.message.empty() && (r.message.back() == '\n' || r.message.back() == '\r' ||
                                          r.message.back() == ' '))
                r.message.pop_back();
            self->reports.push_back(std::move(r));
        }
        ReportPlace place;
        place.key = NormalizeKey(parser.file_name);
        if (parser.size < 2) {
            self->reports.back().chain.push_back(place);
            return;
        }
        // The token holding the last character read; at the text's end (the
        // CR LF the parser adds), a zero-width place where the text ended.
        const uint32_t text_end = parser.size - 2;
        const uint32_t pos = std::min(parser.pos, parser.size);
        uint32_t begin = 0, end = 0;
        if (pos == 0) {
            begin = end = 0;
        } else if (pos - 1 >= text_end) {
            begin = end = text_end;
        } else {
            // `pos` stands one past the last unit read. In "foo bar" with `pos` 6 that unit is the
            // "a" at 5, and widening over the word gives begin 4 and end 7.
            const uint32_t at = pos - 1;
            const wchar16 c = parser.UnitAt(at);
            begin = at;
            end = at + 1;
            if (IsWordUnit(c)) {
                while (begin > parser.ReadBehindFrom() && IsWordUnit(parser.UnitAt(begin - 1)))
                    --begin;
                while (end < text_end && IsWordUnit(parser.UnitAt(end))) ++end;
            } else if (c == '\n' || c == '\r') {
                // A line break gets zero width, so the range does not run on into the next line.
                end = begin;
            }
        }
        place.begin = PlaceOf(parser, begin, pos, parser.line);
        // PlaceOf only looks back from `pos`. An end beyond it comes from widening over a word,
        // which stays on one line, so its column is the begin's column plus the length.
        if (end <= pos) {
            place.end = PlaceOf(parser, end, pos, parser.line);
        } else {
            place.end = {place.begin.line, place.begin.column + (end - begin)};
        }
        self->reports.back().chain.push_back(place);
    }
};

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool IsWarning(const std::string& m) {
    if (m == "unexpected semicolon") return true;
    if (StartsWith(m, "WARNING unknown const name")) return true;
    if (m == "vec3 wrong syntax or const name" || m == "vec4 wrong syntax or const name")
        return true;
    for (const char* type : {"float", "vec3", "vec4"}) {
        // The tail "' not found!" is 12 characters long; the size test keeps `m.size() - 12` from
        // wrapping on shorter messages.
        if (StartsWith(m, (std::string(type) + " variable '").c_str()) && m.size() >= 12 &&
            m.compare(m.size() - 12, 12, "' not found!") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void SilenceParserLog() {
#if defined(_WIN32)
    static FILE* sink = std::fopen("NUL", "w");
#else
    static FILE* sink = std::fopen("/dev/null", "w");
#endif
    if (sink) fs_log::set_stream(sink);
}

void SyncMemorySet(Workspace& workspace) {
    std::map<std::string, uint64_t>& held = workspace.memory_held;
    // A workspace that has put nothing there yet starts from an empty set.
    bool gone = held.empty();
    for (const auto& [key, generation] : held) {
        if (!workspace.Files().count(key)) gone = true;
    }
    // A key that left the workspace is dropped by emptying the whole set. `held` must be cleared
    // with it, or the loop below would skip files that are no longer there.
    if (gone) {
        fs_mem::clear();
        held.clear();
    }
    std::string bytes;
    for (const auto& [key, view] : workspace.Files()) {
        auto it = held.find(key);
        if (it != held.end() && it->second == view->generation) continue;
        bytes.assign("\xEF\xBB\xBF");
        bytes += view->text;
        // The generation is noted only when the file was added, so a failed one is tried again at
        // the next sync.
        if (fs_mem::add_file(key.c_str(), bytes.data(), bytes.size())) held[key] = view->generation;
    }
}

CheckResult CheckScript(const std::string& key, const Settings& settings) {
    CheckResult result;
    Collector collector;
    // The parser takes a pointer it may write through, so it gets a copy of the const settings.
    // The copy is declared before the parser and outlives it.
    VariableTable table = settings.table;
    const bool with_variables = !table.empty();
    CBLParse* parser = new CBLParse(key.c_str(), false, with_variables ? &table : nullptr);
    if (!parser) {
        result.failed = true;
        return result;
    }
    parser->callbacks = with_variables ? VariableCallbacks() : CBLPARSE_CALLBACKS{};
    parser->report_hook.on_report = &Collector::OnReport;
    parser->report_hook.context = &collector;
    int error = 0;
    CBLPARSE_KEYWORD* tree = parser->ParseTopLevel(&error);
    result.failed = error || parser->out_of_memory;
    delete parser;
    delete tree;
    for (Report& r : collector.reports) {
        r.warning = !result.failed || IsWarning(r.message);
    }
    // When the parse failed, the last report is the error that stopped it,
    // whatever its words.
    if (result.failed && !collector.reports.empty()) collector.reports.back().warning = false;
    result.reports = std::move(collector.reports);
    return result;
}
