#!/usr/bin/env bash
# Runs the end-to-end launcher tests and the cblparse tests once under
# valgrind's memcheck, beside the sanitizers: a second, independent look for
# invalid reads and writes, uses of uninitialised memory and leaks.
#
# Usage: scripts/memcheck.sh
#
# Builds a plain debug build (no sanitizers, which valgrind cannot run with)
# in build/memcheck. Every process is checked: the test programs and every
# launcher and cblparse process they start (--trace-children). Fails when a
# test fails, when any process has a memcheck error, or when one leaks a block
# that nothing points to any more ("definitely lost"). Each process's report
# is kept in build/memcheck/valgrind/<pid>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh build test memcheck

# The memcheck build preset builds the three test programs and what they run.
build=build/memcheck
cmake --preset memcheck >/dev/null
cmake --build --preset memcheck >/dev/null

logs=$build/valgrind
rm -rf "$logs"
mkdir -p "$logs"
# A memcheck error makes the process exit with this code, which the tests see
# as a wrong exit status of the launcher or cblparse; the logs say why.
# HM_MEMCHECK_ARGS adds options (e.g. --track-origins=yes when hunting).
# shellcheck disable=SC2206
# Python, which the tool tests use to read the JSON form, is not ours to check
# (nor the shell scripts a version manager may put in front of it).
valgrind=(valgrind --tool=memcheck --trace-children=yes --trace-children-skip='*python*,*pyenv*'
    --error-exitcode=99 --leak-check=full
    --errors-for-leak-kinds=definite --show-leak-kinds=definite --num-callers=30
    --suppressions="$(pwd)/scripts/memcheck.supp" --log-file="$(pwd)/$logs/%p.log"
    ${HM_MEMCHECK_ARGS:-})

# Valgrind runs a child with its own path as argv[0], so the case that puts
# "/repltest" into the program name cannot be run under it.
e2e_filter=-BootSequence.ReplTestRunsOnceAfterTheSourcesWhereverItStands
# The tool's exhaustive sweeps (every known script in every form, every cut of
# a dump) start thousands of processes: under valgrind that is half an hour for
# paths the other cases here already take once. The sanitized suite runs them.
tool_filter=-CblparseJson.EveryScriptMatchesItsTextAndBinaryForms:CblparseReadBinary.DumpsPrintAndWriteAsTheirScripts:CblparseHostileDump.EveryTruncationExitsOne

# The launcher's tests take the longest: they run beside the other two.
run() {
    local name=$1
    shift
    if "${valgrind[@]}" "$@" --gtest_brief=1 >"$logs/$name.out" 2>&1; then
        echo "== memcheck: $name passed"
    else
        echo "!! memcheck: $name failed" >&2
        grep -E "Failure|FAILED" "$logs/$name.out" | head -n 20 >&2
        return 1
    fi
}
status=0
run launcher_e2e_tests "$build/tests/launcher/launcher_e2e_tests" --gtest_filter="$e2e_filter" &
e2e=$!
run cblparse_tool_tests "$build/tests/tools/cblparse_tool_tests" --gtest_filter="$tool_filter" || status=1
run parser_tests "$build/tests/parser/parser_tests" || status=1
wait $e2e || status=1

# Every process, the children included, must end with no error. (A process
# killed on purpose, as one test does to a launcher, leaves no summary.)
bad=$(grep -l -E "ERROR SUMMARY: [1-9]" "$logs"/*.log || true)
processes=$(ls "$logs"/*.log | wc -l)
if [ -n "$bad" ]; then
    echo "!! memcheck found errors in:" >&2
    for f in $bad; do
        echo "-- $f" >&2
        grep -E "^==[0-9]+== (Command|Invalid|Conditional|Use of|Syscall|Mismatched|.*definitely lost|ERROR SUMMARY)" "$f" | head -n 20 >&2
    done
    status=1
fi
echo "memcheck: $processes processes checked"
exit $status
