// parser_bench.cpp - the parser's benchmark suite.
//
// Usage: parser_bench [--data=DIR] [--sizes=1,16,64] [benchmark flags]
// The inputs are generated into DIR (default "bench-data") when missing. The
// exit status is 1 when a case could not run (a parse failed, a file was
// missing), so the smoke test catches it. Results go to the console; use
// --benchmark_out=FILE --benchmark_out_format=json for a machine-readable copy.
//
// Every case reports bytes per second of its input (bytes_per_second) and,
// where it builds a tree, the keyword nodes and parameter values built per
// iteration (nodes, values). The floor case runs in the same binary so that
// ratios are taken from one run on one machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/floor.h"
#include "bench/gen/data_set.h"
#include "cblparse/cblparse.h"
#include "cblparse/syntax.h"
#include "imports/filesystem_api.h"

namespace {

struct TreeCounts {
    std::size_t nodes = 0;
    std::size_t values = 0;
};

// Siblings in a loop, children by recursion, as the tree itself does it.
void CountTree(const CBLPARSE_KEYWORD* node, TreeCounts* counts) {
    for (; node; node = node->next) {
        ++counts->nodes;
        for (const CBLPARSE_PARAM* p = node->params; p; p = p->next) ++counts->values;
        if (node->child) CountTree(node->child, counts);
    }
}

std::size_t FileSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size > 0 ? std::size_t(size) : 0;
}

// Called with the size taken before the timed loop: the size query's stdio
// buffer is a malloc of its own, which would fold the freed tree into the heap
// outside the loop and hide that cost from the next iteration.
void ReportTree(benchmark::State& state, std::size_t bytes, const TreeCounts& counts) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["nodes"] = double(counts.nodes);
    state.counters["values"] = double(counts.values);
}

// A parse that must succeed before anything is timed.
CBLPARSE_KEYWORD* ParseOrSkip(benchmark::State& state, const std::string& path) {
    CBLPARSE_KEYWORD* tree = ParseScriptFile(path.c_str());
    if (!tree) state.SkipWithError(("ParseScriptFile failed on " + path).c_str());
    return tree;
}

void Floor(benchmark::State& state, std::string path) {
    bench_floor::Scan scan;
    for (auto _ : state) {
        if (!bench_floor::ReadDecodeScan(path.c_str(), &scan)) {
            state.SkipWithError(("cannot read " + path).c_str());
            break;
        }
        benchmark::DoNotOptimize(scan.digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scan.bytes));
    state.counters["units"] = double(scan.units);
}

