#!/usr/bin/env python3
"""Checks the tree's layering: every quoted include is spelled from the
project root and names a file that exists, no folder includes from a folder
above it, and no two source files share a name.

Usage: scripts/check-layers.py [ROOT]     (exit 0 when clean, 1 otherwise)

The table below is the architecture; docs/conventions.md explains it. A folder
may include its own files and those of the folders listed for it; the more
specific folder wins. Tests, fuzz targets and benchmarks sit on top and may
include anything.
"""
import os
import re
import sys

SUPPORT = ["support/"]
WIN32 = SUPPORT + ["platform/win32_posix/"]
IMPORTS = SUPPORT + ["imports/"]
STANDIN = IMPORTS + ["platform/standins/call_trace/"]
PARSER = IMPORTS + ["parser/"]

MAY_INCLUDE = {
    "support/": SUPPORT,
    "platform/win32_posix/": WIN32,
    "imports/": IMPORTS,
    "platform/standins/call_trace/": STANDIN,
    "platform/standins/filesystem/": STANDIN + ["platform/standins/filesystem/"],
    "platform/standins/memdump/": STANDIN + ["platform/standins/memdump/"],
    "platform/standins/engine/": STANDIN + ["platform/standins/engine/", "resources/"],
    "parser/": PARSER,
    "launcher/": PARSER + ["launcher/", "resources/"],
    # The tool runs the parser over the file-system stand-in and sets its log.
    "tools/": PARSER + ["tools/", "platform/standins/filesystem/"],
    # The language server: the tool's layer, and the tool's variable table
    # (tools/variables.h), but nothing of the server reaches the tool's other
    # files' folder above it.
    "tools/lsp/": PARSER + ["tools/lsp/", "tools/variables.h", "platform/standins/filesystem/"],
    "resources/": ["resources/"],
    "bench/": None,
    "fuzz/": None,
    "tests/": None,
    # Built against an installed copy: only what the install puts in a prefix.
    "examples/": PARSER,
}

SOURCE_ENDINGS = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_rule(path):
    best = None
    for folder in MAY_INCLUDE:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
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
    for p in problems:
        print(p)
    print(f"check-layers: {len(sources)} files, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
