// The syntax layer against the game's parse (tests/common/differential_check.h)
// over every script the tests know: the examples of the language reference,
// the fixture trees and sample scripts (each file as a top file too), and
// random scripts from a seeded generator, mostly valid, some with a mistake.
// Where the game parses a script the meaning is its tree; where it stops, the
// analysis's first taken ERROR is its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imports/filesystem_api.h"
#include "platform/standins/filesystem/log_control.h"
#include "platform/standins/filesystem/memory_source.h"
#include "tests/common/differential_check.h"
#include "tests/common/tool_options.h"
#include "tests/tools/script_cases.h"
#include "tests/tools/script_generator.h"

namespace tool_test {
namespace {

struct Counts {
    int checked = 0;
    int parsed = 0;
    int stopped = 0;
    int unreadable = 0;
};

// Checks `file` in what is mounted now; a disagreement fails the test,
// naming `what`.
bool CheckOne(const std::string& what, const std::string& file, bool debug, void* varlist,
              const CBLPARSE_CALLBACKS& callbacks, Counts* counts) {
    differential::Verdict verdict;
    {
        fs_log::Capture quiet;
        verdict = differential::Check(file.c_str(), debug, varlist, callbacks);
    }
    ++counts->checked;
    if (verdict.outcome == CBLPARSE_OUTCOME::PARSED) ++counts->parsed;
    if (verdict.outcome == CBLPARSE_OUTCOME::PARSE_ERROR) ++counts->stopped;
    if (verdict.outcome == CBLPARSE_OUTCOME::UNREADABLE) ++counts->unreadable;
    EXPECT_EQ(verdict.disagreement, "") << what;
    return verdict.disagreement.empty();
}

void Print(const char* what, const Counts& c) {
    std::printf("%s: %d scripts checked, %d parsed, %d stopped, %d unreadable\n", what, c.checked,
                c.parsed, c.stopped, c.unreadable);
}

TEST(Differential, TheCasesOfTheToolTestsMeanWhatTheGameReads) {
    const ScriptCases cases;
    ASSERT_FALSE(cases.all().empty());
    Counts examples, others;
    for (const ScriptCase& c : cases.all()) {
        // The case's own options, as cblparse reads them.
        tool_options::ToolOptions tool;
        ASSERT_EQ(tool.Read(ArgsWith(c, {})), CommandLine::kRun) << tool.problem;
        fs::add_source(c.folder.c_str(), 1);
        const bool example = c.what.rfind("example", 0) == 0;
        CheckOne(c.what, tool.options.file, tool.options.debug, tool.varlist(), tool.callbacks(),
                 example ? &examples : &others);
        fs::shutdown();
    }
    Print("language reference examples", examples);
    Print("fixture and sample cases", others);
    EXPECT_GE(examples.checked, 20);
    EXPECT_GT(examples.stopped, 0);
    EXPECT_GT(examples.parsed, 0);
}

// Every script file of the fixture trees and the sample, each parsed as the
// top file in its tree's folder.
TEST(Differential, EveryScriptFileMeansWhatTheGameReads) {
    namespace stdfs = std::filesystem;
    std::vector<std::string> roots;
    for (const auto& entry : stdfs::directory_iterator(FIXTURES_DIR)) {
        if (entry.is_directory()) roots.push_back(entry.path().string());
    }
    roots.push_back(SAMPLE_SCRIPTS_DIR);
    std::sort(roots.begin(), roots.end());
    Counts counts;
    for (const std::string& root : roots) {
        std::vector<std::string> files;
        for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().extension() == ".ini") {
                files.push_back(stdfs::relative(entry.path(), root).generic_string());
            }
        }
        std::sort(files.begin(), files.end());
        fs::add_source(root.c_str(), 1);
        for (const std::string& file : files) {
            CheckOne(root + "/" + file, file, false, nullptr, CBLPARSE_CALLBACKS{}, &counts);
        }
        fs::shutdown();
    }
    Print("script files", counts);
    EXPECT_GE(counts.checked, 20);
}

// The generator's variables: every name but "nothing" is known.
struct GeneratorVariables {
    using Names = script_generator::VariableNames;
    static bool Int(int* out, const char* name, void*) {
        if (std::strcmp(name, Names::kInt) != 0) return false;
        *out = 3;
        return true;
    }
    static bool Float(float* out, const char* name, char member, void*) {
        if (std::strcmp(name, Names::kFloat) != 0) return false;
        *out = member ? float(member) / 8 : 2.5f;
        return true;
    }
    static bool Vec3(float out[3], const char* name, void*) {
        if (std::strcmp(name, Names::kVec3) != 0) return false;
        out[0] = 1, out[1] = 0, out[2] = 0.5f;
        return true;
    }
    static bool Vec4(float out[4], const char* name, void*) {
        if (std::strcmp(name, Names::kVec4) != 0) return false;
        out[0] = 0.25f, out[1] = 0.5f, out[2] = 1, out[3] = 1;
        return true;
    }
    static bool String(char out[256], const char* name, void*) {
        if (std::strcmp(name, Names::kString) != 0) return false;
        std::snprintf(out, 256, "Ada \"the\" first");
        return true;
    }
};

TEST(Differential, RandomScriptsMeanWhatTheGameReads) {
    constexpr int kScripts = 1500;
    script_generator::ScriptGenerator generator(20261218);
    int varlist = 0;
    const CBLPARSE_CALLBACKS with = {&GeneratorVariables::Int, &GeneratorVariables::Float,
                                     &GeneratorVariables::Vec3, &GeneratorVariables::Vec4,
                                     &GeneratorVariables::String};
    Counts counts;
    int failures = 0;
    for (int n = 0; n < kScripts && failures < 10; ++n) {
        // Every third script without variables, as the game runs.
        const bool variables = n % 3 != 0;
        const script_generator::GeneratedScript script = generator.Next(variables);
        fs_mem::clear();
        std::string shown;
        for (const auto& [name, text] : script.files) {
            fs_mem::add_file(name.c_str(), text.data(), text.size());
            shown += "@@@ " + name + "\n" + text + "\n";
        }
        const bool agreed = CheckOne("random script " + std::to_string(n) +
                                         (variables ? "" : " (no variables)") + ":\n" + shown,
                                     "main.ini", n % 7 == 0, variables ? &varlist : nullptr,
                                     variables ? with : CBLPARSE_CALLBACKS{}, &counts);
        if (!agreed) ++failures;
    }
    fs_mem::clear();
    Print("random scripts", counts);
    // The generator makes both kinds.
    EXPECT_GT(counts.parsed, kScripts / 4);
    EXPECT_GT(counts.stopped, kScripts / 10);
}

}  // namespace
}  // namespace tool_test
