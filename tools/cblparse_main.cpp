// cblparse_main.cpp - command-line front end of the script parser: parses one
// script with everything it includes (or reads one binary dump) and prints or
// writes the keyword tree; or lays scripts out (--format), or lists their
// problems (--lint).
// See HelpText() in cblparse_options.cpp for the whole behaviour.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "cblparse/cblparse.h"
#include "imports/filesystem_api.h"
#include "imports/filesystem_log_api.h"
#include "tools/block_heap.h"
#include "tools/cblparse_limits.h"
#include "tools/cblparse_options.h"
#include "tools/dump_file.h"
#include "tools/folder_check.h"
#include "tools/format_command.h"
#include "tools/json_printer.h"
#include "tools/lint_command.h"
#include "tools/output_file.h"
#include "tools/process_heap.h"
#include "tools/tree_printer.h"

namespace {

// Exit statuses.
constexpr int kExitParsed = 0;
constexpr int kExitParseError = 1;
constexpr int kExitUsage = 2;  // also: FILE cannot be read
constexpr int kExitOutput = 3;

// The flag word cblparse mounts its root with; the stand-in library records it
// without giving it a meaning.
constexpr int kRootSourceFlags = 1;

void Complain(const std::string& text) {
    std::fprintf(stderr, "cblparse: %s\n", text.c_str());
}

// Flushes and checks a stream that has been written; closes it unless it is
// standard output.
bool FinishStream(FILE* stream, const std::string& what) {
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    int saved = ok ? 0 : errno;
    if (stream != stdout && std::fclose(stream) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) Complain("cannot write " + what + ": " + std::strerror(saved));
    return ok;
}

bool WriteBinaryTo(const CBLPARSE_KEYWORD* tree, const std::string& output) {
    // The binary form has no empty list: an empty tree writes no bytes.
    if (output == "-") {
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        if (tree) tree->WriteBinary(stdout);
        return FinishStream(stdout, "standard output");
    }
    // A file is replaced whole or not at all (see output_file.h).
    OutputFile file;
    std::string why;
    if (!file.Open(output, &why)) {
        Complain(why);
        return false;
    }
    if (tree) tree->WriteBinary(file.stream());
    if (!file.Commit(&why)) {
        Complain(why);
        return false;
    }
    return true;
}

struct TreeDeleter {
    void operator()(CBLPARSE_KEYWORD* tree) const { delete tree; }
};
using TreeOwner = std::unique_ptr<CBLPARSE_KEYWORD, TreeDeleter>;

// Writes the tree to OUT when -o is given and prints it in the form asked for;
// gives the exit status.
int Emit(const CBLPARSE_KEYWORD* tree, const Options& options) {
    int status = kExitParsed;
    if (options.has_output && !WriteBinaryTo(tree, options.output)) status = kExitOutput;
    if (options.print || options.json || !options.has_output) {
        (options.json ? PrintJsonTree : PrintTree)(tree, stdout);
        if (!FinishStream(stdout, "standard output")) status = kExitOutput;
    }
    return status;
}

// --read-binary: the dump is read whole and checked before anything is
// printed or OUT is opened, so a malformed one leaves both alone.
int RunDump(const Options& options) {
    const DumpFile dump = ReadDumpFile(options.file);
    if (dump.status == DumpFile::Status::kUnreadable) {
        Complain("cannot read '" + options.file + "': " + dump.reason);
        return kExitUsage;
    }
    if (dump.status == DumpFile::Status::kTooBig) {
        Complain("'" + options.file + "' is too big for a binary dump: more than " +
                 std::to_string(kMaxDumpBytes) + " bytes");
        return kExitParseError;
    }
    const BinaryReadResult read = ReadBinary(dump.bytes.get(), dump.size);
    if (!read.ok) {
        Complain("'" + options.file + "' is not a well-formed binary dump: " + read.error +
                 " at offset " + std::to_string(read.offset));
        return kExitParseError;
    }
    const TreeOwner tree(read.list);
    return Emit(tree.get(), options);
}

// The size of the script on disk, to size the heap by; 0 when it cannot be
// told (the parse then finds out for itself whether the file is there).
std::uintmax_t ScriptBytes(const Options& options) {
    std::error_code ec;
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::path(options.root) / options.file, ec);
    return ec ? 0 : size;
}

int Run(Options& options) {
#if defined(HM_BLOCK_HEAP)
    // The tree's blocks, headerless, in the pages the script's text held
    // (block_heap.h). Nothing has been parsed yet, so it is taken; were it
    // not, the parse would run on the C heap, only slower.
    SetParseAllocator(BlockHeapAllocator());
#endif
    if (options.read_binary) return RunDump(options);
    if (options.format) {
        // One file in memory at a time, several copies of it: sized by the
        // largest.
        std::uintmax_t largest = 0;
        for (const std::string& file : options.files) {
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(file, ec);
            if (!ec) largest = std::max(largest, size);
        }
        SetUpProcessHeap(largest, kFormatHeapBytesPerScriptByte);
        return RunFormat(options);
    }
    if (!IsFolder(options.root)) {
        Complain("--root '" + options.root + "' is not a folder");
        return kExitUsage;
    }

    if (!options.lint) SetUpProcessHeap(ScriptBytes(options));

    // Log pieces go to standard error as they are written; the include trace
    // follows --debug.
    fs_log::set_stream(stderr);
    fs_log::set_channel(kChannelCLOG, options.debug);

    fs::init(options.root.c_str(), 1, "out/cache", false, true);
    fs::add_source(options.root.c_str(), kRootSourceFlags);
    if (options.lint) {
        const int status = RunLint(options);
        fs::shutdown();
        return status;
    }

    // Without variable options the parse gets no variables at all, exactly as
    // ParseScriptFile does.
    void* varlist = options.variables.empty() ? nullptr : &options.variables;
    const CBLPARSE_CALLBACKS callbacks = varlist ? VariableCallbacks() : CBLPARSE_CALLBACKS{};
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    TreeOwner tree(
        ParseScriptFileWith(options.file.c_str(), options.debug, varlist, callbacks, &outcome));

    int status = kExitParsed;
    if (outcome == CBLPARSE_OUTCOME::UNREADABLE) {
        Complain("cannot read '" + options.file + "'");
        status = kExitUsage;
    } else if (outcome == CBLPARSE_OUTCOME::PARSE_ERROR) {
        status = kExitParseError;
    } else {
        status = Emit(tree.get(), options);
    }
    tree.reset();
    fs::shutdown();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem;
    switch (ParseCommandLine(argc, argv, &options, &problem)) {
        case CommandLine::kHelp:
            std::fputs(HelpText(), stdout);
            return FinishStream(stdout, "standard output") ? kExitParsed : kExitOutput;
        case CommandLine::kUsageError:
            Complain(problem);
            std::fputs("Try 'cblparse --help' for more information.\n", stderr);
            return kExitUsage;
        case CommandLine::kRun:
            break;
    }
    return Run(options);
}
