// script_fixture.h - shared helpers for the script parser's tests.
//
// - ScriptFolder: a fresh temporary folder, mounted with fs::add_source, where a
//   test writes its script files (UTF-8 bytes as given); removed afterwards.
// - RenderTree / RenderParam / Narrow (tests/common/tree_text.h) and Report
//   (tests/common/report_lines.h), brought into this namespace.
// - KeywordPtr, ParamPtr, ParserPtr: owners of what a parse hands back.
// - TestVariables: the five variable callbacks over maps, recording each call.
// - HeldFrom / Rest: the text as the parser still holds it, whatever its pieces.
// - Every parser a test opens, and every entry parse, holds its text in pieces
//   of TestTextPieceUnits() (tests/common/text_pieces_from_env.h).
// - ScriptTest: a gtest fixture with a folder, a parse (ParseTopLevel, or the
//   entry point ParseScriptFileWith) that captures the log and the error flag.
// - CollectorScope: a StartupValidator installed as g_StartupValidator.
// - Observe: the same parse watched by a RecordingSink (ParseObserved).
// - Every Parse and ParseEntry is also played again observed (unless its
//   callbacks are foreign or a heap fault is set): the observed parse must
//   report what the game's did, with the first fatal report as its first
//   ERROR, and give the same tree when nothing failed; and the syntax layer's
//   reading of it must be the game's (tests/common/differential_check.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imports/filesystem_api.h"
#include "parser/observed_parse.h"
#include "parser/script_parser.h"
#include "platform/standins/filesystem/log_control.h"
#include "platform/standins/memdump/startup_validator.h"
#include "support/heap.h"
#include "tests/common/differential_check.h"
#include "tests/common/observed_agreement.h"
#include "tests/common/report_lines.h"
#include "tests/common/temp_dir.h"
#include "tests/common/text_pieces_from_env.h"
#include "tests/common/tree_text.h"

namespace script_test {

// The shared renderers and report builder, under the names these tests use.
using report_lines::Report;
using tree_text::Narrow;
using tree_text::RenderParam;
using tree_text::RenderTree;

// ---- the text as the parser holds it ----

// The units the parser still holds, from `from` (at least `base`) on, across
// the pieces it has not reached yet.
inline std::u16string HeldFrom(const CBLParse& p, uint32_t from) {
    std::u16string held;
    for (uint32_t i = from; i < p.size; ++i) held += p.UnitAt(i);
    return held;
}

// The text not read yet, as narrow text.
inline std::string Rest(const CBLParse& p) {
    const std::u16string rest = HeldFrom(p, p.pos);
    return Narrow(rest.data(), rest.size());
}

// ---- owners ----

// std::default_delete is right for all three: `delete` takes the object back
// to the parse's allocator through its class's operator delete.
using KeywordPtr = std::unique_ptr<CBLPARSE_KEYWORD>;
using ParamPtr = std::unique_ptr<CBLPARSE_PARAM>;
using ParserPtr = std::unique_ptr<CBLParse>;

// ---- files ----

class ScriptFolder {
public:
    ScriptFolder() {
        if (dir_.path().empty()) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        fs::add_source(dir_.path().c_str(), 1);
    }
    // Forget every mounted source, so the next test's lookups see only its own
    // folder; the folder itself goes with dir_.
    ~ScriptFolder() { fs::shutdown(); }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    const std::string& path() const { return dir_.path(); }

    // Writes `bytes` to `name` (relative, '/' separated; folders are made).
    void Write(const std::string& name, const std::string& bytes) const {
        if (dir_.write(name, bytes).empty()) ADD_FAILURE() << "cannot write " << name;
    }

private:
    test_files::TempDir dir_{"cblparse"};
};

// ---- variables ----

// The varlist of the test callbacks. `*_failing` entries write their value and
// then answer "not found", to show what the readers do with such output.
struct TestVariables {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::vector<float>> vectors;  // 3 or 4 components
    std::map<std::string, std::string> strings;
    std::map<std::string, float> floats_failing;
    std::vector<std::string> calls;  // "int name", "float name member", ...
    // Off while a parse is played again for the observer: its calls are not
    // the test's.
    static inline bool recording = true;

    static void Record(TestVariables* self, std::string call) {
        if (recording) self->calls.push_back(std::move(call));
    }

