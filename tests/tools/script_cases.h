// script_cases.h - every script the cblparse tests know, as one list: the
// examples of the language reference, the fixture trees (with the variables
// that they use) and the sample scripts. Tests that hold one output form
// against another run them all.
//
// Contract: ScriptCases() reads the reference (a malformed one is a test
// failure) and writes each example into its own temporary folder, which lives
// as long as the object. A case is parsed by running
// `cblparse ARGS... FILE` in `folder`; an example's own --json is left out, so
// that each test chooses the form.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/tools/doc_examples.h"

namespace tool_test {

struct ScriptCase {
    std::string what;
    std::string folder;
    std::vector<std::string> args;  // without FILE
    std::string file;
};

// The variables of fixtures/json/values.ini: every float without a literal
// form, the extremes of int and float, control characters in a string.
inline std::vector<std::string> EdgeValueArgs() {
    return {"--int",    "lowest=-2147483648",
            "--float",  "fnan=nan",
            "--float",  "fzero=-0",
            "--float",  "fninf=-inf",
            "--float",  "finf=inf",
            "--float",  "tiny=1e-45",
            "--float",  "fmax=3.4028235e38",
            "--float",  "p.q=-1.5",
            "--string", "who=ctl \x01\x1f\x7f end",
            "--vec3",   "v3=1e-45,-0,nan",
            "--vec4",   "v4=inf,-inf,3.4028235e38,-1e-45"};
}

class ScriptCases {
public:
    ScriptCases() {
        const std::string fixtures = FIXTURES_DIR;
        cases_ = {
            {"basic", fixtures + "/basic", {}, "main.ini"},
            {"binary tree", fixtures + "/binary", {}, "tree.ini"},
            {"empty tree", fixtures + "/empty", {}, "decl_only.ini"},
            {"a warning", fixtures + "/errors", {}, "semicolon.ini"},
            {"a fatal error", fixtures + "/errors", {}, "nested_error.ini"},
            {"float members",
             fixtures + "/variables",
             {"--float", "a.x=1", "--float", "b=2", "--float", "c.c=3"},
             "floats.ini"},
            {"edge values", fixtures + "/json", EdgeValueArgs(), "values.ini"},
            {"sample game.ini", SAMPLE_SCRIPTS_DIR, {}, "game.ini"},
            {"sample tuning.ini",
             SAMPLE_SCRIPTS_DIR,
             {"--int", "difficulty=2", "--float", "spawn.x=4", "--vec3", "wind=1,0,0.5", "--string",
              "player=Ada"},
             "tuning.ini"},
        };
        std::vector<std::string> problems;
        const std::vector<Example> examples = ReadExamples(LANGUAGE_DOC_PATH, &problems);
        for (const std::string& problem : problems) ADD_FAILURE() << problem;
        for (const Example& example : examples) {
            auto folder = std::make_unique<test_files::TempDir>("cblparse_case");
            WriteExample(example, *folder);
            std::vector<std::string> args = example.args;
            args.erase(std::remove(args.begin(), args.end(), "--json"), args.end());
            cases_.push_back({"example at docs/script-language.md:" + std::to_string(example.line),
                              folder->path(), args, "game.ini"});
            folders_.push_back(std::move(folder));
        }
    }

    const std::vector<ScriptCase>& all() const { return cases_; }

private:
    std::vector<ScriptCase> cases_;
    std::vector<std::unique_ptr<test_files::TempDir>> folders_;
};

// `case_`'s arguments with `extra` before FILE.
inline std::vector<std::string> ArgsWith(const ScriptCase& case_,
                                         const std::vector<std::string>& extra) {
    std::vector<std::string> args = case_.args;
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(case_.file);
    return args;
}

}  // namespace tool_test
