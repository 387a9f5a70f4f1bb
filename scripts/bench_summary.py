#!/usr/bin/env python3
"""The summary of scripts/bench.sh: medians and ratios from one run.

Usage: bench_summary.py --results DIR --data DIR --runs N --reps N [--baseline PATH]
       bench_summary.py --jobs full|smoke --build DIR --data DIR [--baseline PATH]

Reads DIR/processes.tsv (one line per timed process: INPUT PROGRAM WALL_MS
CPU_MS MINOR_FAULTS MAX_RSS_KB SHELL_WALL_MS), DIR/suite.json and
DIR/suite_tuned.json (Google Benchmark) and the input sizes in the data
folder; prints markdown. Every ratio is taken within the one run. It leads
with the ratios under equal page conditions: every program with transparent
huge pages off (rows *_4k), and every program on huge pages (rows *_thp;
cblparse asks for them itself). The other rows only show what each side's
allocator setting is worth.

With --jobs it prints instead the jobs of one round that the summary reads
back, in the order of its warm-up round: one a line, tab-separated: the page
group (1-huge or 2-4k, the order of the groups in a round), INPUT, PROGRAM,
what a peer must print first (its counts from the generator, or -) and the
command line.
"""
import argparse
import json
import os
import statistics
import sys
from collections import defaultdict

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# Columns of processes.tsv after INPUT and PROGRAM.
WALL, CPU, FAULTS, RSS = 0, 1, 2, 3
# Row names: what each program is and under which page condition it ran.
LABELS = {
    "floor": "floor, glibc default",
    "floor_4k": "floor, 4 KiB pages",
    "floor_thp": "floor, glibc huge pages",
    "rapidjson": "RapidJSON DOM, glibc default",
    "rapidjson_4k": "RapidJSON DOM, 4 KiB pages",
    "rapidjson_thp": "RapidJSON DOM, glibc huge pages",
    "libconfig_4k": "libconfig, 4 KiB pages",
    "libconfig_thp": "libconfig, glibc huge pages",
    "cblparse": "**cblparse** (its heap on huge pages)",
    "cblparse_4k": "**cblparse, 4 KiB pages**",
    "cblparse_base": "baseline cblparse (huge pages)",
    "cblparse_base_4k": "baseline cblparse, 4 KiB pages",
    "cblparse_json": "cblparse --json (huge pages)",
    "cblparse_json_4k": "cblparse --json, 4 KiB pages",
    "cblparse_format": "cblparse --format (huge pages)",
    "cblparse_lint": "cblparse --lint",
    "rapidjson_write_4k": "RapidJSON parse + write, 4 KiB pages",
    "rapidjson_write_thp": "RapidJSON parse + write, glibc huge pages",
}


def load_processes(path):
    runs = defaultdict(list)
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cols = line.split()
            runs[(cols[0], cols[1])].append([float(v) for v in cols[2:6]])
    return runs


class Processes:
    def __init__(self, path):
        self.runs = load_processes(path)

    def has(self, inp, prog):
        return (str(inp), prog) in self.runs

    def median(self, inp, prog, col=WALL):
        values = [r[col] for r in self.runs.get((str(inp), prog), [])]
        return statistics.median(values) if values else float("nan")

    def round_ratio(self, inp, prog, peer, col=CPU):
        """The median of prog ÷ peer taken round by round (the n-th run of each
        is round n's): the two shared that round's load."""
        a = self.runs.get((str(inp), prog), [])
        b = self.runs.get((str(inp), peer), [])
        ratios = [x[col] / y[col] for x, y in zip(a, b) if y[col]]
        return statistics.median(ratios) if ratios else float("nan")


