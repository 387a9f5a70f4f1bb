#!/usr/bin/env python3
"""Measures how long the launcher takes to end after SIGINT or SIGTERM while
its start-up reads a large configuration: from kill() to the exit status in
the parent (delivery, the handler and the process's teardown).

Each run starts the launcher in a fresh sandbox, waits until its trace shows
the last data source mounted (the configuration step begins right after),
sends the signal and times the wait. The run must end with 128 + the signal
number and must have stopped in the configuration step (no game created);
otherwise the script fails, since the figure would mean nothing.

Usage: scripts/signal-latency.py LAUNCHER [--runs N] [--lines N]
  e.g. scripts/signal-latency.py build/sample/launcher/launcher   (after run-sample.sh)
       scripts/signal-latency.py build/dev/launcher/launcher --lines 100000
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

DECLARATIONS = ("!GameClassName(s)\n!GameDLL(s)\n!CrashCanShowMessageBox(i)\n"
                "!Locale(s)\n!FastInitializePDB()\n!Setting(s, i, v3)\n")


def slow_config(lines):
    body = "".join('Setting("entry_%d", %d, [1.5, 2.5, %d.25])\n' % (i, i * 7, i % 100)
                   for i in range(lines))
    return DECLARATIONS + 'GameClassName("Game")\n' + body


def one_run(launcher, root, sig, config_text):
    box = tempfile.mkdtemp(prefix="hm-signal-", dir=root)
    try:
        os.makedirs(os.path.join(box, "HM", "Data"))
        os.makedirs(os.path.join(box, "run"))
        with open(os.path.join(box, "HM", "Data", "game.ini"), "w") as f:
            f.write(config_text)
        trace = os.path.join(box, "trace.log")
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": box,
            "XDG_RUNTIME_DIR": os.path.join(box, "run"),
            "CLOG_CHANNELS": "ENGN,FSYS",
            "CLOG_FILE": trace,
            "WIN32_REGISTRY_FILE": os.path.join(box, "registry.reg"),
            "WIN32_FREE_DISK_BYTES": "1099511627776",
        }
        for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if keep in os.environ:
                env[keep] = os.environ[keep]
        last_source = 'data63.mpak", 35)\n'
        proc = subprocess.Popen([launcher, "--wd", "-frames=1"], cwd=box, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        give_up = time.monotonic() + 120
        while True:
            try:
                with open(trace) as f:
                    if last_source in f.read():
                        break
            except FileNotFoundError:
                pass
            if proc.poll() is not None or time.monotonic() > give_up:
                proc.kill()
                proc.wait()
                sys.exit("the launcher never reached the configuration step")
            time.sleep(0.001)
        sent = time.monotonic()
        os.kill(proc.pid, sig)
        _, status = os.waitpid(proc.pid, 0)
        ended = time.monotonic()
        proc.returncode = status  # reaped here: Popen must not wait for it again
        code = os.waitstatus_to_exitcode(status)
        with open(trace) as f:
            log = f.read()
        if code != 128 + sig:
            sys.exit("exit status %d after signal %d, not %d" % (code, sig, 128 + sig))
        if "CreateGame(" in log or "CrashShowMessageBox(" in log:
            sys.exit("the signal came after the configuration step: make --lines larger")
        return (ended - sent) * 1000.0
    finally:
        shutil.rmtree(box, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("launcher")
    parser.add_argument("--runs", type=int, default=9, help="runs per signal")
    parser.add_argument("--lines", type=int, default=400000,
                        help="keyword calls in the configuration (about 50 bytes each)")
    args = parser.parse_args()
    launcher = os.path.abspath(args.launcher)
    config_text = slow_config(args.lines)
    root = tempfile.mkdtemp(prefix="hm-signal-latency-")
    try:
        for name, sig in (("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM)):
            times = [one_run(launcher, root, sig, config_text) for _ in range(args.runs)]
            print("%-7s exit %d, %d runs: median %.2f ms, max %.2f ms, min %.2f ms" %
                  (name, 128 + sig, len(times), statistics.median(times), max(times),
                   min(times)))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