void LoadWideString(benchmark::State& state, std::string path) {
    const std::size_t bytes = FileSize(path);
    for (auto _ : state) {
        wchar16* text = fs::load_wide_string(path.c_str());
        if (!text) {
            state.SkipWithError(("load_wide_string failed on " + path).c_str());
            break;
        }
        benchmark::DoNotOptimize(text[0]);
        delete[] text;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Load, parse, build the tree and delete it: the whole cost a caller pays.
void ParseFile(benchmark::State& state, std::string path) {
    const std::size_t bytes = FileSize(path);
    TreeCounts counts;
    {
        CBLPARSE_KEYWORD* tree = ParseOrSkip(state, path);
        if (!tree) return;
        CountTree(tree, &counts);
        delete tree;
    }
    for (auto _ : state) {
        CBLPARSE_KEYWORD* tree = ParseScriptFile(path.c_str());
        benchmark::DoNotOptimize(tree);
        delete tree;
    }
    ReportTree(state, bytes, counts);
}

// The syntax layer's whole pass over the same file: the observed parse, its
// tokens, nodes and records. Tokens and nodes are counted.
void Analyze(benchmark::State& state, std::string path) {
    const std::size_t bytes = FileSize(path);
    std::size_t tokens = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        CBLPARSE_ANALYSIS analysis = AnalyzeScript(path.c_str(), {});
        if (analysis.outcome != CBLPARSE_OUTCOME::PARSED || analysis.files.empty()) {
            state.SkipWithError(("AnalyzeScript failed on " + path).c_str());
            break;
        }
        tokens = analysis.files[0].tree.Tokens().size();
        nodes = analysis.files[0].tree.Nodes().size();
        benchmark::DoNotOptimize(analysis);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["tokens"] = double(tokens);
    state.counters["syntax_nodes"] = double(nodes);
}

#if defined(__GLIBC__)
// A stream whose writes vanish without a system call, so the case measures the
// dump and stdio's buffering, not /dev/null.
ssize_t DiscardWrite(void* cookie, const char*, size_t size) {
    *static_cast<std::size_t*>(cookie) += size;
    return ssize_t(size);
}

FILE* OpenDiscarding(std::size_t* written) {
    cookie_io_functions_t io = {};
    io.write = DiscardWrite;
    return fopencookie(written, "wb", io);
}
#else
FILE* OpenDiscarding(std::size_t*) {
    return std::fopen("/dev/null", "wb");
}
#endif

void WriteBinary(benchmark::State& state, std::string path) {
    const std::size_t bytes = FileSize(path);
    CBLPARSE_KEYWORD* tree = ParseOrSkip(state, path);
    if (!tree) return;
    TreeCounts counts;
    CountTree(tree, &counts);
    std::size_t written = 0;
    FILE* sink = OpenDiscarding(&written);
    for (auto _ : state) {
        tree->WriteBinary(sink);
        std::fflush(sink);
    }
    std::fclose(sink);
    delete tree;
    ReportTree(state, bytes, counts);
    if (written) state.counters["dump_bytes"] = double(written) / double(state.iterations());
}

// CopyChain of the whole top-level list (every node, value and text), then
// the delete of the copy through its head.
void CopyAndDelete(benchmark::State& state, std::string path) {
    const std::size_t bytes = FileSize(path);
    CBLPARSE_KEYWORD* tree = ParseOrSkip(state, path);
    if (!tree) return;
    TreeCounts counts;
    CountTree(tree, &counts);
    for (auto _ : state) {
        CBLPARSE_KEYWORD* copy = CopyKeywordList(tree);
        benchmark::DoNotOptimize(copy);
        delete copy;
    }
    delete tree;
    ReportTree(state, bytes, counts);
}

// An include hands the whole constant list to the included file and takes it
// back; lookups walk it. Time per include should not grow with the list beyond
// the lookups' own walk.
void Includes(benchmark::State& state, std::string path, bench_gen::IncludeShape shape) {
    ParseFile(state, std::move(path));
    if (state.error_occurred()) return;
    state.counters["includes"] = shape.includes;
    state.counters["constants"] = shape.constants;
    state.counters["per_include"] =
        benchmark::Counter(double(shape.includes) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Takes "--name=value" out of argv (so Google Benchmark does not see it).
bool TakeFlag(int* argc, char** argv, const char* name, std::string* value) {
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
            *value = argv[i] + n + 1;
            for (int j = i; j + 1 < *argc; ++j) argv[j] = argv[j + 1];
            --*argc;
            return true;
        }
    }
    return false;
}

bool ParseSizes(const std::string& text, std::vector<int>* sizes) {
    sizes->clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = text.find(',', at);
        const std::string item =
            text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        const long mb = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end || mb < 1 || mb > 200) return false;
        sizes->push_back(int(mb));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !sizes->empty();
}

void Register(const std::string& dir, const std::vector<int>& sizes) {
    using benchmark::RegisterBenchmark;
    for (int mb : sizes) {
        for (bool utf16 : {false, true}) {
            if (utf16 && mb > bench_gen::kLargestUtf16Mb) continue;
            const std::string path = bench_gen::ScriptPath(dir, mb, utf16);
            const std::string tag = std::to_string(mb) + "MB" + (utf16 ? "_utf16" : "");
            RegisterBenchmark(("floor/" + tag).c_str(), Floor, path)->Unit(benchmark::kMillisecond);
            RegisterBenchmark(("load_wide_string/" + tag).c_str(), LoadWideString, path)
                ->Unit(benchmark::kMillisecond);
            RegisterBenchmark(("ParseScriptFile/" + tag).c_str(), ParseFile, path)
                ->Unit(benchmark::kMillisecond);
            RegisterBenchmark(("AnalyzeScript/" + tag).c_str(), Analyze, path)
                ->Unit(benchmark::kMillisecond);
        }
        const std::string path = bench_gen::ScriptPath(dir, mb, false);
        const std::string tag = std::to_string(mb) + "MB";
        RegisterBenchmark(("WriteBinary/" + tag).c_str(), WriteBinary, path)
            ->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("CopyChain_delete/" + tag).c_str(), CopyAndDelete, path)
            ->Unit(benchmark::kMillisecond);
    }
    for (const bench_gen::IncludeShape& shape : bench_gen::IncludeShapes()) {
        const std::string name =
            "includes/" + std::to_string(shape.includes) + "x" + std::to_string(shape.constants);
        RegisterBenchmark(name.c_str(), Includes, bench_gen::IncludeMainPath(dir, shape), shape)
            ->Unit(benchmark::kMillisecond);
    }
}

// The console report, counting the cases that stopped with an error, so that
// a smoke run fails when a case cannot run (Google Benchmark itself exits 0).
class CountingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: logs and CI output stay plain text.
    CountingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) ++failures;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "bench-data";
    std::string sizes_text = "1,16,64";
    TakeFlag(&argc, argv, "--data", &dir);
    TakeFlag(&argc, argv, "--sizes", &sizes_text);
    std::vector<int> sizes;
    if (!ParseSizes(sizes_text, &sizes)) {
        std::fprintf(stderr, "parser_bench: --sizes wants MiB sizes 1..200, comma-separated\n");
        return 2;
    }
    std::string why;
    if (!bench_gen::EnsureDataSet(dir, sizes, &why)) {
        std::fprintf(stderr, "parser_bench: %s\n", why.c_str());
        return 1;
    }
    // Absolute names: the parser then finds the files on disk, and includes
    // resolve against the including file's own folder.
    char* real = realpath(dir.c_str(), nullptr);
    if (real) {
        dir = real;
        std::free(real);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    Register(dir, sizes);
    CountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.failures) {
        std::fprintf(stderr, "parser_bench: %d case(s) failed\n", reporter.failures);
        return 1;
    }
    return 0;
}
