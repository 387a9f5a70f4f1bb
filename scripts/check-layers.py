#!/usr/bin/env python3
"""Checks the tree's layering: every quoted include is spelled from the
project root and names a file that exists, no folder includes from a folder
above it, no target links a target of a folder above it (CMakeLists.txt), no
two source files share a name, and the table in docs/conventions.md is the one
below.

Usage: scripts/check-layers.py [ROOT]     (exit 0 when clean, 1 otherwise)
       scripts/check-layers.py --table    (prints the table for the docs)

LAYERS is the architecture, bottom up, and its one home: a folder may include
its own files and those of the folders listed for it (None: anything); the
more specific folder wins. A folder listed covers its files and its
subfolders, but not a subfolder with a rule of its own: that one must be
listed by name. A file listed covers that file alone.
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
    (["tools/"], "`cblparse`, the parser's command-line front end (with `--format` and "
     "`--lint` over the syntax layer)", SYNTAX, ""),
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
# The libraries behind imports/: the stand-ins answer its calls and the Win32
# subset is the <windows.h> it is spelled in. Which implementation a program
# gets is chosen when it is linked, so a folder that may include imports/ may
# link them (their headers it still may not include).
LINKED_BEHIND = {
    "platform/standins/filesystem/": "imports/",
    "platform/standins/memdump/": "imports/",
    "platform/standins/engine/": "imports/",
    "platform/win32_posix/": "imports/",
}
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


def covers(entry, path):
    """Whether the allowed `entry` (a folder ending in '/', or a file) takes
    in `path`: a folder not its subfolders that have a rule of their own."""
    if not entry.endswith("/"):
        return path == entry
    if not path.startswith(entry):
        return False
    rule = folder_rule(path)
    return rule is None or len(rule) <= len(entry)


def may_use(allowed, path):
    return allowed is None or any(covers(entry, path) for entry in allowed)


# ---- CMake link dependencies ----

CMAKE_COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(", re.I)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
                 "LINK_INTERFACE_LIBRARIES", "debug", "optimized", "general"}


def cmake_commands(text):
    """(command, arguments, line) of each target command, comments dropped."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in CMAKE_COMMAND.finditer(text):
        depth, end = 1, match.end()
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        arguments = text[match.end():end - 1].split()
        yield match.group(1).lower(), arguments, text.count("\n", 0, match.start()) + 1


def linked_name(item):
    """The target an item of target_link_libraries names, or None: the value
    of a generator expression; variables and namespaced (imported) names are
    not the tree's."""
    while item.startswith("$<") and item.endswith(">") and ":" in item:
        item = item[item.index(":") + 1:-1]
    if item in LINK_KEYWORDS or "$" in item or "::" in item or not item:
        return None
    return item


def check_links(root, cmake_files):
    """Problems with the links between the tree's own targets: a target links
    only targets of the folders its folder may include (LINKED_BEHIND aside)."""
    defined, links = {}, []
    for path in cmake_files:
        folder = os.path.dirname(path) + "/"
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for command, arguments, line in cmake_commands(f.read()):
                if not arguments:
                    continue
                if command == "target_link_libraries":
                    links.extend((path, line, arguments[0], item) for item in arguments[1:])
                elif "$" not in arguments[0] and "ALIAS" not in arguments[1:2]:
                    defined[arguments[0]] = folder
    problems = []
    for path, line, target, item in links:
        name = linked_name(item)
        if target not in defined or name not in defined:
            continue  # not the tree's: a variable's target or an outside library
        rule = folder_rule(defined[target])
        allowed = MAY_INCLUDE.get(rule)
        if may_use(allowed, defined[name]):
            continue
        behind = folder_rule(defined[name])
        if behind in LINKED_BEHIND and may_use(allowed, LINKED_BEHIND[behind]):
            continue
        problems.append(f"{path}:{line}: {target} ({rule}) may not link {name} "
                        f"({defined[name]})")
    return problems


def main():
    if sys.argv[1:] == ["--table"]:
        sys.stdout.write(table())
        return 0
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    sources, cmake_files = [], set()
    for top in MAY_INCLUDE:
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs
                       if d not in ("corpus", "regressions", "fixtures", "node_modules")]
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    sources.append(os.path.relpath(os.path.join(base, name), root))
                elif name == "CMakeLists.txt":
                    cmake_files.add(os.path.relpath(os.path.join(base, name), root))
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
            if not may_use(allowed, target):
                problems.append(f"{path}:{line}: {rule} may not include \"{target}\"")
    problems += check_links(root, sorted(cmake_files))
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1:
            problems.append(f"{name} names more than one source file: {', '.join(paths)}")
    with open(os.path.join(root, DOC), encoding="utf-8") as f:
        documented = DOC_TABLE.search(f.read())
    if not documented or documented.group(1) != table():
        problems.append(f"{DOC}: the layer table is not scripts/check-layers.py --table")
    for p in problems:
        print(p)
    print(f"check-layers: {len(sources)} files, {len(cmake_files)} CMakeLists.txt, "
          f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