class Suite:
    def __init__(self, path):
        self.cases = {}
        if not os.path.exists(path):
            return
        with open(path) as f:
            for b in json.load(f).get("benchmarks", []):
                if b.get("aggregate_name") == "median" or b.get("run_type") == "iteration":
                    self.cases.setdefault(b["run_name"], b)

    def ms(self, name, kind="cpu_time"):
        b = self.cases.get(name)
        return b[kind] * UNIT_MS[b.get("time_unit", "ns")] if b else float("nan")

    def counter(self, name, key):
        b = self.cases.get(name)
        return b.get(key, float("nan")) if b else float("nan")


def ratio(a, b):
    return f"{a / b:.2f}" if b else "nan"


def pair(values, fmt="{:.0f}", sep=" / "):
    return sep.join(fmt.format(v) for v in values)


def table(head, rows):
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    out += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(out)


def equal_conditions(p, sizes, baseline):
    cbl = ["cblparse"] + (["cblparse_base"] if baseline else [])
    head = [" / ".join(f"{s} MiB" for s in sizes), "cblparse"]
    head += ["baseline cblparse"] if baseline else []
    head += ["RapidJSON DOM", "floor", "libconfig", "cblparse ÷ RapidJSON"]
    head += ["baseline ÷ RapidJSON"] if baseline else []
    rows = []
    for cond, col, suffix, peer in (("4 KiB pages, wall ms", WALL, "_4k", "_4k"),
                                    ("huge pages, wall ms", WALL, "", "_thp"),
                                    ("4 KiB pages, CPU ms", CPU, "_4k", "_4k"),
                                    ("huge pages, CPU ms", CPU, "", "_thp")):
        progs = [c + suffix for c in cbl] + [n + peer for n in ("rapidjson", "floor", "libconfig")]
        row = [cond] + [pair(p.median(s, q, col) for s in sizes) for q in progs]
        for c in cbl:
            ratios = pair((p.median(s, c + suffix, col) / p.median(s, "rapidjson" + peer, col)
                           for s in sizes), "{:.2f}")
            row.append(f"**{ratios}**" if col == WALL else ratios)
        rows.append(row)
    # The machine's load swings between rounds (and one round's programs run
    # within seconds of each other), so each round's own ratio is a second view.
    for cond, suffix, peer in (("4 KiB pages, CPU, each round's ratio", "_4k", "_4k"),
                               ("huge pages, CPU, each round's ratio", "", "_thp")):
        row = [cond] + [""] * (len(cbl) + 3)
        row += [pair((p.round_ratio(s, c + suffix, "rapidjson" + peer) for s in sizes), "{:.2f}")
                for c in cbl]
        rows.append(row)
    progs = [c + "_4k" for c in cbl] + ["rapidjson_4k", "floor_4k", "libconfig_4k"]
    row = ["4 KiB faults, thousands"]
    row += [pair((p.median(s, q, FAULTS) / 1000 for s in sizes), "{:.1f}") for q in progs]
    for c in cbl:
        row.append(pair((p.median(s, c + "_4k", FAULTS) / p.median(s, "floor_4k", FAULTS)
                         for s in sizes), "{:.2f}×") + " the floor's")
    rows.append(row)
    return table(head, rows)


def peak_rss(p, sizes, data, baseline):
    progs = ["cblparse", "cblparse_4k", "rapidjson_thp", "rapidjson_4k", "floor_4k"]
    progs += ["cblparse_base", "cblparse_base_4k"] if baseline else []
    rows = []
    for q in progs:
        vals = [p.median(s, q, RSS) * 1024 / os.path.getsize(f"{data}/script_{s}mb.ini")
                for s in sizes]
        rows.append([LABELS[q], pair(vals, "{:.2f}")])
    return table(["peak RSS ÷ .ini bytes", " / ".join(f"{s} MiB" for s in sizes)], rows)


