#!/usr/bin/env python3
"""End-to-end runs of the 64-bit Windows program under wine64, read through
the same trace channels as on Linux: 'ENGN' (the demo engine's calls), 'FSYS'
(the file-system library's calls) and 'ERRR', written by the log library to
the file named by CLOG_FILE.

Usage: wine_suite.py BIN_DIR WORK_DIR CASE
       wine_suite.py --list            (the case names, one a line, for ctest)
  BIN_DIR   the folder holding launcher.exe and its three DLLs
  WORK_DIR  scratch folder; the Wine prefix is WORK_DIR/prefix
  CASE      setup | cleanup | one of the cases of CASES below
"setup" makes a fresh prefix (about ten seconds), "cleanup" stops its Wine
server; every other case expects the prefix and resets the launcher's
registry key first. Cases must not run in parallel: they share the prefix,
and so the single-instance mutex.

The 64-bit loader is called directly, so that no 32-bit Wine can take the
run. Without a display a message box returns at once; the text and caption
of each box are read from Wine's relay trace of user32.MessageBoxA.

Prints "FAIL: ..." for each failed check, then "CASE: N check(s) failed"
(exit status 1) or "CASE: passed" (0). A case that cannot run here
(disk_guard where mounting is refused) prints "CASE: SKIPPED: reason" and
exits with 77, which ctest reports as skipped.

Text from the program (traces, Wine's output, expected lines) is handled as
bytes: every such str holds one character per byte (latin-1), so that the
code-page bytes of the ANSI cases compare and print exactly as they are.
Linux paths stay ordinary str and go through raw() on their way into text.
"""
import codecs
import difflib
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import zipfile
from contextlib import nullcontext
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional, Sequence

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
KEY = "HKLM\\SOFTWARE\\Brevantor\\Harrowmere"
# Longest a started instance may take to reach its game (the first start of a
# prefix is the slow one).
START_TIMEOUT_S = 60

SOURCE = Path(__file__).resolve().parent.parent.parent
# The expected trace's parts, shared with the Linux end-to-end tests.
TRACE_PARTS = SOURCE / "tests/launcher/e2e/expected_trace.txt"


# ------------------------------------------------------------------ text


def raw(text: str) -> str:
    """An ordinary str (a Linux path, say) as text: its UTF-8 bytes."""
    return os.fsencode(text).decode("latin-1")


def encoded(text: str, codepage: str) -> str:
    """An ordinary str as text in a Windows code page: its bytes there."""
    return text.encode(codepage).decode("latin-1")


def read(path) -> str:
    """A file as text; a missing file is empty."""
    try:
        return Path(path).read_bytes().decode("latin-1")
    except FileNotFoundError:
        return ""


def lines(text: str) -> list:
    """The lines of text as grep sees them: split at line feeds only."""
    parts = text.split("\n")
    return parts[:-1] if parts[-1] == "" else parts


def substitution(text: str) -> str:
    """What $(...) keeps of a command's output: all but the final line feeds."""
    return text.rstrip("\n")


def _bytes_or_utf8(error):
    # Text is latin-1; anything beyond it can only be an ordinary str.
    return error.object[error.start:error.end].encode("utf-8"), error.end


codecs.register_error("wine_suite_utf8", _bytes_or_utf8)


def say(text: str) -> None:
    sys.stdout.buffer.write(text.encode("latin-1", "wine_suite_utf8") + b"\n")
    sys.stdout.buffer.flush()


def polled(look: Callable, done: Callable = bool):
    """look() every tenth of a second until done(what it saw), for at most
    START_TIMEOUT_S by the clock (a slow look must not stretch the wait past
    ctest's timeout); the last thing seen."""
    deadline = time.monotonic() + START_TIMEOUT_S
    while True:
        seen = look()
        if done(seen) or time.monotonic() >= deadline:
            return seen
        time.sleep(0.1)


def winpath(path) -> str:
    """The Windows form of a Unix path, through Wine's Z: drive (all of /)."""
    return "Z:" + str(path).replace("/", "\\")


# ------------------------------------------------------ the expected trace


def _trace_parts():
    archives, parts, part = 0, {}, None
    for line in read(TRACE_PARTS).split("\n"):
        if line.startswith("archives: "):
            archives = int(line[len("archives: "):])
        if line.startswith("["):
            part = line[1:-1] if line.endswith("]") else None
            if part is not None:
                parts[part] = []
        elif part is not None and line:
            parts[part].append(line)
    return archives, parts


ARCHIVES, PARTS = _trace_parts()


def trace_part(part: str, **values) -> list:
    """The lines of one part of expected_trace.txt with its placeholders
    filled (the file says what each stands for)."""
    out = []
    for line in PARTS[part]:
        for key, value in values.items():
            if key == "P" and not value:
                continue
            line = line.replace("{%s}" % key, value)
        if "{P}" in line:  # no extra folder
            continue
        if "{N}" in line:
            out += [line.replace("{N}", str(n)) for n in range(ARCHIVES)]
        else:
            out.append(line)
    return out


def boot_head(write_dir, mode, base, game, extra=""):
    """The trace from the version check to the last data source of the table."""
    return (trace_part("start", I="icon", W=write_dir, M=str(mode)) +
            trace_part("sources", B=base, G=game, P=extra))


def game_lines(library, pdb, game, arguments):
    """Steps 13 to 16 for the class "Game"."""
    return trace_part("game", D=library, F=pdb, C="Game", G=game, A=arguments, I="icon")


def teardown():
    return trace_part("shutdown")


def sample_game(c, args):
    """The sample game's whole run from base c.b, with the locale EN."""
    return (boot_head(c.b + "HM\\out", 5, c.b, "HM") + ["CrashShowMessageBox(true)"] +
            trace_part("locale", B=c.b, G="HM", L="EN") +
            game_lines(c.exe_dir + "game.dll", "true", "HM", args) + ["PostQuitMessage(0)"] +
            teardown())


# ------------------------------------------------------------ one run's view


