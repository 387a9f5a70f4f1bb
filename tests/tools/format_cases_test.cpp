// cblparse --format over every script the tests know (script_cases.h): each
// file of a case's folder laid out in a copy of it gives the same binary
// dump, a sound layout (tests/syntax/format_check.h: the same tokens and
// comments in order, laid again unchanged), the same layout whatever its
// blanks, and keeps its mark and its line breaks' form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cblparse/format.h"
#include "tests/common/temp_dir.h"
#include "tests/syntax/format_check.h"
#include "tests/tools/script_cases.h"
#include "tests/tools/tool_runner.h"
#include "tools/script_encoding.h"

namespace tool_test {
namespace {

// The .ini files below `folder`, by their paths there.
std::vector<std::string> ScriptFiles(const std::string& folder) {
    // Paths come out relative to `folder`, subfolders included, so one list names the files both
    // in a case's folder and in its copy. The extension is compared exactly: "A.INI" would be
    // passed over.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".ini") {
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    // Directory iteration has no fixed order. Sorted, a file keeps its place in the running count
    // that seeds the redrawn blanks below, so a failure comes back with the same seed.
    std::sort(files.begin(), files.end());
    return files;
}

// The files named at the start of "FILE:LINE:COL: error: ..." lines.
std::set<std::string> RefusedFiles(const std::string& err) {
    std::set<std::string> files;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end - at);
        const std::size_t mark = line.find(": error: ");
        const std::size_t colon = line.find(':');
        // In "a.ini:3:5: error: x" the first colon is at 5 and the mark at 9, so "a.ini" is kept.
        // In "tool: error: x" both are at 4: the line names no file and is passed over. A file
        // name must hold no colon itself.
        if (mark != std::string::npos && colon < mark) files.insert(line.substr(0, colon));
        // A last line without a break leaves `end` at npos; moving to the end of the text then
        // stops the loop, where npos + 1 would wrap to 0 and start over.
        at = end == std::string::npos ? err.size() : end + 1;
    }
    return files;
}

// The expectation is not fatal: an undecodable script marks the test failed, and the caller goes
// on with whatever text the result holds.
CBLPARSE_TEXT TextOf(const std::string& bytes) {
    const ScriptText script = DecodeScript(bytes);
    EXPECT_TRUE(script.ok) << script.problem;
    return script.text;
}

std::vector<std::string> Args(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Only the copy is written to. The case's own folder stays the reference for the file contents and
// for the binary dump, so both sides can still be read after the layout.
TEST(FormatEveryScript, SameTreeSoundLayoutBlanksIrrelevant) {
    const ScriptCases cases;
    int dumps_compared = 0, files_laid = 0, files_refused = 0, redrawn = 0;
    for (const ScriptCase& c : cases.all()) {
        SCOPED_TRACE(c.what);
        test_files::TempDir copy("cblparse_format_case");
        ASSERT_FALSE(copy.path().empty());
        std::filesystem::copy(c.folder, copy.path(), std::filesystem::copy_options::recursive);
        const std::vector<std::string> files = ScriptFiles(copy.path());
        ASSERT_FALSE(files.empty());

        // All files go into one run, so one refused file makes the exit status 1 for the whole
        // case while the others are still laid out.
        const ToolRun laid = RunTool(Args({"--format", "--write"}, files), copy.path());
        const std::set<std::string> refused = RefusedFiles(laid.err);
        EXPECT_EQ(laid.status, refused.empty() ? 0 : 1) << laid.err;
        EXPECT_EQ(laid.out, "");
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            const std::string before = ReadFile(c.folder + "/" + file);
            const std::string after = ReadFile(copy.path() + "/" + file);
            // A refused file must be left byte for byte as it was, and has no layout to check.
            if (refused.count(file)) {
                ++files_refused;
                EXPECT_EQ(after, before);
                continue;
            }
            ++files_laid;
            const CBLPARSE_TEXT text = TextOf(before);
            const CBLPARSE_TEXT laid_text = TextOf(after);
            EXPECT_EQ(format_check::CheckLayout(text, laid_text), "");
            for (uint64_t seed = 1; seed <= 8; ++seed) {
                // The count is already raised for this file, so the first file's seed 1 gives 7919
                // + 1 = 7920 and the next file's gives 7921: files do not share their random
                // blanks. A text that cannot be redrawn gives no value and is not counted.
                const auto reblanked = format_check::Reblank(text, seed * 7919 + files_laid);
                if (!reblanked) continue;
                ++redrawn;
                const CBLPARSE_FORMAT_RESULT again = FormatScript(*reblanked);
                ASSERT_TRUE(again.ok);
                // The expected text was written by the tool, this one comes from FormatScript
                // called directly, so the two routes are held to the same layout as well.
                EXPECT_TRUE(again.text == laid_text) << "blanks redrawn, seed " << seed;
            }
        }

        // Laid out already: --check finds nothing more to change.
        const ToolRun check = RunTool(Args({"--format", "--check"}, files), copy.path());
        // Refused files are in the list again and still give status 1, even though no laid out
        // file would change.
        EXPECT_EQ(check.status, refused.empty() ? 0 : 1);
        EXPECT_EQ(check.out, "");

        const ToolRun tree_before = RunTool(ArgsWith(c, {"-o", "-"}), c.folder);
        // Same arguments, other working folder: any difference between the dumps comes from the
        // layout.
        const ToolRun tree_after = RunTool(ArgsWith(c, {"-o", "-"}), copy.path());
        if (tree_before.status != 0) continue;  // a layout may mend what did not parse
        ++dumps_compared;
        EXPECT_EQ(tree_after.status, 0) << tree_after.err;
        EXPECT_TRUE(tree_after.out == tree_before.out) << "the binary dumps differ";
    }
    std::printf("%d cases: %d dumps compared, %d files laid out, %d refused, %d redrawn\n",
                int(cases.all().size()), dumps_compared, files_laid, files_refused, redrawn);
    // These floors keep the test from passing because nearly everything was skipped.
    EXPECT_GE(dumps_compared, 25);
    // Half of the eight tries per file, taken over all files: 40 files laid out need 160 redrawn
    // texts, however they are spread.
    EXPECT_GE(redrawn, 8 * files_laid / 2);
}

