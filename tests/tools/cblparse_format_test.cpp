// cblparse --format: printing, --write, --check and --indent on files in a
// temporary folder, the encodings kept, the scripts refused, the command
// lines refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/tools/tool_runner.h"

namespace tool_test {
namespace {

// Runs the cblparse tool as a separate command on small scripts and compares exit status, standard
// output, standard error and the files' bytes with exact expected values. Nearly every test starts
// from one untidy script and its expected layout, re-encoded where the encoding matters. Tests
// that touch files make their own temporary folder, write the input there and run the tool from
// inside it, so messages show short relative names. The expected statuses are 0 for success, 1 for
// a refused script or a failed check, 2 for a bad command line or unreadable file, and 3 for a
// failed write.
const std::string kScript = "!a(i)  !b()\nb(){a(1) // one\n\n\n a( 2 )}\n";
// Each declaration gets its own line, the padding inside `( 2 )` goes, and the two blank lines
// after the comment shrink to one. The comment stays on the line of its call.
const std::string kLaid = "!a(i)\n!b()\nb() {\n    a(1) // one\n\n    a(2)\n}\n";
const std::string kLaidBy2 = "!a(i)\n!b()\nb() {\n  a(1) // one\n\n  a(2)\n}\n";

// The whole standard error of a refused command line. Comparing against all of it also proves that
// nothing else was printed there.
std::string Usage(const std::string& complaint) {
    return "cblparse: " + complaint + "\nTry 'cblparse --help' for more information.\n";
}

// The bytes of `utf8` (ASCII, LF) with CR LF, then in UTF-16 of one byte order.
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Input must use bare LF: text already holding CR LF would come out with CR CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
std::string Utf16(const std::string& ascii, bool big_endian) {
    // The byte-order mark comes first, as FE FF or FF FE.
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // Each ASCII character becomes two bytes with the zero on the high side: '!' is 00 21 in
        // big-endian and 21 00 in little-endian. This works only below 0x80; a UTF-8 sequence
        // would be widened byte by byte into wrong characters.
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

TEST(CblparseFormat, PrintsTheLayout) {
    test_files::TempDir dir("cblparse_format");
    ASSERT_FALSE(dir.path().empty());
    dir.write("a.ini", kScript);
    const ToolRun run = RunTool({"--format", "a.ini"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kLaid);
    EXPECT_EQ(run.err, "");
    // Without --write the layout goes to standard output only, so the input must keep its bytes.
    EXPECT_EQ(ReadFile(dir.path() + "/a.ini"), kScript);

    const ToolRun by2 = RunTool({"--format", "--indent", "2", "a.ini"}, dir.path());
    EXPECT_EQ(by2.status, 0);
    EXPECT_EQ(by2.out, kLaidBy2);
}

TEST(CblparseFormat, KeepsTheEncodingMarkAndLineBreaks) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string laid;
    };
    // The NUL case passes explicit lengths because a string built from a plain literal would stop
    // at the NUL. `a(1,` with NUL, space, `2)` is 8 bytes; the layout adds a space after the comma
    // and a final line break, which makes 10.
    const Case cases[] = {
        {"UTF-8 with its mark and CR LF", "\xEF\xBB\xBF" + Crlf(kScript),
         "\xEF\xBB\xBF" + Crlf(kLaid)},
        {"UTF-16 little-endian", Utf16(kScript, false), Utf16(kLaid, false)},
        {"UTF-16 big-endian with CR LF", Utf16(Crlf(kScript), true), Utf16(Crlf(kLaid), true)},
        {"text outside ASCII", "!s(s)\ns( \"h\xC3\xA9 \xF0\x9F\x98\x80\" )  // \xC3\xA9t\xC3\xA9\n",
         "!s(s)\ns(\"h\xC3\xA9 \xF0\x9F\x98\x80\") // \xC3\xA9t\xC3\xA9\n"},
        {"a NUL as it is", std::string("a(1,\0 2)", 8), std::string("a(1, \0 2)\n", 10)},
    };
    test_files::TempDir dir("cblparse_format");
    ASSERT_FALSE(dir.path().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is reused, so each round starts by overwriting what --write left there in
        // the round before.
        dir.write("s.ini", c.bytes);
        const ToolRun printed = RunTool({"--format", "s.ini"}, dir.path());
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, c.laid);
        EXPECT_EQ(printed.err, "");
        // Runs after the printing run on the same file. Both must give identical bytes, mark and
        // line breaks included, so --write is held to the same expectation as standard output.
        const ToolRun written = RunTool({"--format", "--write", "s.ini"}, dir.path());
        EXPECT_EQ(written.status, 0);
        EXPECT_EQ(written.out + written.err, "");
        EXPECT_EQ(ReadFile(dir.path() + "/s.ini"), c.laid);
    }
}

// A check fails as soon as one file differs from its layout, and it reports by name only, without
// touching the files.
TEST(CblparseFormat, CheckNamesWhatWouldChange) {
    test_files::TempDir dir("cblparse_format");
    ASSERT_FALSE(dir.path().empty());
    dir.write("laid.ini", kLaid);
    dir.write("sub/raw.ini", kScript);
    dir.write("raw2.ini", Crlf(kScript));

    const ToolRun clean = RunTool({"--format", "--check", "laid.ini"}, dir.path());
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out + clean.err, "");