@dataclass
class Result:
    """What a run left: its name, exit code, trace (NAME.log), Wine's output
    (NAME.err) and, for a tool, its standard output (NAME.out)."""
    name: str
    code: int
    log: str = ""
    err: str = ""
    out: str = ""

    def calls(self) -> list:
        """The trace without the splash's notes (no display: no window to note)."""
        return [l for l in lines(self.log) if not l.startswith("splash: ")]

    def grep(self, needle: str, where: str = "log") -> list:
        return [l for l in lines(getattr(self, where)) if needle in l]

    def found(self, needle: str, where: str = "log") -> str:
        """The lines holding needle, as $(grep needle FILE) gives them."""
        return "\n".join(self.grep(needle, where))

    def starting(self, prefix: str) -> str:
        """The lines that start with prefix, as $(grep '^prefix' FILE) gives them."""
        return "\n".join(l for l in lines(self.log) if l.startswith(prefix))

    def first(self, needle: str) -> str:
        return "\n".join(self.grep(needle)[:1])

    def has_line(self, line: str) -> bool:
        return line in lines(self.log)


# ---------------------------------------------------------------- checks


@dataclass(frozen=True)
class Check:
    """One expectation on a run: holds(case, result), else fail with why."""
    holds: Callable
    why: Callable


def line(text, why) -> Check:
    """The trace has this exact line (text may be a function of the case)."""
    return Check(lambda c, r: r.has_line(text(c) if callable(text) else text), why)


def holding(needle, why) -> Check:
    """Some line of the trace holds needle."""
    return Check(lambda c, r: bool(r.grep(needle)), why)


def lacking(needle, why) -> Check:
    """No line of the trace holds needle."""
    return Check(lambda c, r: not r.grep(needle), why)


def out_holding(needle, why) -> Check:
    """Some line of the tool's output starts with needle."""
    return Check(lambda c, r: any(l.startswith(needle) for l in lines(r.out)), why)


def err_holding(needle, why) -> Check:
    """Some line of Wine's output holds needle (a function of the case)."""
    return Check(lambda c, r: bool(r.grep(needle(c), "err")), why)


def that(holds, why) -> Check:
    return Check(holds, why)


# ----------------------------------------------------------------- steps


@dataclass(frozen=True)
class Expect:
    """What a run must show: its exit code (code_why says otherwise than the
    default message), its exact trace, its one message box (text, caption,
    flags as Wine's relay trace writes them), then the further checks."""
    code: Optional[int] = None
    code_why: Optional[Callable] = None
    trace: Optional[Callable] = None
    box: Optional[tuple] = None
    checks: Sequence[Check] = ()


@dataclass(frozen=True)
class Launch(Expect):
    """launcher.exe run in the case's folder (or cwd(c)) with args (a list,
    or a function of the case), its trace to NAME.log from the channels,
    Wine's output to NAME.err. relay: Wine's relay trace of MessageBoxA.
    codepage: the args are text in that code page, handed over as UTF-8 (the
    form Wine takes them in). background: started, then Join(NAME) waits."""
    name: str = ""
    args: object = ()
    channels: str = "ENGN,FSYS"
    relay: bool = False
    env: object = field(default_factory=dict)
    cwd: Optional[Callable] = None
    codepage: Optional[str] = None
    background: bool = False


@dataclass(frozen=True)
class Join(Expect):
    """Waits for the background run NAME, then checks it."""
    name: str = ""


@dataclass(frozen=True)
class Tool(Expect):
    """Another program of BIN_DIR (exe) under Wine: stdout to NAME.out, stderr
    to NAME.err or with stdout (merged); stdin from a function of the case
    writing NAME.in."""
    name: str = ""
    exe: str = ""
    args: object = ()
    cwd: Optional[Callable] = None
    env: object = field(default_factory=dict)
    merged: bool = False
    stdin: Optional[Callable] = None


@dataclass(frozen=True)
class Do:
    """Any other step: fn(case) may fail checks, or raise Stop to end the case."""
    fn: Callable


@dataclass(frozen=True)
class Case:
    """A case: its steps in order. folder: the case gets a new folder,
    WORK/cases/NAME, the current directory of its runs (c.d, with its Windows
    form c.b ending in '\\'). registry: the launcher's key is reset first."""
    name: str
    steps: Sequence[object]
    folder: bool = True
    registry: bool = True


class Stop(Exception):
    """Ends the case at once; its failures so far stand."""


class Skipped(Exception):
    """The case cannot run here."""


# ------------------------------------------------------------------ suite


