// End-to-end tests of `cblparse --read-binary`: a dump that -o wrote prints and
// writes as the script did; a malformed one is refused whole, and so is one
// past the size bound, which is never read further than that.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cblparse/cblparse.h"
#include "tests/common/temp_dir.h"
#include "tests/tools/script_cases.h"
#include "tests/tools/tool_runner.h"
#include "tools/cblparse_limits.h"

namespace tool_test {
namespace {

// What the binary form does not hold: a float's member code. (A string
// without text reads back as an empty one; scripts make no such string.)
std::string WithoutMembers(const std::string& printed) {
    return std::regex_replace(printed, std::regex(R"(( /\* %\w+)\.\w( \*/))"), "$1$2");
}
std::string WithoutMembersJson(const std::string& json) {
    return std::regex_replace(json, std::regex(R"(, "member": "\w")"), "");
}

TEST(CblparseReadBinary, DumpsPrintAndWriteAsTheirScripts) {
    const ScriptCases scripts;
    test_files::TempDir out("cblparse_dump");
    ASSERT_FALSE(out.path().empty());
    const std::string dump = out.path() + "/a.bin";
    const std::string again = out.path() + "/b.bin";
    for (const ScriptCase& c : scripts.all()) {
        SCOPED_TRACE(c.what);
        const ToolRun text = RunTool(ArgsWith(c, {"--print", "-o", dump}), c.folder);
        if (text.status != 0) continue;  // a script that does not parse writes no dump
        const ToolRun json = RunTool(ArgsWith(c, {"--json"}), c.folder);

        struct Form {
            std::vector<std::string> args;
            std::string expected;
        } forms[] = {
            {{"--read-binary", dump}, WithoutMembers(text.out)},
            {{"--read-binary", "--print", dump}, WithoutMembers(text.out)},
            {{"--read-binary", "--json", dump}, WithoutMembersJson(json.out)},
            {{"--read-binary", dump, "-o", again}, ""},
        };
        for (const Form& form : forms) {
            SCOPED_TRACE(form.args[1]);
            const ToolRun back = RunTool(form.args, out.path());
            EXPECT_EQ(back.status, 0);
            EXPECT_EQ(back.err, "");
            EXPECT_EQ(back.out, form.expected);
        }
        EXPECT_EQ(ReadFile(again), ReadFile(dump));
    }
}

// ---- hostile dumps ----

// Little-endian words and raw bytes.
struct Bytes {
    std::string data;
    Bytes& Word(std::int32_t w) {
        for (int i = 0; i < 4; ++i) data += char((std::uint32_t(w) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& Text(const std::string& t) {
        Word(std::int32_t(t.size()));
        data += t;
        return *this;
    }
};

constexpr std::int32_t kKeyword = 16;
constexpr std::int32_t kChildren = 32;
constexpr std::int32_t kEnd = -1;
constexpr std::int32_t kString = 2;
// The reader's nesting bound (kMaxBinaryDepth): child lists nested this deep
// are read, one more is refused.
constexpr int kDeepest = 1024;

// A keyword "k" with `levels` child lists nested inside each other.
std::string Nested(int levels) {
    Bytes b;
    for (int i = 0; i < levels; ++i) b.Word(kKeyword).Text("k").Word(kChildren);
    b.Word(kKeyword).Text("k");
    for (int i = 0; i <= levels; ++i) b.Word(kEnd);
    return b.data;
}

std::string Refusal(const std::string& file, const std::string& error, std::size_t offset) {
    return "cblparse: '" + file + "' is not a well-formed binary dump: " + error + " at offset " +
           std::to_string(offset) + "\n";
}

class CblparseHostileDump : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }

    // Runs the output forms on `bytes` (every form, or only the printed one)
    // and expects the refusal, with nothing printed and the -o target untouched.
    void ExpectRefused(const std::string& bytes, const std::string& error, std::size_t offset,
                       bool every_form = true) {
        temp_.write("bad.bin", bytes);
        const std::string kept = temp_.write("kept.bin", "old");
        std::vector<std::vector<std::string>> forms = {{"--read-binary", "bad.bin"}};
        if (every_form) {
            forms.push_back({"--read-binary", "--json", "bad.bin"});
            forms.push_back({"--read-binary", "bad.bin", "-o", kept});
        }
        for (const std::vector<std::string>& args : forms) {
            const ToolRun run = RunTool(args, temp_.path());
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, Refusal("bad.bin", error, offset));
            EXPECT_EQ(ReadFile(kept), "old");
        }
    }

