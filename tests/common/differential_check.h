// differential_check.h - holds what the syntax layer makes of a script
// (AnalyzeScript, then MeaningOf over its trees) to the game's parse of it
// (ParseScriptFileWith, the parser's report hook for where it stopped).
//
// Contract:
// - Check(file, ...) parses `file` (through the file system as mounted) as
//   the game does and analyses it with the same variables. The verdict says
//   how the game's parse ended and, in `disagreement`, every way the two
//   differ (empty when they agree):
//   - the same outcome (PARSED, PARSE_ERROR, UNREADABLE);
//   - the analysis's reports in a taken context are the game's, up to its
//     first ERROR (a file refused while loading, which the report hook does
//     not see, left out): file, line and message (a game line past the file's last
//     counts as its last; a game that stopped without a report matches
//     observed_agreement::kSilentFailure);
//   - where the game parses the script: no taken ERROR; the meaning's calls
//     render as the game's keyword tree (MeaningAsTree, tree_text's form) and
//     its constants as the game's constant list, in the order defined; the
//     files the taken includes read are the analysis's taken files, in order.
//     (The game's tree keeps no declarations: they show in the calls' types.)
// - MeaningAsTree(m): the meaning's calls as the keyword tree the game gets,
//   values the reader gives none of left out, rendered.
// - No test framework here: the differential fuzz target uses it too. Logging
//   is the caller's: the parses write their reports as usual.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cblparse/cblparse.h"
#include "cblparse/syntax.h"
#include "parser/script_parser.h"
#include "support/heap.h"
#include "tests/common/observed_agreement.h"
#include "tests/common/tree_text.h"

namespace differential {

// ---- the meaning in the game's form ----

template <typename Char>
Char* HeapCopyOf(const std::basic_string<Char>& s) {
    auto* copy = static_cast<Char*>(heap_alloc((s.size() + 1) * sizeof(Char)));
    if (copy) std::memcpy(copy, s.c_str(), (s.size() + 1) * sizeof(Char));
    return copy;
}

// A meaning's value as the parameter the parser's reader makes.
inline CBLPARSE_PARAM* Param(const CBLPARSE_MEANING_VALUE& v, bool with_variable = true) {
    const char* name = with_variable && v.from_variable ? v.variable.c_str() : nullptr;
    switch (v.type) {
        case INT:
            return new CBLPARSE_INT(name, v.int_value);
        case FLOAT:
            return new CBLPARSE_FLOAT(name, with_variable ? v.member : 0, v.floats[0]);
        case STRING: {
            auto* s = new CBLPARSE_STRING(name, nullptr);
            if (s) {
                s->value = HeapCopyOf(v.narrow);
                s->wvalue = HeapCopyOf(v.wide);
            }
            return s;
        }
        case VEC3:
            return new CBLPARSE_VEC3(name, v.floats[0], v.floats[1], v.floats[2]);
        case VEC4:
            return new CBLPARSE_VEC4(name, v.floats[0], v.floats[1], v.floats[2], v.floats[3]);
    }
    return nullptr;
}

// The meaning's calls as the keyword tree the game gets, rendered.
inline std::string MeaningAsTree(const CBLPARSE_MEANING& m) {
    std::vector<CBLPARSE_KEYWORD*> nodes;
    std::vector<CBLPARSE_KEYWORD*> last_child(m.calls.size(), nullptr);
    CBLPARSE_KEYWORD* head = nullptr;
    CBLPARSE_KEYWORD* last_top = nullptr;
    for (std::size_t i = 0; i < m.calls.size(); ++i) {
        const CBLPARSE_MEANING_CALL& call = m.calls[i];
        auto* node = new CBLPARSE_KEYWORD;
        std::snprintf(node->name, sizeof node->name, "%s", call.name.c_str());
        for (const CBLPARSE_MEANING_VALUE& v : call.values) {
            if (v.present) node->params = AppendParam(node->params, Param(v));
        }
        nodes.push_back(node);
        if (call.parent == kNoSyntaxIndex || call.parent >= i) {
            (last_top ? last_top->next : head) = node;
            last_top = node;
        } else {
            (last_child[call.parent] ? last_child[call.parent]->next : nodes[call.parent]->child) =
                node;
            last_child[call.parent] = node;
        }
    }
    const std::string text = tree_text::RenderTree(head);
    delete head;  // the head's destructor frees the whole tree
    return text;
}

// One constant a line, "name = value", in the order defined.
inline std::string RenderConstant(const std::string& name, const CBLPARSE_PARAM* value) {
    return name + " = " + (value ? tree_text::RenderParam(*value) : "none") + "\n";
}

inline std::string MeaningConstants(const CBLPARSE_MEANING& m) {
    std::string text;
    for (const CBLPARSE_MEANING_CONSTANT& c : m.constants) {
        CBLPARSE_PARAM* value = c.value.present ? Param(c.value, false) : nullptr;
        text += RenderConstant(c.name, value);
        delete value;
    }
    return text;
}

// The parser's constant chain (newest first) in the order defined.
inline std::string GameConstants(const CBLPARSE_KEYWORD* chain) {
    std::vector<std::string> lines;
    for (const CBLPARSE_KEYWORD* k = chain; k; k = k->next) {
        std::string name = k->name;
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        lines.push_back(RenderConstant(name, k->params));
    }
    std::string text;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) text += *it;
    return text;
}

// ---- the check ----

struct Verdict {
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;  // the game's
    bool out_of_memory = false;  // the game's parse ran out: nothing was compared
    std::string disagreement;
};