    const ToolRun dirty =
        RunTool({"--format", "--check", "sub/raw.ini", "laid.ini", "raw2.ini"}, dir.path());
    EXPECT_EQ(dirty.status, 1);
    // Names appear as typed and in command-line order; laid.ini, given between the two, is left
    // out because it would not change.
    EXPECT_EQ(dirty.out, "sub/raw.ini\nraw2.ini\n");
    EXPECT_EQ(dirty.err, "");
    EXPECT_EQ(ReadFile(dir.path() + "/sub/raw.ini"), kScript);

    // With --indent the laid file is laid otherwise.
    const ToolRun by2 = RunTool({"--format", "--check", "--indent", "2", "laid.ini"}, dir.path());
    EXPECT_EQ(by2.status, 1);
    EXPECT_EQ(by2.out, "laid.ini\n");
}

TEST(CblparseFormat, WriteReplacesChangedFilesOnly) {
    test_files::TempDir dir("cblparse_format");
    ASSERT_FALSE(dir.path().empty());
    const std::string raw = dir.write("raw.ini", kScript);
    const std::string laid = dir.write("laid.ini", kLaid);
    // A mode that a newly created file would not usually get (0644 under a umask of 022), so a
    // replacement that forgot to carry the mode over would show below.
    ASSERT_EQ(chmod(raw.c_str(), 0640), 0);
    // An old time: a file rewritten would get the present one.
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(laid, old_time);

    const ToolRun run = RunTool({"--format", "--write", "raw.ini", "laid.ini"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadFile(raw), kLaid);
    EXPECT_EQ(ReadFile(laid), kLaid);
    EXPECT_EQ(std::filesystem::last_write_time(laid), old_time);
    struct stat info;
    ASSERT_EQ(stat(raw.c_str(), &info), 0);
    // st_mode also carries the file type, so the mask leaves just the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing is left beside the files.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted before comparing. The
    // listing must be taken before the link part below adds `real` and `link.ini` to the folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"laid.ini", "raw.ini"}));

    // A link stays a link; the file it leads to gets the layout.
    const std::string target = dir.write("real/t.ini", kScript);
    // A relative link target is resolved from the folder that holds the link, so this leads to
    // `real/t.ini` inside the temporary folder.
    std::filesystem::create_symlink("real/t.ini", dir.path() + "/link.ini");
    const ToolRun linked = RunTool({"--format", "--write", "link.ini"}, dir.path());
    EXPECT_EQ(linked.status, 0);
    // is_symlink looks at the entry itself without following it. Renaming a new file over the
    // link's own path would turn it into a regular file and fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/link.ini"));
    EXPECT_EQ(ReadFile(target), kLaid);
}

TEST(CblparseFormat, RefusesWhatCannotBeReadAndWritesNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string err;
    };
    // Positions are line:column, both from 1. In the emoji case the emoji fills columns 4 and 5,
    // so the stray ']' is at 9. The half-cut UTF-16 holds the mark, `a`, `(` and one lone byte, 7
    // bytes in all, which puts the error at column 3. Some literals are split after a hex escape
    // because a following `a` would be read as another hex digit.
    const Case cases[] = {
        {"an unclosed string", "!s(s)\ns(\"open)\n", "bad.ini:2:3: error: unclosed string\n"},
        {"an unclosed block comment", "a() /* x", "bad.ini:1:5: error: unclosed block comment\n"},
        {"an unclosed '{'", "a() {\n  b(1)", "bad.ini:1:5: error: unclosed '{'\n"},
        {"an unmatched ')'", "a(1))", "bad.ini:1:5: error: unmatched ')'\n"},
        {"a mismatched bracket", "\n v([1, 2)",
         "bad.ini:2:9: error: ')' does not match the '[' at 2:4\n"},
        {"columns in UTF-16 units", "s(\"\xF0\x9F\x98\x80\") ]",
         "bad.ini:1:9: error: unmatched ']'\n"},
        {"a mark and CR LF count for nothing",
         "\xEF\xBB\xBF"
         "a()\r\n)",
         "bad.ini:2:1: error: unmatched ')'\n"},
        {"invalid UTF-8", "a()\nb(\"\xC3\")", "bad.ini:2:4: error: not valid UTF-8: byte 0xC3\n"},
        {"UTF-8 that is overlong", "a(\xC0\xAF)",
         "bad.ini:1:3: error: not valid UTF-8: byte 0xC0\n"},
        {"UTF-16 cut in half",
         std::string("\xFF\xFE"
                     "a\0(\0)",
                     7),
         "bad.ini:1:3: error: not valid UTF-16: an odd number of bytes\n"},
    };
    test_files::TempDir dir("cblparse_format");
    ASSERT_FALSE(dir.path().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.ini", c.bytes);
        // Written afresh each round, since the --write run below leaves it laid out and the next
        // round needs something to change.
        dir.write("good.ini", kScript);
        const ToolRun printed = RunTool({"--format", "bad.ini"}, dir.path());
        EXPECT_EQ(printed.status, 1);
        EXPECT_EQ(printed.out, "");
        EXPECT_EQ(printed.err, c.err);
        // The other files are done all the same; the refused one is untouched.
        const ToolRun written = RunTool({"--format", "--write", "bad.ini", "good.ini"}, dir.path());
        EXPECT_EQ(written.status, 1);
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(written.err, c.err);
        EXPECT_EQ(ReadFile(dir.path() + "/bad.ini"), c.bytes);
        EXPECT_EQ(ReadFile(dir.path() + "/good.ini"), kLaid);
        // Status 1 is also what a file needing changes gives; here the empty output and the
        // message on standard error tell the two apart.
        const ToolRun checked = RunTool({"--format", "--check", "bad.ini"}, dir.path());
        EXPECT_EQ(checked.status, 1);
        EXPECT_EQ(checked.out, "");
        EXPECT_EQ(checked.err, c.err);
    }
}

