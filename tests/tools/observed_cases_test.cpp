// Every script the cblparse tests know (tests/tools/script_cases.h: the
// examples of the language reference, the fixture trees, the sample scripts)
// parsed as the game does and watched by a syntax sink: the observed parse
// keeps the sink's contract and tells what the game's did, with the report
// the game stopped at as its first ERROR (tests/common/observed_agreement.h).
#include <gtest/gtest.h>

#include <string>

#include "imports/filesystem_api.h"
#include "platform/standins/filesystem/log_control.h"
#include "tests/common/observed_agreement.h"
#include "tests/common/tool_options.h"
#include "tests/tools/script_cases.h"

namespace tool_test {
namespace {

TEST(ObservedCasesTest, ObservedParseTellsWhatTheGamesDid) {
    const ScriptCases cases;
    ASSERT_FALSE(cases.all().empty());
    int stopped = 0;
    for (const ScriptCase& c : cases.all()) {
        SCOPED_TRACE(c.what);
        // The case's own options, as cblparse reads them.
        tool_options::ToolOptions tool;
        ASSERT_EQ(tool.Read(ArgsWith(c, {})), CommandLine::kRun) << tool.problem;
        const Options& options = tool.options;
        void* varlist = tool.varlist();
        const CBLPARSE_CALLBACKS callbacks = tool.callbacks();

        fs::add_source(c.folder.c_str(), 1);
        observed_agreement::GameRun game;
        observed_agreement::ObservedRun observed;
        {
            fs_log::Capture quiet;
            game = observed_agreement::PlayGame(options.file.c_str(), options.debug, varlist,
                                                callbacks);
            observed = observed_agreement::PlayObserved(options.file.c_str(), options.debug,
                                                        varlist, callbacks);
        }
        fs::shutdown();
        EXPECT_EQ(observed_agreement::Disagreement(game, observed), "") << observed.reports;
        EXPECT_NE(observed.files, "") << "nothing was entered";
        if (game.error) ++stopped;
    }
    // The cases hold parses that stop as well as parses that do not.
    EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace tool_test
