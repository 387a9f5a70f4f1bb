#!/usr/bin/env bash
# Times whole processes (cblparse, the floor, RapidJSON and libconfig on the
# same content) under equal page conditions, runs the benchmark suite, and
# writes the summary (scripts/bench_summary.py; docs/performance.md says what
# each row is).
#
# Usage: scripts/bench.sh [--quick | --smoke]
#   --quick   three process rounds and one suite repetition (a look, not a figure)
#   --smoke   times nothing: fresh inputs, bench_peer_check, every program once on
#             1 MiB; exits 1 when one fails or a peer's counts are not the generator's
#   HM_BENCH_BUILD=DIR          build and measure in DIR instead of build/release
#   HM_BENCH_BASELINE=CBLPARSE  also time this cblparse (rows cblparse_base*)
#
# The jobs and their page conditions come from scripts/bench_summary.py --jobs.
# After a warm-up round that checks every program, each round runs every job
# once, so a swing in the load hits all alike; /usr/bin/time gives wall, CPU,
# minor faults and peak RSS into bench-results/processes.tsv.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

mode=full reps=5 runs=10
case "${1:-}" in
    "") ;; --quick) reps=1 runs=3 ;; --smoke) mode=smoke runs=0 ;;
    *) echo "usage: scripts/bench.sh [--quick | --smoke]" >&2 && exit 2 ;;
esac
bash scripts/ensure-packages.sh build bench measure

build=${HM_BENCH_BUILD:-build/release}
baseline=${HM_BENCH_BASELINE:-}
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
    echo "bench: HM_BENCH_BASELINE '$baseline' is not an executable" >&2
    exit 2
fi
cmake --preset release -B "$build" >/dev/null
mapfile -t targets <"$build/bench/targets.txt"  # the bench programs, as CMake lists them
cmake --build "$build" --target "${targets[@]}" cblparse >/dev/null

data=$build/bench-data out=$build/bench-results
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/hm-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ "$mode" = smoke ] && data=$work/data  # the smoke checks what this generator writes
sizes=(1 16 64)
[ "$mode" = smoke ] && sizes=(1)
"$build/bench/bench_gen" "$data" "${sizes[@]}" >/dev/null
data=$(cd "$data" && pwd)

# A round's jobs, one a line: page group, INPUT, PROGRAM, a peer's counts, command.
mapfile -t jobs < <(python3 scripts/bench_summary.py --jobs "$mode" --build "$build" \
    --data "$data" ${baseline:+--baseline "$baseline"})

# Runs one job; with a file, appends its figures. Stops the bench when the
# program fails or a peer does not count what the generator wrote.
run_job() {
    local job record=${2:-} start end status=0 said
    IFS=$'\t' read -r -a job <<<"$1"
    local input=${job[1]} program=${job[2]} expected=${job[3]}
    start=$EPOCHREALTIME
    /usr/bin/time -o "$work/time" -f '%e %U %S %R %M' "${job[@]:4}" >"$work/stdout" \
        2>"$work/stderr" || status=$?
    end=$EPOCHREALTIME
    if [ "$status" -ne 0 ]; then
        echo "!! bench: $program on $input exited $status:" >&2
        head -c 2000 "$work/stderr" >&2
        exit 1
    fi
    said=$(head -n 1 "$work/stdout")
    [ "$expected" = - ] || [ "$said" = "$expected" ] || {
        echo "!! bench: $program on $input printed '$said'; the generator wrote $expected" >&2
        exit 1; }
    [ -z "$record" ] && return 0
    tail -n 1 "$work/time" | awk -v i="$input" -v p="$program" -v s="$start" -v e="$end" \
        '{ printf "%s %s %.0f %.0f %s %s %.1f\n", i, p, $1 * 1000, ($2 + $3) * 1000,
           $4, $5, (e - s) * 1000 }' >>"$record"
}

if [ "$mode" = smoke ]; then
    check=$("$build/bench/bench_peer_check" "$data/script_1mb.ini" "$data/script_1mb.json" \
        "$data/script_1mb.cfg") || { echo "!! bench smoke: the peers disagree" >&2; exit 1; }
    echo "bench_peer_check: $check"
fi
echo "== whole processes (one warm-up round, then $runs rounds) ==" >&2
for job in "${jobs[@]}"; do run_job "$job"; done
echo "# INPUT PROGRAM WALL_MS CPU_MS MINOR_FAULTS MAX_RSS_KB SHELL_WALL_MS" >"$out/processes.tsv"
# A run on huge pages costs more right after one on 4 KiB pages (the kernel
# must gather free 2 MiB pages again), so each round runs the huge-page jobs
# together and then the 4 KiB ones (glibc's default included), each group in
# an order shuffled afresh every round (seeded by the round: repeatable).
round_order() { printf '%s\n' "${jobs[@]}" | shuf --random-source=<(yes "$1") | sort -s -k1,1; }
for ((round = 1; round <= runs; round++)); do
    echo "round $round of $runs" >&2
    mapfile -t order < <(round_order "$round")
    for job in "${order[@]}"; do run_job "$job" "$out/processes.tsv"; done
done
if [ "$mode" = smoke ]; then
    echo "bench smoke: every program ran on 1 MiB and exited 0; the peers counted what the" \
         "generator wrote"
    exit 0
fi

echo "== benchmark suite ($reps repetitions) ==" >&2
suite=("$build/bench/parser_bench" --data="$data" --benchmark_repetitions="$reps"
    --benchmark_report_aggregates_only=true --benchmark_out_format=json)
"${suite[@]}" --sizes=1,16,64 --benchmark_out="$out/suite.json" >&2
# The same with glibc told to coalesce freed blocks at once and keep its heap:
# how much of the parse is the allocator's deferred work on freed trees.
GLIBC_TUNABLES=glibc.malloc.mxfast=0:glibc.malloc.trim_threshold=4000000000 "${suite[@]}" \
    --sizes=16 --benchmark_filter='^(floor|ParseScriptFile|CopyChain_delete)/16MB$' \
    --benchmark_out="$out/suite_tuned.json" >&2

{
    python3 scripts/bench_summary.py --results "$out" --data "$data" --runs "$runs" \
        --reps "$reps" ${baseline:+--baseline "$baseline"}  # ends with the page stages' heading
    export HM_NO_HUGE_PAGES=$build/bench/bench_no_huge_pages
    python3 scripts/page-stages.py "$build/tools/cblparse" "$data/script_16mb.ini"
    if [ -n "$baseline" ]; then
        echo
        echo "The same for the baseline ($baseline):"
        echo
        python3 scripts/page-stages.py "$baseline" "$data/script_16mb.ini"
    fi
} | tee "$out/summary.md"
bash scripts/bench-lsp.sh  # the language server: edit-to-diagnostics latency and memory
