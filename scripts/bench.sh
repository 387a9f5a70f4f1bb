#!/usr/bin/env bash
# Runs the parser benchmark suite and times whole cblparse processes.
#
# Usage: scripts/bench.sh [--quick]
#   --quick   one repetition and three hyperfine runs (a look, not a figure)
#   HM_BENCH_BUILD=DIR   build and measure in DIR (configured like the release
#                        preset) instead of build/release
#
# Builds the release preset's benchmark targets, writes the inputs (1, 16 and
# 64 MiB scripts, a UTF-16LE variant, the include trees) into
# build/release/bench-data, runs the Google Benchmark suite, then times
# `cblparse -o /dev/null FILE` and the floor process `bench_floor FILE` on the
# 16 and 64 MiB inputs with hyperfine and measures their peak resident memory
# with /usr/bin/time. Everything is measured in this one run; the summary
# (bench-results/summary.md in the build folder, also printed) gives each time with
# its ratio to the floor of the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

reps=5
runs=10
if [ "${1:-}" = "--quick" ]; then
    reps=1
    runs=3
fi

bash scripts/ensure-packages.sh build bench measure

build=${HM_BENCH_BUILD:-build/release}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target parser_bench bench_gen bench_floor cblparse >/dev/null

data=$build/bench-data
out=$build/bench-results
mkdir -p "$out"
"$build/bench/bench_gen" "$data" 1 16 64 >/dev/null
data=$(cd "$data" && pwd)

echo "== benchmark suite ($reps repetitions) ==" >&2
"$build/bench/parser_bench" --data="$data" --sizes=1,16,64 \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/suite.json" --benchmark_out_format=json >&2

# Median time (ms) of one suite case: $2 is real_time (wall) or cpu_time (the
# thread's user + system time, steadier when other work shares the machine); $3
# the results file (suite.json unless given).
suite_ms() {
    jq -r --arg n "$1" --arg t "${2:-cpu_time}" '[.benchmarks[] | select(.run_name == $n)
        | select(.aggregate_name == "median" or (.run_type == "iteration"))][0]
        | if .time_unit == "ms" then .[$t] else .[$t] / 1e6 end' "${3:-$out/suite.json}"
}
suite_counter() {
    jq -r --arg n "$1" --arg c "$2" '[.benchmarks[] | select(.run_name == $n)
        | select(.aggregate_name == "median" or (.run_type == "iteration"))][0][$c]' \
        "$out/suite.json"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mbps() { awk -v bytes="$1" -v ms="$2" 'BEGIN { printf "%.0f", bytes / 1048576 / (ms / 1000) }'; }

# The same cases with glibc told to coalesce freed blocks at once and keep its
# heap: how much of the parse is the allocator's deferred work on freed trees.
echo "== allocator sensitivity ($reps repetitions) ==" >&2
GLIBC_TUNABLES=glibc.malloc.mxfast=0:glibc.malloc.trim_threshold=4000000000 \
    "$build/bench/parser_bench" --data="$data" --sizes=16 \
    --benchmark_filter='^(floor|ParseScriptFile|CopyChain_delete)/16MB$' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/suite_tuned.json" --benchmark_out_format=json >&2

