#!/usr/bin/env bash
# Counts the fresh 4 KiB pages each stage of a cblparse run makes the kernel
# hand out: every minor fault is recorded with its call chain (perf) and
# charged to the stage it happened under.
#
# Usage: scripts/page-stages.sh CBLPARSE FILE
#   CBLPARSE  the cblparse binary to measure
#   FILE      the script it parses (with -o /dev/null)
#   HM_NO_HUGE_PAGES=PROGRAM  the bench's bench_no_huge_pages (default: the
#             release build's, build/release/bench/bench_no_huge_pages)
#
# Transparent huge pages are turned off for the measured process (through
# bench_no_huge_pages), so that a fault is one 4 KiB page whatever the heap
# asks for; the page counts then say how much memory each stage touches.
# Prints a markdown table; perf's sampled total is checked against the
# kernel's unsampled count in the last row. Needs perf (linux-perf) and
# /usr/bin/time.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 CBLPARSE FILE" >&2
    exit 2
fi
cblparse=$1
file=$2
data=$(mktemp /tmp/page-stages.XXXXXX)
trap 'rm -f "$data" "$data.old"' EXIT

no_huge_pages=${HM_NO_HUGE_PAGES:-$(dirname "$0")/../build/release/bench/bench_no_huge_pages}
if [ ! -x "$no_huge_pages" ]; then
    echo "page-stages: no $no_huge_pages (cmake --build build/release --target bench_no_huge_pages)" >&2
    exit 2
fi

# The kernel's own count for the whole process, unsampled.
counted=$( { "$no_huge_pages" /usr/bin/time -f '%R' "$cblparse" -o /dev/null "$file" \
    >/dev/null; } 2>&1 | tail -n 1)

# One sample every 8 faults keeps the recording small; the counts are scaled
# back by perf ("Event count").
"$no_huge_pages" perf record -q -e minor-faults -c 8 --call-graph dwarf,16384 -o "$data" \
    "$cblparse" -o /dev/null "$file" >/dev/null 2>&1

report=$(perf report -i "$data" --children --sort sym --stdio -g none --percentage absolute \
    2>/dev/null)
total=$(awk '/^# Event count/ { print $NF }' <<<"$report")
# Inclusive share (percent) of the first symbol line that names $1.
share() {
    awk -v name="$1" '$0 !~ /^#/ && index($0, name) { gsub("%", "", $1); print $1; found = 1; exit }
        END { if (!found) print 0 }' <<<"$report"
}
pages() { awk -v p="$1" -v t="$total" 'BEGIN { printf "%.0f", p * t / 100 }'; }

read_bytes=$(share "fs_src::read_disk_file")
load=$(share "fs::load_wide_string")
store=$(share "CBLParse::StoreText")
parse=$(share "CBLParse::ParseTopLevel")
write=$(share "CBLPARSE_KEYWORD::WriteBinary")
decode=$(awk -v a="$load" -v b="$read_bytes" 'BEGIN { print a - b }')
rest=$(awk -v a="$load" -v b="$store" -v c="$parse" -v d="$write" 'BEGIN { print 100 - a - b - c - d }')

echo "| stage | fresh 4 KiB pages |"
echo "|---|---|"
echo "| the file's bytes (read) | $(pages "$read_bytes") |"
echo "| the UTF-16 text (decode) | $(pages "$decode") |"
echo "| the parser's copy of it | $(pages "$store") |"
echo "| the tree (parse) | $(pages "$parse") |"
echo "| the binary form (write) | $(pages "$write") |"
echo "| the rest (start-up, libraries, exit) | $(pages "$rest") |"
echo "| whole process (perf's samples) | $(pages 100) |"
echo "| whole process (the kernel's count) | $counted |"