def allocator_worth(p, sizes):
    rows = []
    for name, huge, small in (("cblparse (its own heap advice)", "cblparse", "cblparse_4k"),
                              ("RapidJSON (glibc hugetlb=1)", "rapidjson_thp", "rapidjson_4k"),
                              ("floor (glibc hugetlb=1)", "floor_thp", "floor_4k"),
                              ("libconfig (glibc hugetlb=1)", "libconfig_thp", "libconfig_4k"),
                              ("RapidJSON, glibc default", "rapidjson", "rapidjson_4k")):
        rows.append([name, pair((p.median(s, huge) / p.median(s, small) for s in sizes),
                                "{:.2f}")])
    rows.append(["cblparse on huge pages ÷ RapidJSON, glibc default (unequal)",
                 pair((p.median(s, "cblparse") / p.median(s, "rapidjson") for s in sizes),
                      "{:.2f}")])
    rows.append(["cblparse on 4 KiB pages ÷ RapidJSON on huge pages (unequal)",
                 pair((p.median(s, "cblparse_4k") / p.median(s, "rapidjson_thp")
                       for s in sizes), "{:.2f}")])
    return table(["wall time, " + " / ".join(f"{s} MiB" for s in sizes),
                  "with the setting ÷ 4 KiB pages"], rows)


def reference_of(prog):
    if prog.endswith("_4k"):
        return "rapidjson_4k"
    if prog in ("floor", "rapidjson"):
        return "rapidjson"
    return "rapidjson_thp"


def per_size(p, size, data):
    ini = os.path.getsize(f"{data}/script_{size}mb.ini")
    rows = []
    progs = [q for (i, q) in p.runs if i == str(size)]
    for prog in sorted(progs, key=lambda q: list(LABELS).index(q) if q in LABELS else 99):
        inp = str(size)
        w = p.median(inp, prog)
        rows.append([LABELS.get(prog, prog), f"{w:.0f}", f"{p.median(inp, prog, CPU):.0f}",
                     f"{ini / 1048576 / (w / 1000):.0f}", f"{p.median(inp, prog, FAULTS):.0f}",
                     f"{p.median(inp, prog, RSS) * 1024 / ini:.2f}",
                     ratio(w, p.median(inp, reference_of(prog)))])
    head = ["program", "wall (ms)", "CPU (ms)", "MB/s", "minor faults", "peak RSS / ini byte",
            "wall ÷ RapidJSON, same pages"]
    return table(head, rows)


def format_lint(p, data):
    """--format and --lint beside the parse of the same script, by CPU time."""
    rows = []
    for size in (1, 16):
        inp = str(size)
        if not p.has(inp, "cblparse_format"):
            continue
        mb = os.path.getsize(f"{data}/script_{size}mb.ini") / 1048576
        parse = p.median(inp, "cblparse", CPU)
        for prog in ("cblparse", "cblparse_format", "cblparse_lint"):
            cpu = p.median(inp, prog, CPU)
            rows.append([f"{size} MiB", LABELS[prog].replace("**", ""), f"{cpu:.0f}",
                         f"{mb / (cpu / 1000):.0f}" if cpu else "–", ratio(cpu, parse)])
    if not rows:
        return ""
    return "\n".join([
        "Formatting and linting beside the parse, whole processes (CPU time; MB/s of the "
        ".ini by CPU; 10 ms resolution, so 1 MiB is coarse):", "",
        table(["script", "program", "CPU (ms)", "MB/s", "÷ parse"], rows), ""])