echo "== whole processes ($runs runs each) ==" >&2
declare -A proc_ms floor_proc_ms proc_cpu floor_proc_cpu rss
for mb in 16 64; do
    file="$data/script_${mb}mb.ini"
    json="$out/process_${mb}mb.json"
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$json" \
        -n floor "$build/bench/bench_floor $file" \
        -n cblparse "$build/tools/cblparse -o /dev/null $file" >&2
    # Median wall time, and mean user + system time, in ms.
    floor_proc_ms[$mb]=$(jq -r '.results[] | select(.command == "floor") | .median * 1000' "$json")
    proc_ms[$mb]=$(jq -r '.results[] | select(.command == "cblparse") | .median * 1000' "$json")
    floor_proc_cpu[$mb]=$(jq -r '.results[] | select(.command == "floor")
        | (.user + .system) * 1000' "$json")
    proc_cpu[$mb]=$(jq -r '.results[] | select(.command == "cblparse")
        | (.user + .system) * 1000' "$json")
    kb=$( { /usr/bin/time -v "$build/tools/cblparse" -o /dev/null "$file" >/dev/null; } 2>&1 |
        awk -F': ' '/Maximum resident set size/ { print $2 }')
    rss[$mb]=$((kb * 1024))
done

{
    echo "Parser benchmarks, $(date -u +%Y-%m-%d), $(uname -m),"\
         "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
         "$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg) at the end;"\
         "medians of $reps repetitions (suite) and $runs runs (processes)."
    echo
    echo "CPU time (user + system) of the suite cases and of whole processes:"
    echo
    echo "| input | floor (ms) | ParseScriptFile (ms) | MB/s | ratio to floor |" \
         "cblparse process (ms) | floor process (ms) | process ratio | peak RSS / input byte |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for mb in 16 64; do
        file="$data/script_${mb}mb.ini"
        bytes=$(stat -c %s "$file")
        f=$(suite_ms "floor/${mb}MB")
        p=$(suite_ms "ParseScriptFile/${mb}MB")
        printf '| %s MiB | %.1f | %.1f | %s | %s | %.0f | %.0f | %s | %s |\n' \
            "$mb" "$f" "$p" "$(mbps "$bytes" "$p")" "$(ratio "$p" "$f")" \
            "${proc_cpu[$mb]}" "${floor_proc_cpu[$mb]}" \
            "$(ratio "${proc_cpu[$mb]}" "${floor_proc_cpu[$mb]}")" "$(ratio "${rss[$mb]}" "$bytes")"
    done
    echo
    echo "Wall time, medians:"
    echo
    echo "| input | floor (ms) | ParseScriptFile (ms) | ratio to floor |" \
         "cblparse process (ms) | floor process (ms) | process ratio |"
    echo "|---|---|---|---|---|---|---|"
    for mb in 16 64; do
        f=$(suite_ms "floor/${mb}MB" real_time)
        p=$(suite_ms "ParseScriptFile/${mb}MB" real_time)
        printf '| %s MiB | %.1f | %.1f | %s | %.0f | %.0f | %s |\n' "$mb" "$f" "$p" \
            "$(ratio "$p" "$f")" "${proc_ms[$mb]}" "${floor_proc_ms[$mb]}" \
            "$(ratio "${proc_ms[$mb]}" "${floor_proc_ms[$mb]}")"
    done
    echo
    p16=$(suite_ms "ParseScriptFile/16MB")
    p64=$(suite_ms "ParseScriptFile/64MB")
    echo "Linearity (CPU): ParseScriptFile 64 MiB / 16 MiB = $(ratio "$p64" "$p16") (4 is linear)."
    echo
    echo "| other case (CPU) | median (ms) | MB/s | nodes | values |"
    echo "|---|---|---|---|---|"
    for name in "ParseScriptFile/16MB_utf16" "load_wide_string/16MB" "WriteBinary/16MB" \
                "CopyChain_delete/16MB"; do
        t=$(suite_ms "$name")
        bps=$(suite_counter "$name" bytes_per_second)
        printf '| %s | %.1f | %.0f | %s | %s |\n' "$name" "$t" \
            "$(awk -v b="$bps" 'BEGIN { print b / 1048576 }')" \
            "$(suite_counter "$name" nodes)" "$(suite_counter "$name" values)"
    done
    echo
    f=$(suite_ms "floor/16MB")
    c=$(suite_ms "CopyChain_delete/16MB")
    echo "Making and freeing the same blocks alone (CopyChain + delete of the parsed" \
         "16 MiB tree, its freed blocks reused from one copy to the next) takes" \
         "$(ratio "$c" "$f") times the floor."
    echo
    echo "Allocator sensitivity (CPU), glibc with mxfast=0 and no trimming:"
    echo
    echo "| case | default (ms) | tuned (ms) | tuned ratio to tuned floor |"
    echo "|---|---|---|---|"
    tf=$(suite_ms "floor/16MB" cpu_time "$out/suite_tuned.json")
    for name in "ParseScriptFile/16MB" "CopyChain_delete/16MB"; do
        d=$(suite_ms "$name")
        t=$(suite_ms "$name" cpu_time "$out/suite_tuned.json")
        printf '| %s | %.1f | %.1f | %s |\n' "$name" "$d" "$t" "$(ratio "$t" "$tf")"
    done
    echo
    echo "| include tree (CPU) | median (ms) | per include (us) |"
    echo "|---|---|---|"
    for shape in 1000x1000 250x1000 1000x250; do
        t=$(suite_ms "includes/$shape")
        n=${shape%x*}
        printf '| %s | %.1f | %.1f |\n' "$shape" "$t" "$(awk -v t="$t" -v n="$n" \
            'BEGIN { print t * 1000 / n }')"
    done
} | tee "$out/summary.md"
