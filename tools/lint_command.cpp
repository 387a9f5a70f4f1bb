// lint_command.cpp - analyse each FILE, gather the records of all of them,
// then print them as lines or as JSON.
#include "tools/lint_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "cblparse/syntax.h"
#include "imports/filesystem_log_api.h"
#include "tools/json_printer.h"
#include "tools/variables.h"

namespace {

// Exit statuses: 1 for any error listed (a FILE that cannot be read is one,
// listed as such), 3 when the list cannot be written; 2, a usage error, is
// the option reader's.
constexpr int kExitClean = 0;
constexpr int kExitErrors = 1;
constexpr int kExitOutput = 3;

#if defined(_WIN32)
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

void Complain(const std::string& text) {
    std::fprintf(stderr, "cblparse: %s\n", text.c_str());
}

struct Record {
    std::string file;
    CBLPARSE_TEXT_RANGE range;
    bool error = false;
    std::string message;
};

// The records of every FILE: each once, files in the order met.
class LintReport {
public:
    void Add(Record record) {
        const auto key = std::make_tuple(record.file, record.range.begin.line,
                                         record.range.begin.column, record.range.end.line,
                                         record.range.end.column, record.error, record.message);
        if (!seen_.insert(key).second) return;
        const auto met = files_.emplace(record.file, files_.size()).first;
        records_.push_back({met->second, std::move(record)});
    }

    bool HasError() const {
        return std::any_of(records_.begin(), records_.end(),
                           [](const Entry& e) { return e.record.error; });
    }

    // By file as met, then by position; records at one place keep the
    // order the parse gave them.
    std::vector<Record> Sorted() const {
        std::vector<Entry> entries = records_;
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            const CBLPARSE_TEXT_RANGE& x = a.record.range;
            const CBLPARSE_TEXT_RANGE& y = b.record.range;
            return std::tie(a.file_rank, x.begin.line, x.begin.column, x.end.line, x.end.column) <
                   std::tie(b.file_rank, y.begin.line, y.begin.column, y.end.line, y.end.column);
        });
        std::vector<Record> out;
        out.reserve(entries.size());
        for (Entry& e : entries) out.push_back(std::move(e.record));
        return out;
    }

private:
    struct Entry {
        std::size_t file_rank = 0;
        Record record;
    };
    std::set<std::tuple<std::string, uint32_t, uint32_t, uint32_t, uint32_t, bool, std::string>>
        seen_;
    std::map<std::string, std::size_t> files_;
    std::vector<Entry> records_;
};

// The parser's log goes nowhere while the scripts are analysed, and back to
// standard error after.
class QuietLog {
public:
    QuietLog() : sink_(std::fopen(kNullDevice, "w")) {
        if (sink_) fs_log::set_stream(sink_);
    }
    ~QuietLog() {
        fs_log::set_stream(stderr);
        if (sink_) std::fclose(sink_);
    }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    FILE* sink_;
};

// A name as the parser has it (a FILE as given, an include's path from its
// includer's folder, a bare include name as given), shown so that it opens
// from where the tool ran: a name found under --root DIR is DIR/NAME, as the
// file system looks there first; and "./", "x/.." are taken out, so that one
// file reached by two spellings has one name.
std::string ShownName(const std::string& root, const std::string& name) {
    if (name.empty()) return name;
    std::filesystem::path shown = name;
    if (root != ".") {
        std::error_code ec;
        const std::filesystem::path under = std::filesystem::path(root) / name;
        if (std::filesystem::is_regular_file(under, ec)) shown = under;
    }
    return shown.lexically_normal().generic_string();
}

std::string WithoutLineBreak(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

// What a report from text the game does not read turns into.
void MarkUntaken(Record* record) {
    record->message += record->error ? " [untaken error]" : " [untaken]";
    record->error = false;
}

// The records of one FILE's analysis; its exit status.
int AddAnalysis(const std::string& given, const CBLPARSE_ANALYSIS& analysis,
                const std::string& root, LintReport* report) {
    if (analysis.outcome == CBLPARSE_OUTCOME::UNREADABLE) {
        report->Add({ShownName(".", given), {}, true, "cannot read '" + given + "'"});
    }
    for (const CBLPARSE_DIAGNOSTIC& d : analysis.diagnostics) {
        Record record{ShownName(root, d.file_name), d.range, d.severity == CBLPARSE_SEVERITY::ERROR,
                      WithoutLineBreak(d.message)};
        if (!d.taken) MarkUntaken(&record);
        report->Add(std::move(record));
    }
    for (const CBLPARSE_MISSING_INCLUDE& m : analysis.missing) {
        const std::string includer =
            m.file < analysis.files.size() ? analysis.files[m.file].tree.FileName() : given;
        Record record{ShownName(root, includer), m.range, false,
                      "included file '" + ShownName(".", m.path) + "' cannot be read"};
        if (!m.taken) MarkUntaken(&record);
        report->Add(std::move(record));
    }
    switch (analysis.outcome) {
        case CBLPARSE_OUTCOME::UNREADABLE:
        case CBLPARSE_OUTCOME::PARSE_ERROR:
            return kExitErrors;
        case CBLPARSE_OUTCOME::PARSED:
            break;
    }
    return kExitClean;
}

// A name or a message on one line: its line breaks written as escapes.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

const char* SeverityWord(const Record& record) {
    return record.error ? "error" : "warning";
}

std::string TextForm(const std::vector<Record>& records) {
    std::string out;
    for (const Record& r : records) {
        out += OneLine(r.file) + ":" + std::to_string(r.range.begin.line + 1) + ":" +
               std::to_string(r.range.begin.column + 1) + ": " + SeverityWord(r) + ": " +
               OneLine(r.message) + "\n";
    }
    return out;
}

std::string JsonForm(const std::vector<Record>& records) {
    if (records.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        out += "  {\"file\": " + JsonString(r.file.c_str()) +
               ", \"line\": " + std::to_string(r.range.begin.line + 1) +
               ", \"column\": " + std::to_string(r.range.begin.column + 1) +
               ", \"end\": {\"line\": " + std::to_string(r.range.end.line + 1) +
               ", \"column\": " + std::to_string(r.range.end.column + 1) +
               "}, \"severity\": " + JsonString(SeverityWord(r)) +
               ", \"message\": " + JsonString(r.message.c_str()) + "}";
        out += i + 1 < records.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

}  // namespace

int RunLint(Options& options) {
    // Without variable options the parse gets no variables at all, as the
    // game's configuration file is read.
    CBLPARSE_ANALYSIS_OPTIONS analysis_options;
    if (!options.variables.empty()) {
        analysis_options.varlist = &options.variables;
        analysis_options.callbacks = VariableCallbacks();
    }
    LintReport report;
    int status = kExitClean;
    {
        const QuietLog quiet;
        for (const std::string& file : options.files) {
            const CBLPARSE_ANALYSIS analysis = AnalyzeScript(file.c_str(), analysis_options);
            status = std::max(status, AddAnalysis(file, analysis, options.root, &report));
        }
    }
    if (report.HasError()) status = std::max(status, kExitErrors);

    const std::vector<Record> records = report.Sorted();
    const std::string out = options.json ? JsonForm(records) : TextForm(records);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("cannot write standard output: ") + std::strerror(errno));
        status = std::max(status, kExitOutput);
    }
    return status;
}