def extra_jobs(p, data, baseline):
    out = [format_lint(p, data)]
    if p.has("json1", "cblparse_json"):
        rows = []
        for prog in ("cblparse_json", "rapidjson_write_thp", "cblparse_json_4k",
                     "rapidjson_write_4k"):
            w = p.median("json1", prog)
            ref = "rapidjson_write_4k" if prog.endswith("_4k") else "rapidjson_write_thp"
            rows.append([LABELS[prog], f"{w:.0f}", f"{p.median('json1', prog, FAULTS):.0f}",
                         ratio(w, p.median("json1", ref))])
        out += ["1 MiB script read and written as JSON (cblparse --json; RapidJSON parses the "
                "same content's JSON and writes its document back):", "",
                table(["program", "wall (ms)", "minor faults", "÷ RapidJSON, same pages"], rows),
                ""]
    inc = "includes_1000x1000"
    if p.has(inc, "cblparse"):
        rows = []
        for prog in ("cblparse", "cblparse_4k") + (("cblparse_base",) if baseline else ()):
            w = p.median(inc, prog)
            # 1 000 includes: the milliseconds are the microseconds per include.
            rows.append([LABELS[prog], f"{w:.0f}", f"{w:.0f}",
                         f"{p.median(inc, prog, FAULTS):.0f}"])
        out += ["Include tree, 1 000 includes × 1 000 constants, whole process (no peer has "
                "includes):", "",
                table(["program", "wall (ms)", "per include (µs)", "minor faults"], rows), ""]
    rows = []
    for kind in ("constants", "keywords"):
        first = None
        for n in (10000, 100000, 1000000):
            inp = f"names_{kind}_{n}"
            if not p.has(inp, "cblparse"):
                continue
            cpu = p.median(inp, "cblparse", CPU)
            per = cpu * 1000 / n
            if not first:  # the smallest N that the 10 ms clock can measure
                first = per
            base = (f"{p.median(inp, 'cblparse_base', CPU):.0f}"
                    if p.has(inp, "cblparse_base") else "")
            to_first = f"{per / first:.2f}" if first else "–"
            rows.append([kind, n, f"{cpu:.0f}", f"{per:.2f}", to_first,
                         f"{p.median(inp, 'cblparse'):.0f}", base])
    if rows:
        out += ["Lookups: N names defined and each used once (cblparse -o /dev/null); the cost "
                "per name stays flat when a lookup does not grow with the names (CPU time, "
                "steadier than wall time on a shared machine; 10 ms resolution):", "",
                table(["names", "N", "CPU (ms)", "µs per name", "per name ÷ smallest N measured",
                       "wall (ms)", "baseline CPU (ms)" if baseline else "-"], rows), ""]
    return "\n".join(out)


def suite_tables(s, t, p, data):
    out = ["CPU time (user + system) of the suite cases and of whole processes:", ""]
    rows = []
    for mb in (16, 64):
        ini = os.path.getsize(f"{data}/script_{mb}mb.ini")
        f, q = s.ms(f"floor/{mb}MB"), s.ms(f"ParseScriptFile/{mb}MB")
        pc, fc = p.median(str(mb), "cblparse", CPU), p.median(str(mb), "floor", CPU)
        rows.append([f"{mb} MiB", f"{f:.1f}", f"{q:.1f}", f"{ini / 1048576 / (q / 1000):.0f}",
                     ratio(q, f), f"{pc:.0f}", f"{fc:.0f}", ratio(pc, fc)])
    out += [table(["input", "floor (ms)", "ParseScriptFile (ms)", "MB/s", "ratio to floor",
                   "cblparse process (ms)", "floor process (ms)", "process ratio"], rows), ""]
    out.append("Linearity (CPU): ParseScriptFile 64 MiB / 16 MiB = "
               f"{ratio(s.ms('ParseScriptFile/64MB'), s.ms('ParseScriptFile/16MB'))} "
               "(4 is linear).")
    rows = []
    for name in ("ParseScriptFile/16MB_utf16", "load_wide_string/16MB", "WriteBinary/16MB",
                 "CopyChain_delete/16MB"):
        rows.append([name, f"{s.ms(name):.1f}",
                     f"{s.counter(name, 'bytes_per_second') / 1048576:.0f}",
                     s.counter(name, "nodes"), s.counter(name, "values")])
    out += ["", table(["other case (CPU)", "median (ms)", "MB/s", "nodes", "values"], rows), ""]
    out.append("Making and freeing the same blocks alone (CopyChain + delete of the parsed 16 MiB "
               f"tree) takes {ratio(s.ms('CopyChain_delete/16MB'), s.ms('floor/16MB'))} times "
               "the floor.")
    tf = t.ms("floor/16MB")
    rows = [[n, f"{s.ms(n):.1f}", f"{t.ms(n):.1f}", ratio(t.ms(n), tf)]
            for n in ("ParseScriptFile/16MB", "CopyChain_delete/16MB")]
    out += ["", "Allocator sensitivity (CPU), glibc with mxfast=0 and no trimming:", "",
            table(["case", "default (ms)", "tuned (ms)", "tuned ratio to tuned floor"], rows)]
    rows = []
    for shape in ("1000x1000", "250x1000", "1000x250"):
        ms = s.ms(f"includes/{shape}")
        rows.append([shape, f"{ms:.1f}", f"{ms * 1000 / int(shape.split('x')[0]):.1f}"])
    out += ["", table(["include tree (CPU)", "median (ms)", "per include (µs)"], rows)]
    return "\n".join(out)


