// observed_agreement.h - holds an observed parse (ParseObserved with a
// RecordingSink) to the game's parse of the same file.
//
// Contract:
// - PlayGame parses as the game does (a top-level CBLParse, ParseTopLevel)
//   and collects each report once, at the parser it arose in, through the
//   report hook. Reports of files refused while loading reach no hook and
//   are not among them. PlayGameInspecting does the same and shows the
//   parser, its parse done, to the caller before it goes.
// - PlayObserved parses the same file with a RecordingSink; `problems` holds
//   every breach of the sink's contract.
// - Disagreement(game, observed) is empty when the observed parse tells what
//   the game's did: the same reports, in order, up to and with its first
//   ERROR in a file the game reads, which is the report the game stopped at
//   (or, where the game stopped without a report, kSilentFailure); and when
//   it has no such ERROR, the game did not stop, the reports are all the
//   same and so is the tree. Otherwise it says what differs.
// - No test framework here: the fuzz targets use it too. Logging is the
//   caller's: both parses write their reports as usual.
#pragma once

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cblparse/cblparse.h"
#include "parser/observed_parse.h"
#include "parser/script_parser.h"
#include "tests/common/recording_sink.h"
#include "tests/common/tree_text.h"

namespace observed_agreement {

// The message an observed parse gives a statement that failed without a
// report of its own (the end of the text inside a name).
inline const char kSilentFailure[] = "unexpected end of text";

// One report at the parser it arose in.
struct SeenReport {
    std::string file;
    int line = 0;
    std::string message;  // without trailing line breaks
    bool operator==(const SeenReport&) const = default;
};

inline std::string Describe(const SeenReport& r) {
    return r.file + ":" + std::to_string(r.line) + ": " + r.message;
}

inline std::string TrimBreaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

struct GameRun {
    int error = 0;
    bool out_of_memory = false;
    std::string tree;
    std::vector<SeenReport> reports;
};

struct ObservedRun {
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    std::string tree;
    std::string files;    // RecordingSink::Files
    std::string reports;  // RecordingSink::Reports
    std::vector<recording_sink::RecordingSink::Told> told;
    std::vector<std::string> problems;
};

// Each report reaches the hook once at every parser from the outermost in,
// so the one where it arose is the last of its run; the next run starts at
// depth 0.
struct HookedReports {
    std::vector<std::pair<int, SeenReport>> calls;

    static void OnReport(void* context, const CBLParse& p, const char* message) {
        static_cast<HookedReports*>(context)->calls.push_back(
            {p.include_depth, {p.file_name, p.line, TrimBreaks(message)}});
    }
    std::vector<SeenReport> Origins() const {
        std::vector<SeenReport> out;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (i + 1 == calls.size() || calls[i + 1].first == 0) out.push_back(calls[i].second);
        }
        return out;
    }
};

// PlayGame, with `inspect(parser)` called on the parser once its parse is
// done, before it goes (for what a GameRun does not keep).
template <typename Inspect>
GameRun PlayGameInspecting(const char* name, bool debug, void* varlist,
                           const CBLPARSE_CALLBACKS& callbacks, Inspect&& inspect) {
    GameRun run;
    HookedReports hooked;
    CBLParse* parser = new CBLParse(name, debug, varlist);
    if (!parser) {
        run.out_of_memory = true;
        return run;
    }
    parser->callbacks = callbacks;
    parser->report_hook.on_report = &HookedReports::OnReport;
    parser->report_hook.context = &hooked;
    CBLPARSE_KEYWORD* tree = parser->ParseTopLevel(&run.error);
    run.tree = tree_text::RenderTree(tree);
    inspect(static_cast<const CBLParse&>(*parser));
    run.out_of_memory = parser->out_of_memory;
    delete tree;
    delete parser;
    run.reports = hooked.Origins();
    return run;
}

inline GameRun PlayGame(const char* name, bool debug, void* varlist,
                        const CBLPARSE_CALLBACKS& callbacks) {
    return PlayGameInspecting(name, debug, varlist, callbacks, [](const CBLParse&) {});
}

inline ObservedRun PlayObserved(const char* name, bool debug, void* varlist,
                                const CBLPARSE_CALLBACKS& callbacks) {
    ObservedRun run;
    recording_sink::RecordingSink sink;
    CBLPARSE_KEYWORD* tree = ParseObserved(name, debug, varlist, callbacks, &sink, &run.outcome);
    run.tree = tree_text::RenderTree(tree);
    delete tree;
    sink.Finish();
    run.files = sink.Files();
    run.reports = sink.Reports();
    run.told = sink.AllReports();
    run.problems = sink.Problems();
    return run;
}

inline std::string Disagreement(const GameRun& game, const ObservedRun& observed) {
    std::ostringstream out;
    for (const std::string& problem : observed.problems) out << "sink: " << problem << "\n";

    std::vector<SeenReport> seen;
    std::size_t first_error = std::string::npos;
    for (const auto& r : observed.told) {
        if (!r.taken || !r.has_text) continue;
        if (r.severity == CBLPARSE_SEVERITY::ERROR && first_error == std::string::npos) {
            first_error = seen.size();
        }
        seen.push_back({r.file, r.line, r.message});
    }
    auto list = [](const std::vector<SeenReport>& reports, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count && i < reports.size(); ++i) {
            text += "  " + Describe(reports[i]) + "\n";
        }
        return text;
    };

    if (first_error == std::string::npos) {
        if (game.error) out << "the game's parse stopped, the observed one has no ERROR\n";
        if (seen != game.reports) {
            out << "reports differ:\ngame:\n"
                << list(game.reports, game.reports.size()) << "observed:\n"
                << list(seen, seen.size());
        }
        if (observed.tree != game.tree) {
            out << "trees differ:\ngame:\n" << game.tree << "observed:\n" << observed.tree;
        }
        if (observed.outcome == CBLPARSE_OUTCOME::PARSE_ERROR) out << "PARSE_ERROR without ERROR\n";
        return out.str();
    }

    if (!game.error)
        out << "an ERROR where the game's parse went on: " << Describe(seen[first_error]) << "\n";
    if (observed.outcome != CBLPARSE_OUTCOME::PARSE_ERROR) out << "an ERROR, but not PARSE_ERROR\n";
    const bool same_before =
        game.reports.size() >= first_error &&
        std::equal(seen.begin(), seen.begin() + first_error, game.reports.begin());
    const bool same_error = game.reports.size() > first_error
                                ? seen[first_error] == game.reports[first_error]
                                : seen[first_error].message == kSilentFailure;
    if (!same_before || !same_error) {
        out << "reports up to the first ERROR differ:\ngame:\n"
            << list(game.reports, first_error + 1) << "observed:\n"
            << list(seen, first_error + 1);
    }
    return out.str();
}

}  // namespace observed_agreement
