#!/usr/bin/env bash
# Runs the parser benchmark suite and times whole processes: cblparse, the
# floor and two other parsers on the same content.
#
# Usage: scripts/bench.sh [--quick | --smoke]
#   --quick   one suite repetition and three process rounds (a look, not a figure)
#   --smoke   no timing: builds, writes the 1 MiB inputs only, proves that the
#             three syntaxes hold the same content (bench_peer_check), runs each
#             program once, checks that every one exits 0 and that both peers
#             count exactly the generator's keywords and values; prints a short
#             table and exits 1 on any mismatch. scripts/test.sh runs it.
#   HM_BENCH_BUILD=DIR   build and measure in DIR (configured like the release
#                        preset) instead of build/release
#   HM_BENCH_BASELINE=CBLPARSE   also time this other cblparse binary (an
#                        earlier build, say) in the same rounds, as the row
#                        cblparse_base, for a before-and-after within one run
#
# Builds the release preset's benchmark targets, writes the inputs (1, 16 and
# 64 MiB scripts, a UTF-16LE variant, the same content as JSON and as a
# libconfig file, the include trees) into build/release/bench-data, runs the
# Google Benchmark suite, then times four programs as whole processes on the
# 16 and 64 MiB inputs:
#   floor      bench_floor script.ini            read, decode, one scan
#   rapidjson  bench_rapidjson script.json       RapidJSON's DOM, walked, freed
#   libconfig  bench_libconfig script.cfg        config_read_file, walk, destroy
#   cblparse   cblparse -o /dev/null script.ini  parse, binary dump, free
# and two rows that show what huge pages are worth, to either side:
#   cblparse_4k    cblparse with transparent huge pages off for it
#                  (bench_no_huge_pages), so its heap takes 4 KiB pages
#   rapidjson_thp  RapidJSON with glibc's malloc told to ask for huge pages
#                  (GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
# After one warm-up round, every round runs each program on each size once in
# turn, so a swing in the machine's load hits all of them alike. Each run goes
# through /usr/bin/time -f: wall time, user and system CPU, minor page faults
# and peak RSS (times in hundredths of a second, as it gives them). Everything
# is measured in this one run; the summary (bench-results/summary.md in the
# build folder, also printed) gives medians and ratios within the run, and
# bench-results/processes.tsv every run.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C  # a '.' in the clock's fractions and in awk's numbers

mode=full
reps=5
runs=10
case "${1:-}" in
    "") ;;
    --quick)
        reps=1
        runs=3
        ;;
    --smoke) mode=smoke ;;
    *)
        echo "usage: scripts/bench.sh [--quick | --smoke]" >&2
        exit 2
        ;;
esac

bash scripts/ensure-packages.sh build bench measure

build=${HM_BENCH_BUILD:-build/release}
programs=(floor rapidjson libconfig cblparse cblparse_4k rapidjson_thp)
baseline=${HM_BENCH_BASELINE:-}
if [ -n "$baseline" ]; then
    if [ ! -x "$baseline" ]; then
        echo "bench: HM_BENCH_BASELINE '$baseline' is not an executable" >&2
        exit 2
    fi
    programs+=(cblparse_base)
fi
targets=(bench_gen bench_floor bench_rapidjson bench_libconfig cblparse bench_no_huge_pages)
if [ "$mode" = smoke ]; then
    targets+=(bench_peer_check)
    sizes=(1)
else
    targets+=(parser_bench)
    sizes=(1 16 64)
fi
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null

data=$build/bench-data
out=$build/bench-results
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/hm-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The smoke writes its inputs afresh, so that it checks what this generator
# writes, not a data set an earlier one left.
if [ "$mode" = smoke ]; then
    data=$work/data
fi
"$build/bench/bench_gen" "$data" "${sizes[@]}" >/dev/null
data=$(cd "$data" && pwd)

# The input a program reads, and its command line, in `cmd`.
input_of() {
    case $1 in
        rapidjson | rapidjson_thp) echo "$data/script_${2}mb.json" ;;
        libconfig) echo "$data/script_${2}mb.cfg" ;;
        *) echo "$data/script_${2}mb.ini" ;;
    esac
}
command_of() {
    local file
    file=$(input_of "$1" "$2")
    case $1 in
        floor) cmd=("$build/bench/bench_floor" "$file") ;;
        rapidjson) cmd=("$build/bench/bench_rapidjson" "$file") ;;
        libconfig) cmd=("$build/bench/bench_libconfig" "$file") ;;
        cblparse) cmd=("$build/tools/cblparse" -o /dev/null "$file") ;;
        cblparse_base) cmd=("$baseline" -o /dev/null "$file") ;;
        cblparse_4k)
            cmd=("$build/bench/bench_no_huge_pages" "$build/tools/cblparse" -o /dev/null "$file")
            ;;
        rapidjson_thp)
            cmd=(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$build/bench/bench_rapidjson" "$file")
            ;;
    esac
}
# Whether PROGRAM is a peer, which prints the counts it read.
is_peer() { case $1 in rapidjson | rapidjson_thp | libconfig) return 0 ;; esac; return 1; }
# What both peers must print for the MB input: the generator's counts.
expected_counts() {
    local keywords values
    read -r keywords values <"$data/script_${1}mb.counts"
    echo "$keywords keywords, $values values"
}