def round_jobs(mode, baseline):
    """The jobs of a round, (INPUT, PROGRAM): the scripts of each size beside
    their JSON and libconfig forms in both page conditions, a 1 MiB script
    printed as JSON beside RapidJSON writing its document, the include tree
    and the lookups."""
    programs = ["floor", "floor_4k", "floor_thp", "rapidjson", "rapidjson_4k", "rapidjson_thp",
                "libconfig_4k", "libconfig_thp", "cblparse", "cblparse_4k"]
    if baseline:
        programs += ["cblparse_base", "cblparse_base_4k"]
    sizes = ["1"] if mode == "smoke" else ["16", "64"]
    jobs = [(mb, p) for mb in sizes for p in programs]
    # Formatting and linting beside the parse of the same script.
    tool_sizes = ["1"] if mode == "smoke" else ["1", "16"]
    if mode == "full":
        jobs.append(("1", "cblparse"))
    jobs += [(mb, p) for mb in tool_sizes for p in ("cblparse_format", "cblparse_lint")]
    jobs += [("json1", p) for p in ("cblparse_json", "cblparse_json_4k", "rapidjson_write_4k",
                                    "rapidjson_write_thp")]
    if mode == "full":
        jobs += [("includes_1000x1000", "cblparse"), ("includes_1000x1000", "cblparse_4k")]
        if baseline:
            jobs.append(("includes_1000x1000", "cblparse_base"))
        for kind in ("constants", "keywords"):
            jobs += [(f"names_{kind}_{n}", "cblparse") for n in (10000, 100000, 1000000)]
            if baseline:
                jobs.append((f"names_{kind}_10000", "cblparse_base"))
    return jobs