inline const char* OutcomeName(CBLPARSE_OUTCOME outcome) {
    switch (outcome) {
        case CBLPARSE_OUTCOME::PARSED:
            return "PARSED";
        case CBLPARSE_OUTCOME::PARSE_ERROR:
            return "PARSE_ERROR";
        case CBLPARSE_OUTCOME::UNREADABLE:
            return "UNREADABLE";
    }
    return "?";
}

// The game's parse as the report hook sees it, with its constants.
struct GameParse : observed_agreement::GameRun {
    std::string constants;
};

inline GameParse HookedGameParse(const char* file, bool debug, void* varlist,
                                 const CBLPARSE_CALLBACKS& callbacks) {
    std::string constants;
    observed_agreement::GameRun run = observed_agreement::PlayGameInspecting(
        file, debug, varlist, callbacks,
        [&constants](const CBLParse& parser) { constants = GameConstants(parser.constants); });
    return {std::move(run), std::move(constants)};
}

inline Verdict Check(const char* file, bool debug, void* varlist,
                     const CBLPARSE_CALLBACKS& callbacks) {
    Verdict verdict;
    std::string out;
    const auto say = [&out](const std::string& what) { out += what + "\n"; };

    // The game's parse, as the game runs it.
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    CBLPARSE_KEYWORD* tree = ParseScriptFileWith(file, debug, varlist, callbacks, &outcome);
    const std::string game_tree = tree_text::RenderTree(tree);
    delete tree;
    verdict.outcome = outcome;
    // The same parse with the report hook: where it stopped, its constants.
    const GameParse game = HookedGameParse(file, debug, varlist, callbacks);
    if (game.out_of_memory) {
        verdict.out_of_memory = true;
        return verdict;
    }
    if (outcome == CBLPARSE_OUTCOME::PARSED && game.tree != game_tree) {
        say("the game's two parses give other trees");
    }

    CBLPARSE_ANALYSIS_OPTIONS options;
    options.debug = debug;
    options.varlist = varlist;
    options.callbacks = callbacks;
    const CBLPARSE_ANALYSIS analysis = AnalyzeScript(file, options);
    const CBLPARSE_MEANING meaning = MeaningOf(analysis, options);

    if (analysis.outcome != outcome) {
        say(std::string("outcome: game ") + OutcomeName(outcome) + ", analysis " +
            OutcomeName(analysis.outcome));
    }

    // The taken reports up to the first ERROR, against the game's.
    std::vector<observed_agreement::SeenReport> seen;
    bool stopped = false;
    for (const CBLPARSE_DIAGNOSTIC& d : analysis.diagnostics) {
        // A file refused while loading has no entry: its report reaches no
        // hook, and its includer's report follows.
        if (!d.taken || d.file == kNoSyntaxIndex) continue;
        seen.push_back(
            {d.file_name, int(d.range.begin.line) + 1, observed_agreement::TrimBreaks(d.message)});
        if (d.severity == CBLPARSE_SEVERITY::ERROR) {
            stopped = true;
            break;
        }
    }
    // The game's lines, a line past a file's last taken as its last.
    std::vector<observed_agreement::SeenReport> expected = game.reports;
    for (observed_agreement::SeenReport& r : expected) {
        for (const CBLPARSE_ANALYZED_FILE& f : analysis.files) {
            if (f.tree.FileName() == r.file) {
                r.line = std::min(r.line, int(f.tree.LineCount()));
                break;
            }
        }
    }
    if (stopped && outcome == CBLPARSE_OUTCOME::PARSE_ERROR) {
        if (expected.size() < seen.size()) {
            // The game stopped without a report of its own.
            expected.push_back(
                {seen.back().file, seen.back().line, observed_agreement::kSilentFailure});
        }
        // What the game's callers add on their way out ("error in typedef"
        // after the reader's own report) follows the report it stopped at.
        expected.resize(seen.size());
    }
    if (seen != expected) {
        std::string list = "reports differ\n game:\n";
        for (const auto& r : expected) list += "  " + observed_agreement::Describe(r) + "\n";
        list += " analysis:\n";
        for (const auto& r : seen) list += "  " + observed_agreement::Describe(r) + "\n";
        out += list;
    }
    if (outcome == CBLPARSE_OUTCOME::PARSE_ERROR && !stopped) {
        say("the game's parse stopped, the analysis has no taken ERROR");
    }

    if (outcome == CBLPARSE_OUTCOME::PARSED) {
        if (stopped) say("a taken ERROR where the game parses the script");
        const std::string meant = MeaningAsTree(meaning);
        if (meant != game_tree) out += "calls differ\n game:\n" + game_tree + " meaning:\n" + meant;
        const std::string constants = MeaningConstants(meaning);
        if (constants != game.constants) {
            out += "constants differ\n game:\n" + game.constants + " meaning:\n" + constants;
        }
        std::vector<uint32_t> read, entered;
        for (const CBLPARSE_MEANING_INCLUDE& inc : meaning.includes) {
            if (inc.taken && inc.included != kNoSyntaxIndex) read.push_back(inc.included);
        }
        for (uint32_t f = 1; f < analysis.files.size(); ++f) {
            if (analysis.files[f].taken) entered.push_back(f);
        }
        if (read != entered) {
            std::string list = "included files differ\n meaning:";
            for (uint32_t f : read) list += " " + analysis.files[f].tree.FileName();
            list += "\n analysis:";
            for (uint32_t f : entered) list += " " + analysis.files[f].tree.FileName();
            say(list);
        }
    }
    verdict.disagreement = out;
    return verdict;
}

}  // namespace differential