// Every line break made CR LF, wherever it stands.
CBLPARSE_TEXT Crlf(const CBLPARSE_TEXT& text) {
    // The text must hold no CR yet: "a\nb" becomes "a\r\nb", but a CR LF already there would
    // become CR CR LF. The caller skips such texts.
    CBLPARSE_TEXT out;
    for (const wchar16 unit : text) {
        if (unit == '\n') out += wchar16('\r');
        out += unit;
    }
    return out;
}

TEST(FormatEveryScript, MarkAndLineBreaksKept) {
    const ScriptCases cases;
    const ScriptEncoding encodings[] = {ScriptEncoding::kUtf8Marked, ScriptEncoding::kUtf16Le,
                                        ScriptEncoding::kUtf16Be};
    int variants = 0;
    for (const ScriptCase& c : cases.all()) {
        SCOPED_TRACE(c.what);
        const CBLPARSE_TEXT text = TextOf(ReadFile(c.folder + "/" + c.file));
        if (text.find(wchar16('\r')) != CBLPARSE_TEXT::npos) continue;
        // Laid once with plain LF breaks; this result, converted, is what every encoding below
        // must give.
        const CBLPARSE_FORMAT_RESULT laid = FormatScript(text);
        if (!laid.ok) continue;
        test_files::TempDir dir("cblparse_format_variant");
        ASSERT_FALSE(dir.path().empty());
        for (const ScriptEncoding encoding : encodings) {
            SCOPED_TRACE(int(encoding));
            dir.write("v.ini", EncodeScript(Crlf(text), encoding));
            // Without --write the layout goes to standard output and is compared there as encoded
            // bytes, mark included.
            const ToolRun run = RunTool({"--format", "v.ini"}, dir.path());
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(run.out == EncodeScript(Crlf(laid.text), encoding));
            ++variants;
        }
    }
    // Three encodings for at least 30 cases.
    EXPECT_GE(variants, 3 * 30);
}

// The blocks of docs/formatting.md fenced "```cbl before" and "```cbl after".
std::vector<std::string> DocBlocks(const std::string& doc, const std::string& info) {
    std::vector<std::string> blocks;
    const std::string open = "```" + info + "\n";
    for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at)) {
        at += open.size();
        // The search stays at the block's first character, so the next opening fence is looked for
        // from there. An unclosed block ends the list.
        const std::size_t end = doc.find("\n```\n", at);
        if (end == std::string::npos) break;
        // The end + 1 keeps the last line's break: a block holding the line "a" gives "a\n".
        blocks.push_back(doc.substr(at, end + 1 - at));
    }
    return blocks;
}

TEST(FormatDoc, EveryBeforeLaysOutAsItsAfter) {
    const std::string doc = ReadFile(FORMATTING_DOC_PATH);
    const std::vector<std::string> before = DocBlocks(doc, "cbl before");
    const std::vector<std::string> after = DocBlocks(doc, "cbl after");
    ASSERT_FALSE(before.empty());
    // Blocks are paired by their order in the document; a fatal check, since after[i] is read for
    // each `before`.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const CBLPARSE_FORMAT_RESULT laid = FormatScript(TextOf(before[i]));
        ASSERT_TRUE(laid.ok) << laid.message;
        EXPECT_EQ(EncodeScript(laid.text, ScriptEncoding::kUtf8), after[i]);
    }
}

}  // namespace
}  // namespace tool_test
