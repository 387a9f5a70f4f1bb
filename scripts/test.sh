#!/usr/bin/env bash
# Configures, builds and runs every test under ASan + UBSan, the fuzz smoke
# and the valgrind pass (fuzz.sh, memcheck.sh), then builds the
# Windows program (32- and 64-bit) and tests it, under wine64 (test-windows.sh).
# Between the two, the release preset builds the benchmarks and runs them once
# on the smallest input (bench_smoke, and bench.sh --smoke for the processes),
# and the parser is installed from it into a temporary prefix that the example
# consumer builds against (test-install.sh). The editors' tests follow
# (test-editors.sh).
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh build test fuzz memcheck bench
# The protocol test's Node packages, exactly as its lock file pins them.
command -v npm >/dev/null || bash scripts/ensure-packages.sh npm
npm ci --prefix tests/lsp --no-audit --no-fund --silent

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
ctest --preset dev -j "$(nproc)"

# Robustness: every fuzz target briefly (about a minute) after replaying its
# corpora and regressions, then the end-to-end tests once under valgrind.
bash scripts/fuzz.sh
bash scripts/memcheck.sh

# The benchmark suite builds with the release preset and runs once on its
# smallest input: a smoke check that it still works; it times nothing. One
# build serves it and the process bench's smoke (the peers on the same 1 MiB
# content, their counts against the generator's), which then builds nothing.
# The tool's heap settings (under the sanitizers of the dev preset, malloc is
# not glibc's), its small-block heap and the parse's allocator are tested here
# too; the parser's tests run once more through that heap as optimised, and
# the cblparse tests once more on the tool as released.
cmake --preset release >/dev/null
mapfile -t bench_targets <build/release/bench/targets.txt  # the bench programs, from CMake
cmake --build --preset release --target "${bench_targets[@]}" cblparse process_heap_tests \
    block_heap_tests parse_allocator_tests parser_tests parse_tree_tests cblparse_tool_tests
ctest --preset release -R '^(bench_smoke|ProcessHeap\..*|BlockHeap.*|ParseAllocator.*|block_heap\..*|cblparse_defines_no_malloc|Cblparse.*|LanguageReference\..*)$'
bash scripts/bench.sh --smoke

# The parser installed from the release build, and the example built against it.
bash scripts/test-install.sh

bash scripts/test-editors.sh

bash scripts/test-windows.sh
