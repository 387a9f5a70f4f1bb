#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]
#   no argument   the CI smoke: every target for 12 s, after replaying its
#                 committed corpus, its seeds and its regressions once
#   SECONDS       every target (or only the TARGETs named) for that long each,
#                 one after another: scripts/fuzz.sh 3600 parse
#   HM_FUZZ_JOBS=N   fuzz each target with N processes at once (long runs)
#
# Targets: every hm_fuzz_target of fuzz/CMakeLists.txt (fuzz/<target>_fuzz.cpp),
# as CMake lists them in build/fuzz/fuzz/targets.txt. Build folder: build/fuzz.
# The corpus each run grows is kept in build/fuzz/corpus/<target>; seeds are
# made afresh from the sample scripts, the test fixtures and the language
# reference's examples into build/fuzz/seeds/<target>. Committed inputs:
# fuzz/corpus/<target>.
#
# A crash or hang stops the script with status 1 and leaves the input in
# build/fuzz/artifacts/<target>/. Make it small (fuzz_<target> -minimize_crash=1
# -runs=100000 FILE), commit it to fuzz/regressions/<target>/, and fix the
# fault: every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-12}
shift || true
targets=("$@")
jobs=${HM_FUZZ_JOBS:-1}

bash scripts/ensure-packages.sh build fuzz

build=build/fuzz
cmake --preset fuzz >/dev/null
[ ${#targets[@]} -eq 0 ] && mapfile -t targets <"$build/fuzz/targets.txt"
# Quiet when it builds; when it does not, its output says why.
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}" cblparse fuzz_doc_seeds \
    >"$build/build.log" 2>&1 || {
    status=$?
    cat "$build/build.log" >&2
    exit $status
}

# ---- seeds ----

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{parse,binary_reader}

# One fuzz input of the parse target: ENTRY as "main.ini", then every .ini
# under DIR by its path there, each after a line "@@@ NAME".
bundle() {
    local dir=$1 entry=$2 out=$3
    {
        cat "$dir/$entry"
        (cd "$dir" && find . -name '*.ini' | sort) | while read -r f; do
            printf '\n@@@ %s\n' "${f#./}"
            cat "$dir/$f"
        done
    } >"$out"
}

n=0
for dir in sample/scripts sample/HM/Data sample/Engine/Data tests/tools/fixtures/*/; do
    dir=${dir%/}
    while read -r entry; do
        n=$((n + 1))
        bundle "$dir" "$entry" "$seeds/parse/seed$n"
        # The binary form of what parses, for the binary reader.
        "$build/tools/cblparse" --root "$dir" -o "$seeds/binary_reader/seed$n" "$entry" \
            >/dev/null 2>&1 || rm -f "$seeds/binary_reader/seed$n"
    done < <(cd "$dir" && find . -name '*.ini' | sed 's|^\./||' | sort)
done

# The reference's examples, read as the doc-example tests read them.
"$build/fuzz/fuzz_doc_seeds" docs/script-language.md "$seeds/parse/doc"

# The format target lays out one file at a time: each script above alone, and
# the reference's examples.
mkdir -p "$seeds/format"
n=0
while read -r f; do
    n=$((n + 1))
    cp "$f" "$seeds/format/file$n"
done < <(find sample tests/tools/fixtures -name '*.ini' | sort)
cp "$seeds/parse/doc"* "$seeds/format/"

# The differential target reads the parse target's inputs.
cp -r "$seeds/parse" "$seeds/differential"

# ---- replay, then fuzz ----

status=0
for t in "${targets[@]}"; do
    bin=$build/fuzz/fuzz_$t
    corpus=$build/corpus/$t
    artifacts=$build/artifacts/$t
    mkdir -p "$corpus" "$artifacts" "$seeds/$t"
    dict=()
    [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
    committed=("fuzz/corpus/$t")

    regressions=()
    if [ -d "fuzz/regressions/$t" ]; then
        mapfile -t regressions < <(find "fuzz/regressions/$t" -type f | sort)
    fi
    echo "== $t: replaying ${#regressions[@]} regression(s) and the corpora"
    if [ ${#regressions[@]} -gt 0 ] &&
        ! "$bin" -timeout=10 -rss_limit_mb=4096 "${regressions[@]}" >"$artifacts/replay.log" 2>&1; then
        echo "!! $t: a regression input fails again; see $artifacts/replay.log" >&2
        tail -n 30 "$artifacts/replay.log" >&2
        status=1
        continue
    fi
    if ! "$bin" -runs=0 -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$artifacts/" \
        "$corpus" "$seeds/$t" "${committed[@]}" >"$artifacts/replay.log" 2>&1; then
        echo "!! $t: a corpus input fails; see $artifacts/replay.log" >&2
        tail -n 30 "$artifacts/replay.log" >&2
        status=1
        continue
    fi

    echo "== $t: fuzzing for ${seconds}s"
    parallel=()
    [ "$jobs" -gt 1 ] && parallel=(-fork="$jobs")
    if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
        -print_final_stats=1 "${dict[@]}" "${parallel[@]}" -artifact_prefix="$artifacts/" \
        "$corpus" "$seeds/$t" "${committed[@]}" >"$artifacts/fuzz.log" 2>&1; then
        echo "!! $t: the fuzzer found a fault; the input is in $artifacts/" >&2
        grep -E "ERROR|SUMMARY|Test unit written" "$artifacts/fuzz.log" >&2 || true
        status=1
        continue
    fi
    grep -E "stat::(number_of_executed_units|new_units_added|peak_rss_mb)" "$artifacts/fuzz.log" |
        sed "s/^/   /"
done
exit $status