    static bool Int(int* out, const char* name, void* varlist) {
        auto* self = static_cast<TestVariables*>(varlist);
        Record(self, std::string("int ") + name);
        auto it = self->ints.find(name);
        if (it == self->ints.end()) return false;
        *out = it->second;
        return true;
    }
    static bool Float(float* out, const char* name, char member, void* varlist) {
        auto* self = static_cast<TestVariables*>(varlist);
        std::string call = std::string("float ") + name;
        if (member) (call += ' ') += member;
        Record(self, call);
        if (auto f = self->floats_failing.find(name); f != self->floats_failing.end()) {
            *out = f->second;
            return false;
        }
        auto it = self->floats.find(name);
        if (it == self->floats.end()) return false;
        *out = it->second;
        return true;
    }
    static bool Vector(float* out, const char* name, void* varlist, std::size_t count,
                       const char* kind) {
        auto* self = static_cast<TestVariables*>(varlist);
        Record(self, std::string(kind) + " " + name);
        auto it = self->vectors.find(name);
        if (it == self->vectors.end() || it->second.size() != count) return false;
        for (std::size_t i = 0; i < count; ++i) out[i] = it->second[i];
        return true;
    }
    static bool Vec3(float out[3], const char* name, void* varlist) {
        return Vector(out, name, varlist, 3, "vec3");
    }
    static bool Vec4(float out[4], const char* name, void* varlist) {
        return Vector(out, name, varlist, 4, "vec4");
    }
    static bool String(char out[256], const char* name, void* varlist) {
        auto* self = static_cast<TestVariables*>(varlist);
        Record(self, std::string("string ") + name);
        auto it = self->strings.find(name);
        if (it == self->strings.end()) return false;
        std::snprintf(out, 256, "%s", it->second.c_str());
        return true;
    }

    static CBLPARSE_CALLBACKS All() {
        CBLPARSE_CALLBACKS c;
        c.int_callback = &Int;
        c.float_callback = &Float;
        c.vec3_callback = &Vec3;
        c.vec4_callback = &Vec4;
        c.string_callback = &String;
        return c;
    }
};

inline void SetCallbacks(CBLParse& parser, const CBLPARSE_CALLBACKS& c) {
    parser.callbacks = c;
}

// ---- collector ----

// Installs a StartupValidator as g_StartupValidator for its lifetime.
class CollectorScope {
public:
    CollectorScope() : previous_(g_StartupValidator) { g_StartupValidator = &collector_; }
    ~CollectorScope() { g_StartupValidator = previous_; }
    CollectorScope(const CollectorScope&) = delete;
    CollectorScope& operator=(const CollectorScope&) = delete;

    const std::vector<StartupValidator::Problem>& problems() const { return collector_.problems(); }
    // Every problem as "<group title>/<kind>/<severity> | <location> | <text>\n".
    std::string Text() const {
        std::string s;
        for (const auto& p : collector_.problems()) {
            s += p.group_title + "/" + std::to_string(p.group_kind) + "/" +
                 std::to_string(p.severity) + " | " + p.location + " | " + p.text + "\n";
        }
        return s;
    }

private:
    IStartupValidator* previous_;
    StartupValidator collector_;
};

// ---- parsing ----

struct ParseOptions {
    bool debug = false;
    void* varlist = nullptr;
    CBLPARSE_CALLBACKS callbacks;
    // Whether Parse and ParseEntry play the parse again observed (off where
    // a test counts what one parse costs).
    bool replay_observed = true;
};

// What one parse gave.
struct Parsed {
    std::string tree;       // RenderTree of the result
    std::string log;        // every log piece written during the parse
    int error = 0;          // the error flag afterwards
    std::string constants;  // RenderTree of the parser's constant list afterwards
};

// What an observed parse gave.
struct Observed {
    std::string files;    // RecordingSink::Files
    std::string reports;  // RecordingSink::Reports
    std::string tree;     // RenderTree of the result
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    std::string log;
};

class ScriptTest : public ::testing::Test {
protected:
    // ParseObserved over `name` with a RecordingSink; every breach of the
    // sink's contract is a test failure.
    Observed Observe(const std::string& name, const ParseOptions& options = {}) {
        Observed out;
        observed_agreement::ObservedRun run;
        {
            fs_log::Capture capture;
            run = observed_agreement::PlayObserved(name.c_str(), options.debug, options.varlist,
                                                   options.callbacks);
            out.log = capture.text();
        }
        for (const std::string& problem : run.problems) ADD_FAILURE() << problem;
        out.files = run.files;
        out.reports = run.reports;
        out.tree = run.tree;
        out.outcome = run.outcome;
        return out;
    }