# One run of PROGRAM on the MB input. Sets `status` (its exit status) and
# `said` (its first output line); appends a line of `columns` to FILE when one
# is given. The shell's clock around the call (the last column) also counts
# starting /usr/bin/time itself.
columns="# MB PROGRAM WALL_MS CPU_MS MINOR_FAULTS MAX_RSS_KB SHELL_WALL_MS"
run_once() {
    local name=$1 mb=$2 record=${3:-} start end
    command_of "$name" "$mb"
    status=0
    start=$EPOCHREALTIME
    /usr/bin/time -o "$work/time" -f '%e %U %S %R %M' "${cmd[@]}" >"$work/stdout" \
        2>"$work/stderr" || status=$?
    end=$EPOCHREALTIME
    said=$(head -n 1 "$work/stdout")
    if [ -n "$record" ]; then
        # A failed command puts a line of its own ahead of the figures.
        tail -n 1 "$work/time" | awk -v mb="$mb" -v n="$name" -v s="$start" -v e="$end" \
            '{ printf "%s %s %.0f %.0f %s %s %.1f\n", mb, n, $1 * 1000, ($2 + $3) * 1000,
               $4, $5, (e - s) * 1000 }' >>"$record"
    fi
}

# The median of one column (3 wall, 4 CPU, 5 faults, 6 RSS) over the runs of
# PROGRAM on the MB input.
median() {
    awk -v mb="$1" -v n="$2" -v c="$3" '$1 == mb && $2 == n { print $c }' "$out/processes.tsv" |
        sort -g | awk '{ v[NR] = $1 } END {
            if (NR == 0) { print "nan"; exit }
            print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mbps() { awk -v bytes="$1" -v ms="$2" 'BEGIN { printf "%.0f", bytes / 1048576 / (ms / 1000) }'; }

if [ "$mode" = smoke ]; then
    failed=0
    expected=$(expected_counts 1)
    rows=()
    # The content itself first: the same nodes, values and types in all three.
    status=0
    check=$("$build/bench/bench_peer_check" "$data/script_1mb.ini" "$data/script_1mb.json" \
        "$data/script_1mb.cfg" 2>"$work/stderr") || status=$?
    verdict=ok
    if [ "$status" -ne 0 ] || [ "$check" != "$expected, the same in all three" ]; then
        verdict="FAILED: $(head -c 300 "$work/stderr" | tr "\n|" "  ")"
        failed=1
    fi
    rows+=("| bench_peer_check | $status | - | $check | $verdict |")
    echo "$columns" >"$out/smoke.tsv"
    for name in "${programs[@]}"; do
        run_once "$name" 1 "$out/smoke.tsv"
        verdict=ok
        if [ "$status" -ne 0 ]; then
            verdict="FAILED: exit $status: $(head -c 300 "$work/stderr" | tr "\n|" "  ")"
            failed=1
        elif is_peer "$name" && [ "$said" != "$expected" ]; then
            verdict="FAILED: the generator wrote $expected"
            failed=1
        fi
        wall=$(tail -n 1 "$out/smoke.tsv" | awk '{ print $3 }')
        rows+=("| $name | $status | $wall | ${said:--} | $verdict |")
    done
    echo "Benchmark smoke on 1 MiB (fresh inputs; the processes once each):"
    echo
    echo "| program | exit | wall (ms) | printed | check |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    if [ "$failed" -ne 0 ]; then
        echo "!! bench smoke: a program failed or the peers disagree with the generator" >&2
        exit 1
    fi
    exit 0
fi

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
# The same cases with glibc told to coalesce freed blocks at once and keep its
# heap: how much of the parse is the allocator's deferred work on freed trees.
echo "== allocator sensitivity ($reps repetitions) ==" >&2
GLIBC_TUNABLES=glibc.malloc.mxfast=0:glibc.malloc.trim_threshold=4000000000 \
    "$build/bench/parser_bench" --data="$data" --sizes=16 \
    --benchmark_filter='^(floor|ParseScriptFile|CopyChain_delete)/16MB$' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/suite_tuned.json" --benchmark_out_format=json >&2

echo "== whole processes (one warm-up round, then $runs rounds) ==" >&2
# The warm-up round also checks every program: exit 0, and the peers count
# exactly what the generator wrote.
for mb in 16 64; do
    expected=$(expected_counts "$mb")
    for name in "${programs[@]}"; do
        run_once "$name" "$mb"
        if [ "$status" -ne 0 ]; then
            echo "!! bench: $name on $mb MiB exited $status:" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
        if is_peer "$name" && [ "$said" != "$expected" ]; then
            echo "!! bench: $name on $mb MiB printed '$said'; the generator wrote $expected" >&2
            exit 1
        fi
    done
done
echo "$columns" >"$out/processes.tsv"
for ((round = 1; round <= runs; round++)); do
    echo "round $round of $runs" >&2
    for mb in 16 64; do
        for name in "${programs[@]}"; do
            run_once "$name" "$mb" "$out/processes.tsv"
            if [ "$status" -ne 0 ]; then
                echo "!! bench: $name on $mb MiB exited $status:" >&2
                cat "$work/stderr" >&2
                exit 1
            fi
        done
    done
done
# What the suite's tables take from the processes: medians of wall and CPU
# time (ms) and of peak RSS (bytes).
declare -A proc_ms floor_proc_ms proc_cpu floor_proc_cpu rss
for mb in 16 64; do
    proc_ms[$mb]=$(median "$mb" cblparse 3)
    floor_proc_ms[$mb]=$(median "$mb" floor 3)
    proc_cpu[$mb]=$(median "$mb" cblparse 4)
    floor_proc_cpu[$mb]=$(median "$mb" floor 4)
    rss[$mb]=$(awk -v kb="$(median "$mb" cblparse 6)" 'BEGIN { printf "%.0f", kb * 1024 }')
done

{
    echo "Parser benchmarks, $(date -u +%Y-%m-%d), $(uname -m),"\
         "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
         "$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg) at the end;"\
         "medians of $reps repetitions (suite) and $runs interleaved rounds (processes)."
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
    echo
    echo "Whole processes on the same content, interleaved: medians of $runs rounds after" \
         "one warm-up (MB/s and peak RSS per byte of the .ini; the peers read the same" \
         "content as JSON and libconfig)."
    for mb in 16 64; do
        ini_bytes=$(stat -c %s "$data/script_${mb}mb.ini")
        json_wall=$(median "$mb" rapidjson 3)
        echo
        echo "$mb MiB (.ini $ini_bytes bytes, .json $(stat -c %s "$data/script_${mb}mb.json")," \
             ".cfg $(stat -c %s "$data/script_${mb}mb.cfg")):"
        echo
        echo "| program | wall (ms) | CPU (ms) | MB/s | minor faults | peak RSS / ini byte |" \
             "wall ratio to RapidJSON |"
        echo "|---|---|---|---|---|---|---|"
        for name in "${programs[@]}"; do
            w=$(median "$mb" "$name" 3)
            printf '| %s | %.0f | %.0f | %s | %.0f | %s | %s |\n' "$name" "$w" \
                "$(median "$mb" "$name" 4)" "$(mbps "$ini_bytes" "$w")" \
                "$(median "$mb" "$name" 5)" \
                "$(awk -v kb="$(median "$mb" "$name" 6)" -v b="$ini_bytes" \
                    'BEGIN { printf "%.2f", kb * 1024 / b }')" "$(ratio "$w" "$json_wall")"
        done
    done
    echo
    echo "Linearity (wall): cblparse 64 MiB / 16 MiB = $(ratio "${proc_ms[64]}" "${proc_ms[16]}")" \
         "(4 is linear)."
    echo
    echo "Fresh 4 KiB pages per stage of cblparse on 16 MiB, huge pages off" \
         "(scripts/page-stages.sh):"
    echo
    export HM_NO_HUGE_PAGES=$build/bench/bench_no_huge_pages
    bash scripts/page-stages.sh "$build/tools/cblparse" "$data/script_16mb.ini"
    if [ -n "$baseline" ]; then
        echo
        echo "The same for the baseline ($baseline):"
        echo
        bash scripts/page-stages.sh "$baseline" "$data/script_16mb.ini"
    fi
} | tee "$out/summary.md"
bash scripts/bench-lsp.sh  # the language server: edit-to-diagnostics latency and memory