TEST(CblparseFormat, FilesThatCannotBeReadOrWritten) {
    test_files::TempDir dir("cblparse_format");
    ASSERT_FALSE(dir.path().empty());
    dir.write("raw.ini", kScript);
    // The unreadable file comes first, so raw.ini getting its layout shows that the run goes on
    // after the failure, while the status still reports it.
    const ToolRun missing = RunTool({"--format", "--write", "none.ini", "raw.ini"}, dir.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "cblparse: cannot read 'none.ini': No such file or directory\n");
    EXPECT_EQ(ReadFile(dir.path() + "/raw.ini"), kLaid);

    const ToolRun folder = RunTool({"--format", "."}, dir.path());
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "cblparse: cannot read '.': Is a directory\n");

    if (geteuid() != 0) {  // the superuser may write anything
        const std::string locked = dir.write("locked.ini", kScript);
        // Only the file is read-only; its folder stays writable. Replacing it through a rename
        // would therefore be possible, and the test requires that the file's own permission is
        // respected instead.
        ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
        const ToolRun run = RunTool({"--format", "--write", "locked.ini"}, dir.path());
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "cblparse: cannot write 'locked.ini': Permission denied\n");
        EXPECT_EQ(ReadFile(locked), kScript);
    }
}

TEST(CblparseFormat, CommandLinesRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string complaint;
    };
    // 17 and -1 lie just outside the two ends of the accepted range. The -1 must be taken as the
    // argument of --indent, not as another option. In the last case --indent ends the line, so
    // there is nothing left for it to take.
    const Case cases[] = {
        {{"--format"}, "no FILE given"},
        {{"--format", "a.ini", "b.ini"},
         "--format prints one FILE; --write and --check take several"},
        {{"--format", "--write", "--check", "a.ini"}, "--write and --check exclude each other"},
        {{"--format", "--root", ".", "a.ini"}, "--root does not apply to --format"},
        {{"--format", "-o", "out.bin", "a.ini"}, "-o does not apply to --format"},
        {{"--json", "--format", "a.ini"}, "--json does not apply to --format"},
        {{"--format", "--read-binary", "a.ini"}, "--read-binary does not apply to --format"},
        {{"--format", "--int", "x=1", "a.ini"}, "--int does not apply to --format"},
        {{"--write", "a.ini"}, "--write only goes with --format"},
        {{"--check", "a.ini", "b.ini"}, "--check only goes with --format"},
        {{"--indent", "2", "a.ini"}, "--indent only goes with --format"},
        {{"--format", "--indent", "17", "a.ini"},
         "--indent expects a number from 0 to 16, not '17'"},
        {{"--format", "--indent", "-1", "a.ini"},
         "--indent expects a number from 0 to 16, not '-1'"},
        {{"--format", "a.ini", "--indent"}, "--indent needs an argument"},
    };
    for (const Case& c : cases) {
        // No a.ini is created for these runs, so the complaint has to come from the arguments
        // alone, ahead of any message about a file.
        const ToolRun run = RunTool(c.args, ".");
        EXPECT_EQ(run.status, 2) << c.complaint;
        EXPECT_EQ(run.out, "") << c.complaint;
        EXPECT_EQ(run.err, Usage(c.complaint));
    }
    const ToolRun help = RunTool({"--help"}, ".");
    // Looks for the option names only, so the wording of the help can change freely.
    for (const char* word : {"--format", "--write", "--check", "--indent N"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace tool_test