    // Writes `text` as "main.ini" and parses it observed.
    Observed ObserveText(const std::string& text, const ParseOptions& options = {}) {
        Write("main.ini", text);
        return Observe("main.ini", options);
    }

    // Plays the parse of `name` twice more, as the game and observed, and
    // holds the one to the other (tests/common/observed_agreement.h).
    // Skipped for foreign callbacks and armed heap faults, whose effects a
    // second parse would change, where a test counts what one parse costs,
    // and in the run with texts in pieces (an observed text is whole; that
    // run holds the game's parse in pieces to the whole one).
    void ExpectObservedAgrees(const std::string& name, const ParseOptions& options) {
        const bool own_callbacks = options.callbacks.int_callback == nullptr ||
                                   options.callbacks.int_callback == &TestVariables::Int;
        if (!options.replay_observed || !own_callbacks || heap_fault_armed() ||
            TestTextPieceUnits() != 0) {
            return;
        }
        CollectorScope quiet_collector;
        TestVariables::recording = false;
        observed_agreement::GameRun game;
        observed_agreement::ObservedRun observed;
        {
            fs_log::Capture capture;
            game = observed_agreement::PlayGame(name.c_str(), options.debug, options.varlist,
                                                options.callbacks);
            observed = observed_agreement::PlayObserved(name.c_str(), options.debug,
                                                        options.varlist, options.callbacks);
        }
        differential::Verdict syntax;
        {
            fs_log::Capture capture;
            syntax = differential::Check(name.c_str(), options.debug, options.varlist,
                                         options.callbacks);
        }
        TestVariables::recording = true;
        if (game.out_of_memory) return;
        EXPECT_EQ(observed_agreement::Disagreement(game, observed), "")
            << "observed parse of " << name << ":\n"
            << observed.reports;
        if (!syntax.out_of_memory) {
            EXPECT_EQ(syntax.disagreement, "") << "the syntax layer's reading of " << name;
        }
    }

    void Write(const std::string& name, const std::string& bytes) { folder_.Write(name, bytes); }

    // A parser over `name`, with the options' callbacks set.
    ParserPtr Open(const std::string& name, const ParseOptions& options = {}) {
        ParserPtr parser(new CBLParse(name.c_str(), options.debug, options.varlist, nullptr,
                                      TestTextPieceUnits()));
        if (parser) SetCallbacks(*parser, options.callbacks);
        return parser;
    }

    // ParseTopLevel over `name`; the log is captured and the tree deleted.
    Parsed Parse(const std::string& name, const ParseOptions& options = {}) {
        Parsed out;
        {
            fs_log::Capture capture;
            ParserPtr parser = Open(name, options);
            if (!parser) {
                ADD_FAILURE() << "no parser";
                return out;
            }
            out.error = 12345;  // ParseTopLevel must clear it
            KeywordPtr tree(parser->ParseTopLevel(&out.error));
            out.tree = RenderTree(tree.get());
            out.constants = RenderTree(parser->constants);
            out.log = capture.text();
        }
        ExpectObservedAgrees(name, options);
        return out;
    }

    // The entry point over `name`: the tree it hands back (deleted here),
    // the captured log and how the parse ended. `error` is 1 for a parse error.
    Parsed ParseEntry(const std::string& name, const ParseOptions& options = {},
                      CBLPARSE_OUTCOME* outcome = nullptr) {
        Parsed out;
        {
            fs_log::Capture capture;
            CBLPARSE_OUTCOME how = CBLPARSE_OUTCOME::PARSED;
            CBLPARSE_PARSE_OPTIONS entry;
            entry.debug = options.debug;
            entry.varlist = options.varlist;
            entry.callbacks = options.callbacks;
            entry.text_piece_units = TestTextPieceUnits();
            KeywordPtr tree(ParseScriptFileWithOptions(name.c_str(), entry, &how));
            out.tree = RenderTree(tree.get());
            out.error = how == CBLPARSE_OUTCOME::PARSE_ERROR ? 1 : 0;
            out.log = capture.text();
            if (outcome) *outcome = how;
        }
        ExpectObservedAgrees(name, options);
        return out;
    }

    // Writes `text` as "main.ini" and parses it.
    Parsed ParseText(const std::string& text, const ParseOptions& options = {}) {
        Write("main.ini", text);
        return Parse("main.ini", options);
    }

    ScriptFolder folder_;
};

}  // namespace script_test