    test_files::TempDir temp_{"cblparse_hostile"};
};

TEST_F(CblparseHostileDump, MalformedDumpsExitOne) {
    const std::string name39(39, 'n');
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
        std::size_t offset;
    } cases[] = {
        {"a cut word", "\x10\0\0", "truncated: a 32-bit word is cut off", 0},
        {"a list that begins with no tag", Bytes().Word(7).data,
         "a list must begin with a keyword or the end tag", 4},
        {"an unknown tag after a name", Bytes().Word(kKeyword).Text("k").Word(7).data,
         "unknown tag", 13},
        {"an unknown tag after a value",
         Bytes().Word(kKeyword).Text("k").Word(0).Word(5).Word(0).Word(99).data, "unknown tag", 25},
        {"a name of 40 bytes", Bytes().Word(kKeyword).Text(name39 + "n").Word(kEnd).data,
         "text longer than its field", 8},
        {"a negative length", Bytes().Word(kKeyword).Word(-2).data, "negative text length", 8},
        {"a text past the end", Bytes().Word(kKeyword).Word(5).data + "ab",
         "truncated: text runs past the end", 8},
        {"a NUL in a name", Bytes().Word(kKeyword).Text(std::string("a\0", 2)).Word(kEnd).data,
         "NUL byte inside a text", 8},
        {"a string value past the end",
         Bytes().Word(kKeyword).Text("k").Word(kString).Word(0x7FFFFFFF).data,
         "truncated: text runs past the end", 17},
        {"an empty child list", Bytes().Word(kKeyword).Text("k").Word(kChildren).Word(kEnd).data,
         "a child list must begin with a keyword", 17},
        {"bytes after the end", Bytes().Word(kEnd).Word(0).data, "bytes after the end of the list",
         4},
        // Each level of nesting takes 13 bytes (tag, length, "k", children tag);
        // the refusal comes at the first word of the list one too deep.
        {"nesting one level too deep", Nested(kDeepest + 1), "children nested too deeply",
         std::size_t(kDeepest + 1) * 13 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.bytes, c.error, c.offset);
    }
}

// Every cut of a good dump is refused with what the reader says about it.
TEST_F(CblparseHostileDump, EveryTruncationExitsOne) {
    const ToolRun written = RunTool({"-o", temp_.path() + "/good.bin", "tree.ini"},
                                    std::string(FIXTURES_DIR) + "/binary");
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string good = ReadFile(temp_.path() + "/good.bin");
    ASSERT_GT(good.size(), 8u);
    for (std::size_t size = 1; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        const BinaryReadResult read =
            ReadBinary(reinterpret_cast<const unsigned char*>(good.data()), size);
        ASSERT_FALSE(read.ok);
        delete read.list;
        // The forms share one path after the read (MalformedDumpsExitOne).
        ExpectRefused(good.substr(0, size), read.error, read.offset, /*every_form=*/false);
    }
}

// ---- the size bound ----

// A process that writes `bytes` to the FIFO `path` (zeros, or `text` when
// given) and ends; a reader that stops early ends it by closing.
pid_t FeedFifo(const std::string& path, std::size_t bytes, const std::string& text = "") {
    const pid_t child = fork();
    if (child != 0) return child;
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    if (!text.empty()) _exit(write(fd, text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
    static char zeros[1 << 20];
    while (bytes > 0) {
        const std::size_t n = bytes < sizeof zeros ? bytes : sizeof zeros;
        const ssize_t put = write(fd, zeros, n);
        if (put <= 0) _exit(0);
        bytes -= std::size_t(put);
    }
    _exit(0);
}

std::string TooBig(const std::string& file) {
    return "cblparse: '" + file + "' is too big for a binary dump: more than " +
           std::to_string(kMaxDumpBytes) + " bytes\n";
}

TEST_F(CblparseHostileDump, SparseFilePastTheBoundIsRefusedFromItsSize) {
    // One byte past the bound, taking no room: refused before a byte is read.
    const std::string path = temp_.write("big.bin", "");
    ASSERT_EQ(truncate(path.c_str(), off_t(kMaxDumpBytes) + 1), 0);
    const std::string kept = temp_.write("kept.bin", "old");
    const ToolRun run = RunTool({"--read-binary", "--json", "big.bin", "-o", kept}, temp_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, TooBig("big.bin"));
    EXPECT_EQ(ReadFile(kept), "old");
}

// The streams read kMaxDumpBytes + 1 bytes (1 GiB) before they are refused:
// tests of their own, so that their cost shows by name.
TEST_F(CblparseHostileDump, LargeEndlessDeviceIsReadToTheBoundOnly) {
    const ToolRun run = RunTool({"--read-binary", "--json", "/dev/zero"}, temp_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, TooBig("/dev/zero"));
}

TEST_F(CblparseHostileDump, LargeFifoPastTheBoundIsRefused) {
    const std::string path = temp_.path() + "/pipe.bin";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const pid_t writer = FeedFifo(path, kMaxDumpBytes + (1 << 20));
    ASSERT_GT(writer, 0);
    const ToolRun run = RunTool({"--read-binary", "pipe.bin"}, temp_.path());
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, TooBig("pipe.bin"));
}

TEST_F(CblparseHostileDump, DumpThroughAFifoReadsWhole) {
    const std::string path = temp_.path() + "/pipe.bin";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const pid_t writer = FeedFifo(path, 0, Nested(2));
    ASSERT_GT(writer, 0);
    const ToolRun run = RunTool({"--read-binary", "pipe.bin"}, temp_.path());
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "k()\n  k()\n    k()\n");
}

// The deepest nesting the reader takes prints in both forms without trouble.
TEST_F(CblparseHostileDump, DeepestNestingPrints) {
    temp_.write("deep.bin", Nested(kDeepest));
    std::string text, json = "[";
    for (int depth = 0; depth <= kDeepest; ++depth) {
        const std::string indent(std::size_t(depth) * 2, ' ');
        text += indent + "k()\n";
        json += "\n  " + indent + R"({"name": "k", "params": [], "children": [)";
    }
    json += "]}";
    for (int depth = kDeepest; depth > 0; --depth)
        json += "\n" + std::string(depth * 2, ' ') + "]}";
    json += "\n]\n";
    ToolRun run = RunTool({"--read-binary", "deep.bin"}, temp_.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, text);
    run = RunTool({"--read-binary", "--json", "deep.bin"}, temp_.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, json);
}

TEST_F(CblparseHostileDump, EmptyDumpIsTheEmptyTree) {
    temp_.write("empty.bin", "");
    temp_.write("end.bin", Bytes().Word(kEnd).data);
    for (const char* dump : {"empty.bin", "end.bin"}) {
        SCOPED_TRACE(dump);
        EXPECT_EQ(RunTool({"--read-binary", dump}, temp_.path()).out, "");
        EXPECT_EQ(RunTool({"--read-binary", "--json", dump}, temp_.path()).out, "[]\n");
    }
}

TEST(CblparseReadBinary, CommandLine) {
    const std::string fixtures = FIXTURES_DIR;
    struct Usage {
        std::vector<std::string> args;
        std::string complaint;
    } usages[] = {
        {{"--read-binary"}, "no FILE given"},
        {{"--read-binary", "--int", "n=1", "a.bin"}, "--int does not apply to --read-binary"},
        {{"--float", "x=1", "--read-binary", "a.bin"}, "--float does not apply to --read-binary"},
        {{"--read-binary", "--vec3", "v=1,2,3", "a.bin"}, "--vec3 does not apply to --read-binary"},
        {{"--read-binary", "--vec4", "v=1,2,3,4", "a.bin"},
         "--vec4 does not apply to --read-binary"},
        {{"--read-binary", "--string", "s=x", "a.bin"}, "--string does not apply to --read-binary"},
        {{"--read-binary", "--root", ".", "a.bin"}, "--root does not apply to --read-binary"},
        {{"--debug", "--read-binary", "a.bin"}, "--debug does not apply to --read-binary"},
        {{"--read-binary", "--print", "--json", "a.bin"}, "--print and --json exclude each other"},
    };
    for (const Usage& u : usages) {
        SCOPED_TRACE(u.complaint);
        const ToolRun run = RunTool(u.args, fixtures);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "cblparse: " + u.complaint + "\nTry 'cblparse --help' for more information.\n");
    }

    const ToolRun missing = RunTool({"--read-binary", "no_such.bin"}, fixtures);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "cblparse: cannot read 'no_such.bin': No such file or directory\n");

    const ToolRun folder = RunTool({"--read-binary", "binary"}, fixtures);
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "cblparse: cannot read 'binary': Is a directory\n");

    if (std::filesystem::exists("/dev/full")) {
        test_files::TempDir temp("cblparse_full");
        temp.write("one.bin", Nested(0));
        const ToolRun full = RunTool({"--read-binary", "one.bin", "-o", "/dev/full"}, temp.path());
        EXPECT_EQ(full.status, 3);
        EXPECT_EQ(full.err, "cblparse: cannot write '/dev/full': No space left on device\n");
    }
}

}  // namespace
}  // namespace tool_test
