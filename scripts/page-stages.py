#!/usr/bin/env python3
"""Counts the fresh 4 KiB pages each stage of a cblparse run makes the kernel
hand out: every minor fault is recorded with its call chain (perf) and
charged to the stage it happened under.

Usage: scripts/page-stages.py CBLPARSE FILE
  CBLPARSE  the cblparse binary to measure
  FILE      the script it parses (with -o /dev/null)
  HM_NO_HUGE_PAGES=PROGRAM  the bench's bench_no_huge_pages (default: the
            release build's, build/release/bench/bench_no_huge_pages)

Transparent huge pages are turned off for the measured process (through
bench_no_huge_pages), so that a fault is one 4 KiB page whatever the heap
asks for; the page counts then say how much memory each stage touches.
Prints a markdown table; perf's sampled total is checked against the
kernel's unsampled count in the last row. Needs perf (linux-perf) and
/usr/bin/time.
"""
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Each stage by the function it runs under; a stage's share is the inclusive
# one (--children) of the first report line naming its function.
READ = "fs_src::read_disk_file"
LOAD = "fs::load_wide_string"  # reading the file's bytes, then decoding them
STORE = "CBLParse::StoreText"
PARSE = "CBLParse::ParseTopLevel"
WRITE = "CBLPARSE_KEYWORD::WriteBinary"


def number(text: str) -> float:
    """The leading number of text, 0 when there is none."""
    found = re.match(r"\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?", text)
    return float(found.group(0)) if found else 0.0


def share(report: str, name: str) -> float:
    """Inclusive share (percent) of the first symbol line that names name."""
    for line in report.split("\n"):
        if not line.startswith("#") and name in line:
            fields = line.split()
            return number(fields[0].replace("%", "")) if fields else 0.0
    return 0.0


def event_count(report: str) -> float:
    """perf's total of the sampled event, scaled back ("# Event count")."""
    for line in report.split("\n"):
        if line.startswith("# Event count"):
            return number(line.split()[-1])
    return 0.0


def printed(value: float) -> float:
    """The value as a six-digit figure, the precision the shares have."""
    return float("%.6g" % value)


def pages(percent: float, total: float) -> str:
    return "%.0f" % (percent * total / 100)


class Failed(Exception):
    """A step failed; its exit status is the script's."""

    def __init__(self, what: str, returncode: int, output: str = ""):
        super().__init__(f"page-stages: {what} exited with {returncode}"
                         + (":\n" + output.rstrip("\n") if output.strip() else ""))
        self.status = returncode if returncode >= 0 else 128 - returncode


def run(what: str, command, **kwargs) -> subprocess.CompletedProcess:
    done = subprocess.run(command, **kwargs)
    if done.returncode:
        raise Failed(what, done.returncode, done.stderr if kwargs.get("text") and done.stderr
                     else "")
    return done


def main(argv) -> int:
    try:
        return stages(argv)
    except Failed as failed:
        print(failed, file=sys.stderr)
        return failed.status


def stages(argv) -> int:
    if len(argv) != 3:
        print(f"usage: {argv[0]} CBLPARSE FILE", file=sys.stderr)
        return 2
    cblparse, file = argv[1], argv[2]
    no_huge_pages = os.environ.get("HM_NO_HUGE_PAGES") or os.path.join(
        os.path.dirname(argv[0]) or ".", "../build/release/bench/bench_no_huge_pages")
    if not (os.path.isfile(no_huge_pages) and os.access(no_huge_pages, os.X_OK)):
        print(f"page-stages: no {no_huge_pages} (cmake --build build/release --target "
              "bench_no_huge_pages)", file=sys.stderr)
        return 2

    # The kernel's own count for the whole process, unsampled.
    timed = run(f"{cblparse} (counted)", [no_huge_pages, "/usr/bin/time", "-f", "%R", cblparse,
                                          "-o", os.devnull, file],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
    counted = (timed.stderr.rstrip("\n").split("\n") or [""])[-1]

    with tempfile.TemporaryDirectory(prefix="page-stages.") as work:
        data = str(Path(work, "perf.data"))
        # One sample every 8 faults keeps the recording small; the counts
        # are scaled back by perf ("Event count").
        run("perf record", [no_huge_pages, "perf", "record", "-q", "-e", "minor-faults", "-c",
                            "8", "--call-graph", "dwarf,16384", "-o", data, cblparse, "-o",
                            os.devnull, file],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
        report = run("perf report", ["perf", "report", "-i", data, "--children", "--sort", "sym",
                                     "--stdio", "-g", "none", "--percentage", "absolute"],
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                     errors="replace").stdout

    total = event_count(report)
    read, load, store, parse, write = (share(report, name)
                                       for name in (READ, LOAD, STORE, PARSE, WRITE))
    decode = printed(load - read)
    rest = printed(100 - load - store - parse - write)

    print("| stage | fresh 4 KiB pages |")
    print("|---|---|")
    for stage, percent in (("the file's bytes (read)", read),
                           ("the UTF-16 text (decode)", decode),
                           ("the parser's copy of it", store),
                           ("the tree (parse)", parse),
                           ("the binary form (write)", write),
                           ("the rest (start-up, libraries, exit)", rest),
                           ("whole process (perf's samples)", 100)):
        print(f"| {stage} | {pages(percent, total)} |")
    print(f"| whole process (the kernel's count) | {counted} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