class Suite:
    def __init__(self, bin_dir: str, work: str):
        self.bin = os.path.abspath(bin_dir)
        os.makedirs(work, exist_ok=True)
        self.work = os.path.abspath(work)
        self.prefix = os.path.join(self.work, "prefix")
        self.failures = 0
        self.exe_dir = raw(winpath(self.bin)) + "\\"
        self.running = {}
        self.xvfb = None
        env = os.environ
        env["WINEPREFIX"] = self.prefix
        env["WINEDEBUG"] = "-all"
        # No Mono or Gecko installers, no desktop menu entries, and no USB
        # driver (it faults in containers without USB, in a Wine process of
        # its own).
        env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d;wineusb.sys=d"
        # Wine links the prefix's Documents to $HOME: keep it inside the work
        # folder.
        env["HOME"] = os.path.join(self.work, "home")
        env["XDG_CONFIG_HOME"] = env["HOME"] + "/.config"
        env["XDG_DATA_HOME"] = env["HOME"] + "/.local/share"
        os.makedirs(env["HOME"], exist_ok=True)
        # Wine takes its ANSI code page from the locale: 1252 for this one.
        env["LC_ALL"] = "C.UTF-8"
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "CLOG_CHANNELS", "CLOG_FILE",
                     "DEMO_ENGINE_VERSION", "DEMO_SPLASH_MS"):
            env.pop(name, None)

    def fail(self, message: str) -> None:
        say("FAIL: " + message)
        self.failures += 1

    def path(self, name: str) -> str:
        return os.path.join(self.work, name)

    def quiet(self, *command, **kwargs) -> int:
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              **kwargs).returncode

    def kill_wineserver(self) -> None:
        self.quiet(WINESERVER, "-k")

    def reset_registry(self) -> None:
        self.quiet(WINE, "reg", "delete", KEY, "/f")

    def reg_set(self, name: str, value: str) -> None:
        if self.quiet(WINE, "reg", "add", KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f"):
            self.fail(f"reg add {name} failed")

    # ------------------------------------------------------------ running

    def start(self, step: Launch, c) -> None:
        log = self.path(step.name + ".log")
        if os.path.exists(log):
            os.remove(log)
        env = dict(os.environ, CLOG_CHANNELS=step.channels, CLOG_FILE=winpath(log))
        if step.relay:
            env["WINEDEBUG"] = "+relay"
        env.update(step.env(c) if callable(step.env) else step.env)
        args = step.args(c) if callable(step.args) else step.args
        argv = [a.encode("latin-1") for a in args]
        if step.codepage:
            argv = [a.decode(step.codepage).encode("utf-8") for a in argv]
        with open(self.path(step.name + ".err"), "wb") as err:
            self.running[step.name] = subprocess.Popen(
                [WINE, os.path.join(self.bin, "launcher.exe"), *argv],
                cwd=step.cwd(c) if step.cwd else c.d, env=env, stdout=err, stderr=err)

    def wait(self, name: str) -> Result:
        code = exit_code(self.running.pop(name).wait())
        return Result(name, code, read(self.path(name + ".log")), read(self.path(name + ".err")))

    def tool(self, step: Tool, c) -> Result:
        out, err = self.path(step.name + ".out"), self.path(step.name + ".err")
        env = dict(os.environ)
        env.update(step.env(c) if callable(step.env) else step.env)
        if step.stdin:
            Path(self.path(step.name + ".in")).write_bytes(step.stdin(c))
        args = step.args(c) if callable(step.args) else step.args
        with open(out, "wb") as o, \
                nullcontext(o) if step.merged else open(err, "wb") as e, \
                open(self.path(step.name + ".in"), "rb") if step.stdin else \
                nullcontext(subprocess.DEVNULL) as i:
            code = subprocess.run([WINE, os.path.join(self.bin, step.exe), *args],
                                  cwd=step.cwd(c) if step.cwd else None, env=env, stdin=i,
                                  stdout=o, stderr=e).returncode
        return Result(step.name, exit_code(code), out=read(out),
                      err="" if step.merged else read(err))

    # ----------------------------------------------------------- checking

    def expect(self, step: Expect, c, r: Result) -> None:
        if step.code is not None and r.code != step.code:
            self.fail(step.code_why(c, r) if step.code_why else
                      f"{r.name}: exit code {r.code}, wanted {step.code}")
        if step.trace is not None:
            self.expect_trace(r, step.trace(c))
        if step.box is not None:
            self.expect_box(r, *(part(c) if callable(part) else part for part in step.box))
        for check in step.checks:
            if not check.holds(c, r):
                self.fail(check.why(c, r))

    def expect_trace(self, r: Result, want: list) -> None:
        """The run's calls are exactly the expected lines."""
        want_file = self.path(r.name + ".want")
        Path(want_file).write_bytes("".join(l + "\n" for l in want).encode("latin-1"))
        diff = list(difflib.unified_diff(want, r.calls(), want_file,
                                         self.path(r.name + ".log") + " (calls)", lineterm=""))
        Path(self.path(r.name + ".diff")).write_bytes(
            "".join(l + "\n" for l in diff).encode("latin-1"))
        if diff:
            self.fail(f"{r.name}: trace differs from the expected one:")
            for l in diff[:40]:
                say(l)

    BOX = re.compile(r'^.*MessageBoxA\(([0-9a-f]+),[0-9a-f]+ (".*"),[0-9a-f]+ (".*"),'
                     r'([0-9a-f]+)\) ret=.*$')

    def expect_box(self, r: Result, text: str, caption: str, flags: str) -> None:
        """The run showed exactly this message box."""
        calls = [l for l in r.grep("Call user32.MessageBoxA(", "err") if l]
        if len(calls) != 1:
            self.fail(f"{r.name}: wanted one message box, got: " + ("\n".join(calls) or "none"))
            return
        # Call user32.MessageBoxA(00000000,0021f2d0 "text",0021f1c0 "caption",00000010) ret=...
        m = self.BOX.match(calls[0])
        got = "|".join(m.groups()) if m else calls[0]
        if got != f'00000000|"{text}"|"{caption}"|{flags}':
            self.fail(f'{r.name}: message box {got}, wanted "{text}" "{caption}" {flags}')

    # ------------------------------------------------------------ the case

    def run(self, case: Case) -> int:
        c = Context(self)
        if case.registry:
            self.reset_registry()
        if case.folder:
            c.d = os.path.join(self.work, "cases", case.name)
            shutil.rmtree(c.d, ignore_errors=True)
            os.makedirs(c.d, exist_ok=True)
            c.b = raw(winpath(c.d)) + "\\"
        try:
            for step in case.steps:
                if isinstance(step, Do):
                    step.fn(c)
                elif isinstance(step, Launch):
                    self.start(step, c)
                    if not step.background:
                        r = self.wait(step.name)
                        Path(self.path(step.name + ".log")).touch()
                        self.expect(step, c, r)
                elif isinstance(step, Join):
                    self.expect(step, c, self.wait(step.name))
                elif isinstance(step, Tool):
                    self.expect(step, c, self.tool(step, c))
        except Stop:
            for name in list(self.running):  # their failures count no more
                self.running.pop(name).wait()
        except Skipped as why:
            say(f"{case.name}: SKIPPED: {why}")
            return 77
        finally:
            for undo in reversed(c.undo):
                undo()
        if self.failures:
            say(f"{case.name}: {self.failures} check(s) failed")
            return 1
        say(f"{case.name}: passed")
        return 0

    # -------------------------------------------------------------- Xvfb

    def start_xvfb(self, c) -> None:
        """A fresh Xvfb on a free display, in c.display, with Wine restarted
        so that its desktop process uses it (it stays on the display it
        started with)."""
        self.kill_wineserver()
        self.quiet(WINESERVER, "-w")
        for display in range(90, 100):
            if not os.path.exists(f"/tmp/.X11-unix/X{display}"):
                break
        c.display = f":{display}"
        with open(self.path("xvfb.log"), "wb") as log:
            self.xvfb = subprocess.Popen(["Xvfb", c.display, "-screen", "0", "1024x768x24",
                                          "-nolisten", "tcp"], stdout=log, stderr=log)
        c.undo.append(self.stop_xvfb)
        for _ in range(50):
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                break
            time.sleep(0.1)

    def stop_xvfb(self) -> None:
        """Wine restarted, Xvfb gone: the prefix's desktop process knew this
        display only."""
        self.kill_wineserver()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
            self.xvfb = None


def exit_code(returncode: int) -> int:
    """As the shell reports it: 128 + the signal that ended the process."""
    return returncode if returncode >= 0 else 128 - returncode


class Context:
    """One case's state: its folder d and its Windows form b, and what its
    steps leave for the later ones."""

    def __init__(self, suite: Suite):
        self.suite = suite
        self.exe_dir = suite.exe_dir
        self.d = suite.work
        self.b = ""
        self.display = ""
        self.undo = []  # run in reverse order when the case ends, however

    def path(self, name):
        return self.suite.path(name)

    def fail(self, message):
        self.suite.fail(message)


# ===================================================== the steps of the cases


def setup(c):
    s = c.suite
    s.kill_wineserver()
    shutil.rmtree(s.prefix, ignore_errors=True)
    shutil.rmtree(s.path("cases"), ignore_errors=True)
    with open(s.path("wineboot.log"), "wb") as log:
        booted = subprocess.run([WINE, "wineboot", "--init"], stdout=log, stderr=log).returncode
    if booted:
        c.fail("wineboot failed: " + "\n".join(lines(read(s.path("wineboot.log")))[-3:]))
    # Relay-trace only user32.MessageBoxA: its arguments are the box's texts.
    if s.quiet(WINE, "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude", "/t",
               "REG_SZ", "/d", "user32.MessageBoxA", "/f"):
        c.fail("relay setting not stored")
    if not os.path.isdir(os.path.join(s.prefix, "drive_c/windows")):
        c.fail("no prefix at " + raw(s.prefix))


def reg_set(name, value):
    return Do(lambda c: c.suite.reg_set(name, value))


def kill_wineserver(c):
    c.suite.kill_wineserver()


def writedir_made(c, r):
    """The disk-space guard creates the write directory."""
    return (os.path.isdir(os.path.join(os.environ["HOME"], "Harrowmere Saves")) or
            bool(glob.glob(os.path.join(glob.escape(c.suite.prefix),
                                        "drive_c/users/*/Documents/Harrowmere Saves"))))


WRITEDIR = re.compile(r'fs::init\("C:\\users\\[^\\"]+\\Documents\\Harrowmere Saves", 1, '
                      r'"out/cache", false, true\)')


def wait_for_game(name):
    """Until the run NAME has initialised its game; else the case ends."""
    def step(c):
        if not polled(lambda: any(l.startswith("IGame::Initialize")
                                  for l in lines(read(c.path(name + ".log"))))):
            c.fail(f"{name}: no game after {START_TIMEOUT_S}s")
            raise Stop
    return Do(step)


def write_utf16(path, text: str) -> None:
    """text, with CR LF line ends, as UTF-16LE with a byte-order mark."""
    Path(path).write_bytes(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


CONFIG_UTF16 = """\
// Schlüssel des Starters: UTF-16LE, BOM, CR LF
!GameClassName(s)
!GameDLL(s)
!CrashCanShowMessageBox(i)
!Locale(s)
!FastInitializePDB()
GameClassName("Game")
GameDLL("bin64")
GameDLL("/game.dll")
CrashCanShowMessageBox(1)
!include("locale.ini")
FastInitializePDB()
Locale("ÉN€")
"""


def utf16_game(c):
    """A game on drive C: whose game.ini is UTF-16LE with a byte-order mark;
    the file it includes lies in the engine's folder source, in UTF-8."""
    c.game = os.path.join(c.suite.prefix, "drive_c/HMGame")
    shutil.rmtree(c.game, ignore_errors=True)
    os.makedirs(os.path.join(c.game, "HM/Data"))
    os.makedirs(os.path.join(c.game, "Engine/Data"))
    write_utf16(os.path.join(c.game, "HM/Data/game.ini"), CONFIG_UTF16)
    Path(c.game, "Engine/Data/locale.ini").write_bytes(b'Locale("EN")\nLocale("DE")\n')


def utf16_undeclared(c):
    """A key used without its declaration: the file is faulty."""
    write_utf16(os.path.join(c.game, "HM/Data/game.ini"),
                '!GameDLL(s)\nGameDLL("x.dll")\nLocale("EN")\n')


def zipped_game(c):
    """HM/data0.pak, a zip holding the configuration and the file it
    includes (named with a '\\' and in other letter case); data1.pak beside
    it, damaged."""
    folder = os.path.join(c.suite.prefix, "drive_c/HMZip/HM")
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    os.makedirs(folder)
    with zipfile.ZipFile(folder + "/data0.pak", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Game.INI",
                   '!GameDLL(s)\n!include("Scripts\\\\dll.ini")\nGameDLL("/game.dll")\n')
        z.writestr("scripts/dll.ini", 'GameDLL("zipped")\n', zipfile.ZIP_STORED)
    with open(folder + "/data1.pak", "wb") as f:
        f.write(b"PK\x03\x04 then no zip archive at all, and no end record")


ZIP_ERROR = "cannot open archive 'C:\\HMZip\\HM/data1.pak': no end-of-central-directory record"


def sample_copy(folder_name, codepage):
    """The sample game copied into CASE_DIR/folder_name; c.b is the base as
    the program sees it, in the ANSI code page."""
    def step(c):
        c.game = os.path.join(c.d, folder_name)
        os.makedirs(c.game)
        for part in ("HM", "Engine"):
            shutil.copytree(SOURCE / "sample" / part, os.path.join(c.game, part), symlinks=True)
        shutil.rmtree(os.path.join(c.game, "HM/out"), ignore_errors=True)
        c.b = encoded(winpath(c.game), codepage) + "\\"
        c.root = winpath(c.game) + "\\"  # the same, as cblparse takes it
    return Do(step)


def ansi_runs(prefix, codepage, **launch):
    """The sample game's runs with the base from "--wd" and from "-game_dir="
    (the argument goes through Wine as UTF-8, like the folder's name)."""
    arguments = (lambda c: "--wd -frames=0", lambda c: f"-game_dir={c.b} -frames=0")
    return [Launch(name=f"{prefix}{n}", args=lambda c, a=a: a(c).split(),
                   cwd=lambda c: c.game, codepage=codepage, code=0,
                   trace=lambda c, a=a: sample_game(c, a(c)), **launch)
            for n, a in enumerate(arguments, 1)]


def cblparse_root(name, case, cwd, **tool):
    """cblparse takes the same folder as its --root."""
    return Tool(name=name, exe="cblparse.exe", cwd=cwd, merged=True, code=0,
                args=lambda c: ["--root", c.root, "HM/Data/game.ini"],
                code_why=lambda c, r: f"{case}: cblparse --root: {substitution(r.out)}",
                checks=[out_holding('gamedll("game.dll")', lambda c, r:
                                    f"{case}: cblparse printed: {substitution(r.out)}")],
                **tool)


def japanese_locale(c):
    """Wine takes the ANSI code page from the Unix locale: ja_JP.UTF-8 gives
    932. The locale is built in the work folder, so none need be installed."""
    c.locale = c.path("locale")
    if not os.path.isdir(os.path.join(c.locale, "ja_JP.UTF-8")):
        os.makedirs(c.locale, exist_ok=True)
        with open(c.path("localedef.log"), "wb") as log:
            made = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                                   os.path.join(c.locale, "ja_JP.UTF-8")], stdout=log, stderr=log)
        if made.returncode:
            c.fail("dbcs_dir: localedef: " + "\n".join(lines(read(c.path("localedef.log")))[-3:]))
            raise Stop


