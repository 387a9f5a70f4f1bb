#!/usr/bin/env bash
# Benchmarks the language server (not a test: it times nothing it checks).
# Builds cblparse-lsp with the release preset and runs bench/lsp_bench.py: on
# a 1 MiB script with 50 includes, the time from a didChange to its
# publishDiagnostics over 50 edits (p50, p95), the outline's time, and the server's peak memory
# after 10 and after 1000 edits.
#
# Usage: scripts/bench-lsp.sh [--smoke]
#   --smoke   5 timed edits and 20 in the memory run: proves the bench works
#   HM_BENCH_BUILD=DIR   build in DIR (configured like the release preset)
set -euo pipefail
cd "$(dirname "$0")/.."

timed=50
long=1000
if [ "${1:-}" = "--smoke" ]; then
    timed=5
    long=20
fi

bash scripts/ensure-packages.sh build bench >/dev/null
build=${HM_BENCH_BUILD:-build/release}
if [ -z "${HM_BENCH_BUILD:-}" ]; then
    cmake --preset release >/dev/null
fi
cmake --build "$build" --target cblparse-lsp >/dev/null

work=$build/bench-data/lsp
rm -rf "$work"
mkdir -p "$work"
python3 bench/lsp_bench.py "$build/lsp/cblparse-lsp" "$work" "$timed" "$long"