def command_of(inp, prog, build, data, baseline):
    """The command line of PROG on INP. Row NAME_4k runs with transparent huge
    pages off for the whole process (bench_no_huge_pages), NAME_thp with
    GLIBC_TUNABLES=glibc.malloc.hugetlb=1; cblparse asks for huge pages
    itself, so plain `cblparse` is its huge-page row."""
    if inp == "json1":
        ini, json_, cfg = f"{data}/script_1mb.ini", f"{data}/script_1mb.json", None
    elif inp.startswith("includes_"):
        ini, json_, cfg = f"{data}/{inp}/main.ini", None, None
    elif inp.startswith("names_"):
        ini, json_, cfg = f"{data}/{inp}.ini", None, None
    else:
        stem = f"{data}/script_{inp}mb"
        ini, json_, cfg = f"{stem}.ini", f"{stem}.json", f"{stem}.cfg"
    tool = prog.removesuffix("_4k").removesuffix("_thp")
    cmd = {
        "floor": [f"{build}/bench/bench_floor", ini],
        "rapidjson": [f"{build}/bench/bench_rapidjson", json_],
        "rapidjson_write": [f"{build}/bench/bench_rapidjson", "--write", json_],
        "libconfig": [f"{build}/bench/bench_libconfig", cfg],
        "cblparse": [f"{build}/tools/cblparse", "-o", "/dev/null", ini],
        "cblparse_json": [f"{build}/tools/cblparse", "--json", ini],
        "cblparse_base": [baseline, "-o", "/dev/null", ini],
        # The layout thrown away, as the parse's tree is.
        "cblparse_format": ["sh", "-c", 'exec "$0" --format "$1" >/dev/null',
                            f"{build}/tools/cblparse", ini],
        "cblparse_lint": [f"{build}/tools/cblparse", "--lint", ini],
    }[tool]
    if prog.endswith("_4k"):
        cmd = [f"{build}/bench/bench_no_huge_pages"] + cmd
    elif prog.endswith("_thp"):
        cmd = ["env", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"] + cmd
    return cmd


def expected_counts(inp, prog, data):
    """What a peer reading the script's content prints first: the counts the
    generator wrote. None for the programs that print no counts."""
    if not (prog in ("rapidjson", "rapidjson_4k", "rapidjson_thp") or
            prog.startswith("libconfig")):
        return None
    with open(f"{data}/script_{inp}mb.counts") as f:
        keywords, values = f.readline().split(maxsplit=1)
    return f"{keywords} keywords, {values.strip()} values"


def page_group(prog):
    """Huge-page jobs (those on glibc's default heap count as 4 KiB) run
    together in a round, before the 4 KiB ones."""
    small = prog.endswith("_4k") or prog in ("floor", "rapidjson")
    return "2-4k" if small else "1-huge"


def print_jobs(mode, build, data, baseline):
    for inp, prog in round_jobs(mode, baseline):
        expected = expected_counts(inp, prog, data) or "-"
        cmd = command_of(inp, prog, build, data, baseline)
        print("\t".join([page_group(prog), inp, prog, expected] + cmd))
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", choices=("full", "smoke"))
    ap.add_argument("--build")
    ap.add_argument("--results")
    ap.add_argument("--data", required=True)
    ap.add_argument("--runs", type=int)
    ap.add_argument("--reps", type=int)
    ap.add_argument("--baseline", default="")
    a = ap.parse_args()
    if a.jobs:
        if not a.build:
            ap.error("--jobs needs --build")
        return print_jobs(a.jobs, a.build, a.data, a.baseline)
    if a.results is None or a.runs is None or a.reps is None:
        ap.error("the summary needs --results, --runs and --reps")
    p = Processes(f"{a.results}/processes.tsv")
    sizes = [16, 64]
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"Parser benchmarks, {a.runs} interleaved rounds of whole processes after a warm-up "
          f"and {a.reps} suite repetitions; load average {load} at the end. Medians; every ratio "
          "within this run.")
    print()
    print("Under equal page conditions: every program with transparent huge pages off "
          "(bench_no_huge_pages), or every program on huge pages (the peers and the floor "
          "through GLIBC_TUNABLES=glibc.malloc.hugetlb=1, cblparse through its own heap advice):")
    print()
    print(equal_conditions(p, sizes, a.baseline))
    print()
    print("CPU time (user + system) is given beside the wall time: when other work shares "
          "the machine, a process waits for a core, and its wall time says more about the "
          "load than about the program.")
    print()
    print(peak_rss(p, sizes, a.data, a.baseline))
    print()
    print("What each side's allocator setting is worth, and the unequal comparisons it makes:")
    print()
    print(allocator_worth(p, sizes))
    for size in sizes:
        print()
        print(f"{size} MiB, every program (MB/s and peak RSS per byte of the .ini):")
        print()
        print(per_size(p, size, a.data))
    print()
    print(extra_jobs(p, a.data, a.baseline))
    print(suite_tables(Suite(f"{a.results}/suite.json"), Suite(f"{a.results}/suite_tuned.json"),
                       p, a.data))
    print()
    print("Linearity (wall): cblparse 64 MiB / 16 MiB = "
          f"{ratio(p.median('64', 'cblparse'), p.median('16', 'cblparse'))} (4 is linear).")
    print()  # bench.sh puts scripts/page-stages.py's table under this heading
    print("Fresh 4 KiB pages per stage of cblparse on 16 MiB, huge pages off "
          "(scripts/page-stages.py):")
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