def ansi_base_holds_80_8c(c):
    if "\x80\x8c" not in c.b:
        c.fail(f"ansi_dir: the base '{c.b}' lacks the bytes 80 8C")


def dbcs_base_ends_in_5c(c):
    if not c.b.endswith("\x95\x5c\x5c"):
        c.fail(f"dbcs_dir: the base '{c.b}' does not end in 95 5C 5C")


def japanese(c):
    return {"LOCPATH": c.locale, "LC_ALL": "ja_JP.UTF-8"}


SPLASH_GEOMETRY = "500x300+262+234"  # 500 x 300 pixels, centred on 1024 x 768


def splash_window(c):
    """The window shows first at the dialog's own size, then takes the
    picture's: wait for the final geometry, then compare it with the bitmap."""
    env = dict(os.environ, DISPLAY=c.display)
    def look():
        info = subprocess.run(["xwininfo", "-name", "Harrowmere"], env=env, capture_output=True)
        return xwininfo_geometry(info.stdout.decode("latin-1"))
    geometry = polled(look, lambda seen: seen == SPLASH_GEOMETRY)
    if geometry != SPLASH_GEOMETRY:
        c.fail(f"splash: window geometry '{geometry}'")
    if not geometry:
        return
    # Let it paint; on a loaded machine that can take a moment, so look again
    # a few times before calling the picture wrong.
    differ, shot = "", c.path("splash.png")
    with open(c.path("splash.err"), "ab") as err:
        for _ in range(6):
            time.sleep(0.5)
            subprocess.run(["import", "-window", "root", "-crop", geometry, "+repage", shot],
                           env=env, stderr=err)
            compared = subprocess.run(["compare", "-metric", "AE", shot,
                                       str(SOURCE / "resources/splash.bmp"), "null:"],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            differ = substitution(compared.stdout.decode("latin-1"))
            if differ == "0":
                break
        # The whole screen for the README (scripts/splash-screenshot.sh).
        subprocess.run(["import", "-window", "root", c.path("splash_screen.png")], env=env,
                       stderr=err)
    if differ != "0":
        c.fail(f"splash: {differ} pixels differ from resources/splash.bmp")


def xwininfo_geometry(info: str) -> str:
    """WIDTHxHEIGHT+X+Y of the window xwininfo describes, or ""."""
    x = y = w = h = ""
    for l in lines(info):
        fields = l.split()
        if not fields:
            continue
        if "Absolute upper-left X" in l:
            x = fields[-1]
        if "Absolute upper-left Y" in l:
            y = fields[-1]
        if "Width:" in l:
            w = fields[-1]
        if "Height:" in l:
            h = fields[-1]
    return f"{w}x{h}+{x}+{y}" if w not in ("", "0") else ""


def after_hide(r):
    """The line after the last HideSplashscreen()."""
    calls = lines(r.log)
    hides = [i for i, l in enumerate(calls) if l == "HideSplashscreen()"]
    if not hides:
        return ""
    return calls[min(hides[-1] + 1, len(calls) - 1)]


def tmpfs_drive(c):
    """A 64 MB tmpfs mounted in the case's folder and linked as drive T: of
    the prefix, 10.5 MB of it used; c.missing is what the box asks for."""
    mnt = os.path.join(c.d, "tmpfs")
    os.makedirs(mnt, exist_ok=True)
    mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m,mode=0755", "tmpfs", mnt],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if mount.returncode:
        err = mount.stdout.decode("latin-1").split("\n")[0]
        raise Skipped(f"mounting a 64 MB tmpfs on {raw(mnt)} was refused (needs root or "
                      f"CAP_SYS_ADMIN): {err or 'no reason given'}")
    drive = os.path.join(c.suite.prefix, "dosdevices/t:")

    def remove():
        if os.path.lexists(drive):
            os.remove(drive)
        if subprocess.run(["umount", mnt], stderr=subprocess.DEVNULL).returncode:
            subprocess.run(["umount", "-l", mnt])

    # Whatever happens, even a timeout's signal: no drive, no mount, no Xvfb
    # left (Xvfb, started later, goes first).
    c.undo.append(remove)
    if os.path.lexists(drive):
        os.remove(drive)
    os.symlink(mnt, drive)
    os.makedirs(os.path.join(mnt, "HM/out"))
    # 10.5 MB used, 53.5 MB free: the launcher's own small writes cannot move
    # the whole megabytes the box shows.
    Path(mnt, "filler.bin").write_bytes(bytes(21 * 1024 * 1024 // 2))
    fs = os.statvfs(mnt)
    c.missing = 200 - fs.f_bavail * fs.f_frsize // 1048576


def disk_text(c):
    # Wine's relay trace writes '\' as '\\' and a line feed as '\n'.
    return ("You have insufficient disk space on drive T:\\\\HM\\\\out\\n"
            f"Please free up {c.missing} MB of disk space and run this game again.")


def answer_disk_box(name, key):
    """Waits for the warning box on the display and types key into it, as a
    user would (focus, then the key through XTEST)."""
    def step(c):
        env = dict(os.environ, DISPLAY=c.display)
        def look():
            found = subprocess.run(["xdotool", "search", "--name", "^Free disk space warning$"],
                                   env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            return found.stdout.decode("latin-1").split("\n")[0]  # the first window
        win = polled(look)
        if not win:
            c.fail(f"{name}: no warning box on the display")
            c.suite.kill_wineserver()  # a box nobody can answer would block
            return
        time.sleep(0.5)
        with open(c.path(name + ".err"), "ab") as err:
            pressed = subprocess.run(["xdotool", "windowfocus", "--sync", win, "key", key],
                                     env=env, stderr=err)
        if pressed.returncode:
            c.fail(f"{name}: xdotool could not press {key}")
    return Do(step)


def disk_run(answer, key, code, ret, checks):
    """One start on drive T: whose warning box is answered with key: the
    exit code, the box, what MessageBoxA returned, the write directory."""
    name = f"disk_{answer}"
    return [
        Launch(name=name, args=["-game_dir=T:\\", "-frames=1", "-exit=3"], relay=True,
               env=lambda c: {"DISPLAY": c.display}, background=True),
        answer_disk_box(name, key),
        Join(name=name, code=code,
             box=(disk_text, "Free disk space warning", "00000031"),
             checks=[
                 err_holding(lambda c: f"Ret  user32.MessageBoxA() retval={ret} ",
                             lambda c, r: f"{name}: MessageBoxA did not return {ret}: "
                             + r.found("Ret  user32.MessageBoxA", "err")),
                 line('fs::init("T:\\HM\\out", 5, "out/cache", false, true)',
                      lambda c, r: f"{name}: " + r.starting("fs::init")),
                 *checks,
             ]),
    ]


def lsp_session(c) -> bytes:
    """initialize, one document with an error, shutdown and exit, framed as an
    editor sends them."""
    root = "file:///" + winpath(c.d).replace("\\", "/")
    messages = [
        {"jsonrpc": "2.0", "id": 1, "method": "initialize",
         "params": {"rootUri": root, "capabilities": {}}},
        {"jsonrpc": "2.0", "method": "initialized", "params": {}},
        {"jsonrpc": "2.0", "method": "textDocument/didOpen",
         "params": {"textDocument": {"uri": root + "/game.ini", "languageId": "cbl", "version": 1,
                                     "text": "!music(f)\nmusic(0.8)\nmusik(0.5)\n"}}},
        {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
        {"jsonrpc": "2.0", "method": "exit"},
    ]
    out = b""
    for message in messages:
        body = json.dumps(message, separators=(",", ":")).encode("utf-8")
        out += b"Content-Length: %d\r\n\r\n" % len(body) + body
    return out


def lsp_messages(out: str) -> list:
    """The JSON messages of the server's framed output, as far as it parses."""
    data, messages = out.encode("latin-1"), []
    while data:
        head, sep, rest = data.partition(b"\r\n\r\n")
        length = re.search(rb"(?im)^Content-Length: *(\d+)", head)
        if not sep or not length or len(rest) < int(length.group(1)):
            break
        body, data = rest[:int(length.group(1))], rest[int(length.group(1)):]
        try:
            messages.append(json.loads(body))
        except ValueError:
            break
    return messages


def lsp_answer(r, id_):
    return next((m for m in lsp_messages(r.out) if isinstance(m, dict) and m.get("id") == id_
                 and "result" in m), None)


def lsp_initialized(c, r):
    answer = lsp_answer(r, 1)
    return answer is not None and isinstance(answer["result"], dict) and \
        "capabilities" in answer["result"]


MUSIK = {"range": {"start": {"line": 2, "character": 0}, "end": {"line": 2, "character": 5}},
         "severity": 1, "source": "cblparse", "message": "unknown keyword musik"}


def lsp_musik(c, r):
    return any(isinstance(m, dict) and m.get("method") == "textDocument/publishDiagnostics" and
               any(isinstance(d, dict) and all(d.get(k) == v for k, v in MUSIK.items())
                   for d in (m.get("params") or {}).get("diagnostics") or [])
               for m in lsp_messages(r.out))


def lsp_shut_down(c, r):
    answer = lsp_answer(r, 2)
    return answer is not None and answer["result"] is None


# ============================================================== the cases

CASES = [
    Case("setup", [Do(setup)], folder=False, registry=False),
    Case("cleanup", [Do(kill_wineserver)], folder=False, registry=False),

    # The boot sequence in order, and the exit code from the quit message.
    # The quit code is the game's, whatever it is; a game that quits before
    # its first frame gets no OnPaint.
    Case("boot_order", [
        Launch(name="boot", args=["--wd", "-frames=3", "-exit=7"], code=7,
               trace=lambda c: boot_head(c.b + "HM\\out", 5, c.b, "HM") +
               game_lines(c.exe_dir, "false", "HM", "--wd -frames=3 -exit=7") +
               ["IGame::OnPaint()"] * 3 + ["PostQuitMessage(7)"] + teardown()),
        Launch(name="boot_zero", args=["--wd", "-frames=0", "-exit=42"], code=42,
               checks=[lacking("IGame::OnPaint",
                               lambda c, r: "boot_zero: OnPaint without a frame")]),
    ]),

    # The runs that end early: a wrong engine version (its box), a failing
    # Initialize (ExitProcess(1) at once: no teardown).
    Case("early_ends", [
        Launch(name="version", args=["-frames=1", "-exit=5"], relay=True,
               env={"DEMO_ENGINE_VERSION": "65536"}, code=0,
               trace=lambda c: ["GetEngineDllVersion()"],
               box=("Invalid engine dll version!", "Error...", "00000010")),
        Launch(name="fail_init", args=["--wd", "-fail_init=9", "-exit=5"], code=1,
               checks=[that(lambda c, r: r.calls()[-1:] ==
                            ['IGame::Initialize("--wd -fail_init=9 -exit=5", 10, icon, 0, 0)'],
                            lambda c, r: "fail_init: the trace goes on after IGame::Initialize: "
                            + "\n".join(r.calls()[-3:]))]),
    ]),

    # Values set with `wine reg add`: WriteDir moves the write directory under
    # the documents folder (mode 1), and the disk-space guard creates it; an
    # empty one leaves it under the base (5).
    Case("registry", [
        reg_set("WriteDir", "Harrowmere Saves"),
        Launch(name="writedir", args=["--wd", "-frames=0"], channels="FSYS", code=0, checks=[
            that(lambda c, r: WRITEDIR.fullmatch(r.starting("fs::init")) is not None,
                 lambda c, r: "writedir: " + r.starting("fs::init")),
            that(writedir_made, lambda c, r: "writedir: the write directory was not created"),
        ]),
        reg_set("WriteDir", ""),
        Launch(name="writedir_empty", args=["--wd", "-frames=0"], channels="FSYS", checks=[
            that(lambda c, r: r.starting("fs::init") ==
                 f'fs::init("{c.b}HM\\out", 5, "out/cache", false, true)',
                 lambda c, r: "writedir_empty: " + r.starting("fs::init"))]),
    ]),

    # A second instance while the first holds the mutex: the already-running
    # box (default texts, then the registry's; present but empty: the
    # default), exit code 0; "-ami" anywhere in the argument string lets it
    # run. After the first has ended, a plain start runs.
    Case("single_instance", [
        Launch(name="first", args=["--wd", "-frames=600", "-exit=11"], channels="ENGN",
               background=True),
        wait_for_game("first"),
        Launch(name="second", args=["--wd", "-frames=1"], channels="ENGN", relay=True, code=0,
               trace=lambda c: ["GetEngineDllVersion()"],
               box=("Harrowmere is already running", "Harrowmere Error", "00000010")),
        reg_set("AlreadyRunningCaption", "Harrowmere (test)"),
        reg_set("AlreadyRunningText", "Another Harrowmere holds the mutex."),
        Launch(name="second_reg", args=["--wd", "-frames=1"], channels="ENGN", relay=True, code=0,
               box=("Another Harrowmere holds the mutex.", "Harrowmere (test)", "00000010")),
        reg_set("AlreadyRunningCaption", ""),
        Launch(name="second_empty", args=["--wd", "-frames=1"], channels="ENGN", relay=True,
               box=("Another Harrowmere holds the mutex.", "Harrowmere Error", "00000010")),
        Launch(name="ami", args=["--wd", "-frames=1", "-exit=3", "-ami"], channels="ENGN", code=3,
               checks=[line("PostQuitMessage(3)", lambda c, r: "ami: the game did not run")]),
        Launch(name="ami_inside", args=["--wd", "-frames=1", "-exit=4", "x-amix"],
               channels="ENGN", code=4),
        Join(name="first", code=11, checks=[
            line("UninitializeGameScript()", lambda c, r: "first: no orderly end")]),
        Launch(name="after", args=["--wd", "-frames=1", "-exit=6"], channels="ENGN", code=6),
    ]),

    # The data sources with Windows paths: "-game_dir=" with a drive path,
    # "gn=", "pre=", "/repltest" inside another argument. Without a closing
    # '\' the value runs into each path; "gn=" alone is "Engine"; without
    # "--wd" the base is the executable's folder.
    Case("sources", [
        Launch(name="game_dir",
               args=["-game_dir=C:\\Game\\", "gn=Demo", "pre=Extra", "x/repltestx", "-frames=0"],
               code=0,
               trace=lambda c: boot_head("C:\\Game\\Demo\\out", 5, "C:\\Game\\", "Demo", "Extra") +
               ["Net::Repl::RunTest()"] +
               game_lines(c.exe_dir, "false", "Demo",
                          "-game_dir=C:\\Game\\ gn=Demo pre=Extra x/repltestx -frames=0") +
               ["PostQuitMessage(0)"] + teardown()),
        Launch(name="no_slash", args=["-game_dir=D:\\Game", "gn=", "-frames=0"], channels="FSYS",
               checks=[line('fs::add_source("D:\\GameEngine/data0.pak", 1)',
                            lambda c, r: "no_slash: " + r.first("add_source"))]),
        Launch(name="exe_base", args=["-frames=0"], channels="FSYS",
               checks=[line(lambda c: f'fs::add_source("{c.exe_dir}HM/data0.pak", 1)',
                            lambda c, r: "exe_base: " + r.first("add_source"))]),
    ]),

    # The configuration keys from a UTF-16LE game.ini with a byte-order mark
    # in a folder source on drive C:, including a file from another source.
    # The text reaches the launcher in the ANSI code page, 1252 here: É is C9
    # and € is 80 there. Then a key used without its declaration: no key
    # applies, and the parser's error reaches 'ERRR'.
    Case("config_utf16", [
        Do(utf16_game),
        Launch(name="config", args=["-game_dir=C:\\HMGame\\", "-frames=0"], code=0,
               trace=lambda c: boot_head("C:\\HMGame\\HM\\out", 5, "C:\\HMGame\\", "HM") +
               ["CrashShowMessageBox(true)"] +
               [l for locale in ("EN", "DE", encoded("ÉN€", "cp1252"))
                for l in trace_part("locale", B="C:\\HMGame\\", G="HM", L=locale)] +
               game_lines(c.exe_dir + "bin64/game.dll", "true", "HM",
                          "-game_dir=C:\\HMGame\\ -frames=0") +
               ["PostQuitMessage(0)"] + teardown()),
        Do(utf16_undeclared),
        Launch(name="bad_config", args=["-game_dir=C:\\HMGame\\", "-frames=0"], code=0, checks=[
            line(lambda c: f'InitializeGameScript(instance, "{c.exe_dir}", false)',
                 lambda c, r: "bad_config: " + r.found("InitializeGameScript")),
            holding("Parser: cant parse file 'game.ini'",
                    lambda c, r: "bad_config: no parser error"),
            lacking("DataEN", lambda c, r: "bad_config: a key of the faulty file applied"),
        ]),
    ]),

    # The configuration inside a zip archive, HM/data0.pak: its keys apply
    # (the game library named inside reaches InitializeGameScript), and a
    # damaged data1.pak beside it gets one 'ERRR' line naming it, without
    # stopping the run.
    Case("archive", [
        Do(zipped_game),
        Launch(name="archive", args=["-game_dir=C:\\HMZip\\", "-frames=0"],
               channels="ENGN,FSYS,ERRR", code=0, checks=[
                   line(lambda c: f'InitializeGameScript(instance, "{c.exe_dir}zipped/game.dll", '
                        'false)', lambda c, r: "archive: " + r.found("InitializeGameScript")),
                   that(lambda c, r: len(r.grep(ZIP_ERROR)) == 1,
                        lambda c, r: "archive: " + "\n".join(
                            l for l in r.grep("archive") if "add_source" not in l)),
               ]),
    ]),

    # The sample game in a folder whose name holds the cp1252 bytes 80 (€)
    # and 8C (Œ): Wine shows that folder to Linux under the UTF-8 of the two
    # characters, and hands its name to the program in the ANSI code page.
    # The configuration is read whether the base comes from "--wd" or
    # "-game_dir=", and by cblparse --root.
    Case("ansi_dir", [
        sample_copy("Spiel€Œ", "cp1252"),
        Do(ansi_base_holds_80_8c),
        *ansi_runs("ansi", "cp1252"),
        cblparse_root("ansi_tool", "ansi_dir", cwd=lambda c: c.game),
    ]),

    # A base folder whose name ends in a double-byte character with 0x5C as
    # its second byte ("表" is 95 5C in cp932), run with Japanese as the ANSI
    # code page: that byte belongs to the name and is no '\', so the
    # configuration in HM/Data is found, through the launcher and through
    # cblparse --root alike (from the folder above, so that only the root
    # can lead to the file). Wine processes still running keep the code page
    # they started with: Wine restarts before and after.
    Case("dbcs_dir", [
        sample_copy("表", "cp932"),
        Do(japanese_locale),
        Do(dbcs_base_ends_in_5c),
        Do(kill_wineserver),
        *ansi_runs("dbcs", "cp932", env=japanese),
        cblparse_root("dbcs_tool", "dbcs_dir", cwd=lambda c: c.d, env=japanese),
        Do(kill_wineserver),
    ]),

    # The splash as a real window under Xvfb: the dialog from the program's
    # resources, titled from string 160, sized to bitmap 159 and centred,
    # showing the picture pixel for pixel; gone after HideSplashscreen.
    Case("splash", [
        Do(lambda c: c.suite.start_xvfb(c)),
        Launch(name="splash", args=["--wd", "-frames=0"], channels="ENGN", background=True,
               env=lambda c: {"DISPLAY": c.display, "DEMO_SPLASH_MS": "8000"}),
        Do(splash_window),
        Join(name="splash", code=0, checks=[
            line('splash: "Harrowmere" up, 500 x 300, 8 bpp',
                 lambda c, r: "splash: " + r.starting("splash")),
            that(lambda c, r: after_hide(r) == "splash: down",
                 lambda c, r: "splash: not destroyed by HideSplashscreen"),
        ]),
    ]),

    # The disk-space guard on a real small disk: drive T: of the prefix is a
    # 64 MB tmpfs, used as the base directory, so the write directory T:\HM\out
    # lies on it. The box shows the megabytes missing to 200 as statvfs counts
    # the tmpfs's free space, and is answered under Xvfb with the keyboard:
    # Return presses OK (the default button), which stops the start with exit
    # code 0 and no game; Escape presses Cancel, and the game starts.
    Case("disk_guard", [
        Do(tmpfs_drive),
        Do(lambda c: c.suite.start_xvfb(c)),
        *disk_run("ok", "Return", 0, "00000001", [
            lacking("CreateGame", lambda c, r: "disk_ok: the game was created after OK"),
            lacking("add_source", lambda c, r: "disk_ok: data sources mounted after OK"),
        ]),
        *disk_run("cancel", "Escape", 3, "00000002", [
            line('CreateGame("Game", instance, 1, "HM")',
                 lambda c, r: "disk_cancel: no game after Cancel"),
            line("PostQuitMessage(3)", lambda c, r: "disk_cancel: the game did not run"),
        ]),
    ]),

    # The language server: initialize, one document with an error, its
    # diagnostic, shutdown and exit (status 0), over a pipe as an editor
    # drives it.
    Case("lsp", [
        Tool(name="lsp", exe="cblparse-lsp.exe", args=["--stdio"], stdin=lsp_session, code=0,
             code_why=lambda c, r: f"lsp: exit status {r.code}, not 0: "
             + substitution(r.err[:300]),
             checks=[
                 that(lsp_initialized, lambda c, r: "lsp: no initialize result"),
                 that(lsp_musik, lambda c, r: "lsp: no diagnostic for musik: "
                      + substitution(r.out[:600])),
                 that(lsp_shut_down, lambda c, r: "lsp: no shutdown result"),
             ]),
    ], registry=False),
]


def main(argv) -> int:
    names = [case.name for case in CASES]
    if argv[1:] == ["--list"]:
        print("\n".join(n for n in names if n not in ("setup", "cleanup")))
        return 0
    if len(argv) != 4 or argv[3] not in names:
        print(f"usage: {argv[0]} BIN_DIR WORK_DIR CASE (cases: {' | '.join(names)})",
              file=sys.stderr)
        return 2
    # A timeout's signal ends the case through its clean-up like any stop.
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, lambda *_: sys.exit(1))
    return Suite(argv[1], argv[2]).run(CASES[names.index(argv[3])])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
