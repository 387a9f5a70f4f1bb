#!/usr/bin/env python3
"""Checks the tree's layering: every quoted include is spelled from the
project root and names a file that exists, no folder includes from a folder
above it, no two source files share a name, and the table in
docs/conventions.md is the one below.

Usage: scripts/check-layers.py [ROOT]     (exit 0 when clean, 1 otherwise)
       scripts/check-layers.py --table    (prints the table for the docs)

LAYERS is the architecture, bottom up, and its one home: a folder may include
its own files and those of the folders listed for it (None: anything); the
more specific folder wins.
"""
import os
import re
import sys

# The public headers: what an installed copy offers, self-contained, and the
# vocabulary (the UTF-16 code unit, the file system's mount calls) the layers
# above build on.
PUBLIC = ["cblparse/"]
SUPPORT = PUBLIC + ["support/"]
IMPORTS = SUPPORT + ["imports/"]
STANDIN = IMPORTS + ["platform/standins/call_trace/"]
LANGUAGE = SUPPORT + ["language/"]
PARSER = IMPORTS + ["language/", "parser/"]
SYNTAX = PARSER + ["syntax/"]
LSP_PROTOCOL = SUPPORT + ["lsp/protocol/"]
LSP_WORKSPACE = SYNTAX + ["lsp/workspace/"]
LSP_FEATURES = LSP_WORKSPACE + ["lsp/features/"]

# (folders, what they hold, what they may include, the rest of that column)
LAYERS = [
    (["cblparse/"], "the public headers, installed as they are: `cblparse.h` (the parser's whole "
     "public API), the file system's mount calls, the overlay of script texts handed to a parse, "
     "the UTF-16 code unit, the public bounds", [],
     "— (self-contained; every folder may include it)"),
    (["support/"], "byte and UTF-16 string records, code pages, the C-heap wrappers", PUBLIC, ""),
    (["platform/win32_posix/"],
     "the Win32 subset for POSIX: `include/` (`<windows.h>`, `<shlobj.h>`), `src/`", SUPPORT, ""),
    (["imports/"], "the interfaces of the three imported libraries: engine, file system and log "
     "(with the log switch of `filesystem_log_api.h`), crash dump; the overlay's texts "
     "(`text_overlay.cpp`, the parse's other source of files)", IMPORTS, ", `<windows.h>`"),
    (["platform/standins/call_trace/"], "the call-line format the stand-ins' traces share", STANDIN, ""),
    (["platform/standins/filesystem/"], "the file-system and log stand-in", STANDIN, ""),
    (["platform/standins/memdump/"], "the crash-dump stand-in (startup-problem collector)", STANDIN, ""),
    (["platform/standins/engine/"], "the demo engine; `*_win32.cpp` are its real-Windows parts",
     STANDIN + ["resources/"], ""),
    (["language/"], "every rule of the script language once: characters, words, numbers, escapes, "
     "type letters, directive words and conditions, the language's bounds, every message with its "
     "severity", SUPPORT, ""),
    (["parser/"], "`CBLParse` (`script_parser.h`), the tree's code, its binary form and reader", PARSER, ""),
    (["syntax/"], "the lossless syntax tree of a script, built from what the parser reads, "
     "with recovery; the analysis tools run (`cblparse/syntax.h`)", SYNTAX, ""),
    (["launcher/"], "`WinMain` and the boot steps", PARSER + ["resources/"], ""),
    (["tools/"], "`cblparse`, the parser's command-line front end", PARSER, ""),
    # The server serves open documents from the file-system stand-in's
    # in-memory file set, so it runs on the stand-in, never on the game's library.
    (["tools/lsp/"], "`cblparse-lsp`, the language server for editors (`docs/editors.md`)",
     PARSER + ["tools/variables.h", "platform/standins/filesystem/memory_source.h"], ""),
    (["lsp/protocol/"], "the language server's protocol layer: framing, JSON, one handler a method",
     LSP_PROTOCOL, ""),
    (["lsp/workspace/"], "the language server's workspace: documents, files on disk, the overlay, "
     "the include graph, the settings", LSP_WORKSPACE, ""),
    (["lsp/features/"], "the language server's features, plain records in and out (no JSON)",
     LSP_FEATURES, ""),
    (["lsp/"], "`cblparse-lsp`: the server's main and the glue of its three layers",
     LSP_FEATURES + ["lsp/protocol/", "lsp/"], ""),
    (["resources/"], "the Windows program's resources (`resource_ids.h`: plain macros)", [], ""),
    (["tests/", "fuzz/", "bench/"], "tests (mirroring the tree), libFuzzer targets, benchmarks", None, ""),
    # Built against an installed copy: only what the install puts in a prefix.
    (["examples/"], "programs built against an installed parser", PUBLIC, " (what is installed)"),
]
MAY_INCLUDE = {f: (None if allowed is None else allowed + [f])
               for folders, _, allowed, _ in LAYERS for f in folders}
DOC = "docs/conventions.md"
DOC_TABLE = re.compile(r"<!-- layers: .*? -->\n(.*?)<!-- end of layers -->", re.S)
SOURCE_ENDINGS = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def table():
    rows = ["| Folder | Holds | May include |", "|---|---|---|"]
    for folders, holds, allowed, note in LAYERS:
        names = ", ".join(f"`{f}`" for f in folders)
        if allowed is None:
            may = "anything"
        else:
            may = ", ".join(f"`{f}`" for f in allowed if f not in folders) + note
        rows.append(f"| {names} | {holds} | {may or '—'} |")
    return "\n".join(rows) + "\n"


def folder_rule(path):
    best = None
    for folder in MAY_INCLUDE:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    if sys.argv[1:] == ["--table"]:
        sys.stdout.write(table())
        return 0
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    sources = []
    for top in MAY_INCLUDE:
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in ("corpus", "regressions", "fixtures")]
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    sources.append(os.path.relpath(os.path.join(base, name), root))
    problems = []
    by_name = {}
    for path in sorted(set(sources)):
        by_name.setdefault(os.path.basename(path), []).append(path)
        rule = folder_rule(path)
        allowed = MAY_INCLUDE[rule]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            target = match.group(1)
            if not os.path.isfile(os.path.join(root, target)):
                problems.append(f"{path}:{line}: \"{target}\" is not a path from the project root")
                continue
            if allowed is not None and not any(target.startswith(f) for f in allowed):
                problems.append(f"{path}:{line}: {rule} may not include \"{target}\"")
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1:
            problems.append(f"{name} names more than one source file: {', '.join(paths)}")
    with open(os.path.join(root, DOC), encoding="utf-8") as f:
        documented = DOC_TABLE.search(f.read())
    if not documented or documented.group(1) != table():
        problems.append(f"{DOC}: the layer table is not scripts/check-layers.py --table")
    for p in problems:
        print(p)
    print(f"check-layers: {len(sources)} files, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
