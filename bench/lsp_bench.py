#!/usr/bin/env python3
"""Times cblparse-lsp as an editor uses it: didChange to the matching
publishDiagnostics, and the server's memory over many edits.

Usage: bench/lsp_bench.py SERVER WORKDIR [EDITS_TIMED [EDITS_LONG]]

Writes into WORKDIR a 1 MiB entry script (game.ini) that includes 50 files,
starts SERVER --stdio with WORKDIR as its root, opens game.ini, then:
- latency: EDITS_TIMED (50) edits, each one value changed in a line spread over
  the script, one at a time; for each, the time from writing the didChange to
  reading the publishDiagnostics of game.ini (every edit parses the whole
  script and its includes); p50, p95 and the worst;
- outline: the time of a documentSymbol request on the 1 MiB script, over
  10 requests (p50 and the worst);
- requests: every other request the server answers, on the 1 MiB script, each
  REQUESTS times (20; 5 when EDITS_TIMED is under 10) at places spread over
  it: the time from writing the request to having read its whole answer
  (the answer's JSON decoding in Python is left out); p50 and p95;
- memory: the server's peak resident size (VmHWM, Linux) after 10 edits and
  after EDITS_LONG (1000) edits, and the ratio.
Prints a small table and the figures as KEY=VALUE lines.
"""
import json
import os
import subprocess
import sys
import time

INCLUDES = 50
TARGET_BYTES = 1 << 20


def write_tree(work):
    os.makedirs(os.path.join(work, "parts"), exist_ok=True)
    head = ["!light(v3 position, f range, s name)", "!group(s)", "!count(i)",
            "$range(f, 25)", "$title(s, \"bench\")"]
    for n in range(INCLUDES):
        with open(os.path.join(work, "parts", f"part{n}.ini"), "w") as f:
            f.write(f"!part{n}(i, f)\n")
            for k in range(40):
                f.write(f"part{n}({k}, {k}.5) count({k})\n")
    lines = list(head)
    size = sum(len(x) + 1 for x in lines)
    call = 0
    per_include = TARGET_BYTES // INCLUDES
    next_include = per_include
    included = 0
    while size < TARGET_BYTES:
        if size >= next_include and included < INCLUDES:
            line = f"!include(\"parts/part{included}.ini\")"
            included += 1
            next_include += per_include
        elif call % 20 == 0:
            line = f"group(\"g{call}\") {{ count({call}) }}"
        else:
            line = f"light([{call % 7}, {call % 11}.5, -{call % 5}], range, \"l{call}\")"
        call += 1
        lines.append(line)
        size += len(line) + 1
    while included < INCLUDES:
        lines.append(f"!include(\"parts/part{included}.ini\")")
        included += 1
    text = "\n".join(lines) + "\n"
    with open(os.path.join(work, "game.ini"), "w") as f:
        f.write(text)
    return text


class Server:
    def __init__(self, server, work):
        self.proc = subprocess.Popen([server, "--stdio"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buffer = bytearray()

    def send(self, message):
        body = json.dumps(message).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def read(self):
        return json.loads(self.read_raw())

    def read_raw(self):
        # A bytearray grows in place: the bench times the server, not the
        # copies of a large answer.
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += os.read(self.proc.stdout.fileno(), 1 << 16)
        header, rest = bytes(self.buffer).split(b"\r\n\r\n", 1)
        length = int(header.split(b":")[1])
        rest = bytearray(rest)
        while len(rest) < length:
            rest += os.read(self.proc.stdout.fileno(), 1 << 20)
        self.buffer = bytearray(rest[length:])
        return bytes(rest[:length])

    def request(self, rid, method, params):
        """Sends a request; the seconds until its whole answer was read, and the answer."""
        start = time.perf_counter()
        self.send({"jsonrpc": "2.0", "id": rid, "method": method, "params": params})
        while True:
            raw = self.read_raw()
            took = time.perf_counter() - start
            m = json.loads(raw)
            if m.get("id") == rid and "method" not in m:
                return took, m

    def wait_for(self, predicate):
        while True:
            m = self.read()
            if predicate(m):
                return m

    def peak_kib(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0


def quantile(times, p):
    """The p-th percentile of `times` (seconds), in milliseconds."""
    ordered = sorted(times)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))] * 1000


def time_requests(s, uri, lines, count):
    """Each request the server answers, `count` times at places spread over the
    script: (label, key, [seconds])."""
    light_lines = [i for i, l in enumerate(lines) if l.startswith("light(")]
    group_lines = [i for i, l in enumerate(lines) if l.startswith("group(")]
    doc = {"uri": uri}
    rid = [1000]

    def spread(rows, k):
        return rows[(k * 7919) % len(rows)]

    def at(line, character):
        return {"textDocument": doc, "position": {"line": line, "character": character}}

    def screen(line):
        # What an editor shows: about 60 lines.
        return {"start": {"line": line, "character": 0}, "end": {"line": line + 60, "character": 0}}

    plans = [
        ("hover", "hover", "textDocument/hover", lambda k: at(spread(light_lines, k), 2)),
        ("definition", "definition", "textDocument/definition",
         lambda k: at(spread(light_lines, k), 2)),
        ("completion", "completion", "textDocument/completion",
         lambda k: at(spread(light_lines, k), 6)),
        ("signatureHelp", "signature_help", "textDocument/signatureHelp",
         lambda k: at(spread(light_lines, k), 8)),
        ("documentSymbol", "document_symbol", "textDocument/documentSymbol",
         lambda k: {"textDocument": doc}),
        ("formatting", "formatting", "textDocument/formatting",
         lambda k: {"textDocument": doc, "options": {"tabSize": 4, "insertSpaces": True}}),
        ("rangeFormatting", "range_formatting", "textDocument/rangeFormatting",
         lambda k: {"textDocument": doc, "range": screen(spread(light_lines, k)),
                    "options": {"tabSize": 4, "insertSpaces": True}}),
        ("references", "references", "textDocument/references",
         lambda k: dict(at(spread(group_lines, k), 2), context={"includeDeclaration": True})),
        ("documentHighlight", "document_highlight", "textDocument/documentHighlight",
         lambda k: at(spread(group_lines, k), 2)),
        ("prepareRename", "prepare_rename", "textDocument/prepareRename",
         lambda k: at(spread(group_lines, k), 2)),
        ("rename", "rename", "textDocument/rename",
         lambda k: dict(at(spread(group_lines, k), 2), newName="cluster")),
        ("codeAction", "code_action", "textDocument/codeAction",
         lambda k: {"textDocument": doc, "range": screen(spread(light_lines, k)),
                    "context": {"diagnostics": []}}),
        ("semanticTokens/full", "semantic_tokens_full", "textDocument/semanticTokens/full",
         lambda k: {"textDocument": doc}),
        ("semanticTokens/range", "semantic_tokens_range", "textDocument/semanticTokens/range",
         lambda k: {"textDocument": doc, "range": screen(spread(light_lines, k))}),
        ("foldingRange", "folding_range", "textDocument/foldingRange",
         lambda k: {"textDocument": doc}),
        ("documentLink", "document_link", "textDocument/documentLink",
         lambda k: {"textDocument": doc}),
        ("inlayHint", "inlay_hint", "textDocument/inlayHint",
         lambda k: {"textDocument": doc, "range": screen(spread(light_lines, k))}),
        ("workspace/symbol", "workspace_symbol", "workspace/symbol",
         lambda k: {"query": "part%d" % (k % INCLUDES)}),
    ]
    out = []
    for label, key, method, params in plans:
        took = []
        for k in range(count):
            rid[0] += 1
            seconds, m = s.request(rid[0], method, params(k))
            if "error" in m:
                sys.exit(f"bench: {method} failed: {m['error']}")
            took.append(seconds)
        out.append((label, key, took))
    return out


def main():
    server_path, work = sys.argv[1], sys.argv[2]
    timed = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    long_run = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    text = write_tree(work)
    lines = text.split("\n")
    uri = "file://" + os.path.abspath(os.path.join(work, "game.ini"))
    s = Server(server_path, work)
    s.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
            "params": {"rootUri": "file://" + os.path.abspath(work), "capabilities": {},
                       "initializationOptions": {"entries": ["game.ini"]}}})
    s.wait_for(lambda m: m.get("id") == 1)
    s.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    s.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
            "params": {"textDocument": {"uri": uri, "languageId": "cbl", "version": 1,
                                        "text": text}}})
    first = s.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                       and m["params"]["uri"] == uri)
    if first["params"]["diagnostics"]:
        sys.exit("bench: the generated script is not clean: %s" % first["params"]["diagnostics"][0])

    version = [1]
    light_lines = [i for i, l in enumerate(lines) if l.startswith("light(")]

    def edit(k):
        # Each edit rewrites the count of a light's first component: the same
        # length, so every line keeps its place.
        line = light_lines[(k * 7919) % len(light_lines)]
        version[0] += 1
        s.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri, "version": version[0]},
                           "contentChanges": [{"range": {"start": {"line": line, "character": 7},
                                                         "end": {"line": line, "character": 8}},
                                               "text": str(k % 10)}]}})
        start = time.perf_counter()
        m = s.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                       and m["params"]["uri"] == uri)
        if m["params"]["diagnostics"]:
            sys.exit("bench: an edit made the script unclean")
        return time.perf_counter() - start

    times = sorted(edit(k) for k in range(timed))
    def pct(p):
        return times[min(len(times) - 1, int(round(p / 100.0 * (len(times) - 1))))] * 1000

    outline = []
    for k in range(10):
        start = time.perf_counter()
        s.send({"jsonrpc": "2.0", "id": 100 + k, "method": "textDocument/documentSymbol",
                "params": {"textDocument": {"uri": uri}}})
        m = s.wait_for(lambda m, k=k: m.get("id") == 100 + k)
        outline.append(time.perf_counter() - start)
        if not m.get("result"):
            sys.exit("bench: no outline")
    outline.sort()

    request_times = time_requests(s, uri, lines, 20 if timed >= 10 else 5)

    # The memory figures come from a run of their own, from its first edit.
    s.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    s.wait_for(lambda m: m.get("id") == 2)
    s.send({"jsonrpc": "2.0", "method": "exit"})
    s.proc.wait()

    s = Server(server_path, work)
    s.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
            "params": {"rootUri": "file://" + os.path.abspath(work), "capabilities": {},
                       "initializationOptions": {"entries": ["game.ini"]}}})
    s.wait_for(lambda m: m.get("id") == 1)
    s.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
            "params": {"textDocument": {"uri": uri, "languageId": "cbl", "version": 1,
                                        "text": text}}})
    s.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics")
    version[0] = 1
    for k in range(10):
        edit(k)
    peak10 = s.peak_kib()
    for k in range(10, long_run):
        edit(k)
    peak_long = s.peak_kib()
    s.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    s.wait_for(lambda m: m.get("id") == 2)
    s.send({"jsonrpc": "2.0", "method": "exit"})
    code = s.proc.wait()

    print(f"script: {len(text.encode())} bytes, {INCLUDES} includes; {timed} timed edits")
    print(f"{'didChange -> publishDiagnostics':34} p50 {pct(50):7.2f} ms   p95 {pct(95):7.2f} ms"
          f"   worst {times[-1] * 1000:7.2f} ms")
    print(f"{'documentSymbol (outline)':34} p50 {outline[len(outline) // 2] * 1000:7.2f} ms"
          f"   worst {outline[-1] * 1000:7.2f} ms")
    print(f"{'peak RSS after 10 edits':34} {peak10 / 1024:7.1f} MiB")
    print(f"{f'peak RSS after {long_run} edits':34} {peak_long / 1024:7.1f} MiB"
          f"   ({(peak_long / peak10 - 1) * 100:+.1f} %)")
    print(f"latency_p50_ms={pct(50):.2f}")
    print(f"latency_p95_ms={pct(95):.2f}")
    print(f"outline_p50_ms={outline[len(outline) // 2] * 1000:.2f}")
    for name, key, took in request_times:
        print(f"{name:34} p50 {quantile(took, 50):7.2f} ms   p95 {quantile(took, 95):7.2f} ms")
    for name, key, took in request_times:
        print(f"{key}_p50_ms={quantile(took, 50):.2f}")
        print(f"{key}_p95_ms={quantile(took, 95):.2f}")
    print(f"peak_kib_10={peak10}")
    print(f"peak_kib_{long_run}={peak_long}")
    print(f"server_exit={code}")


if __name__ == "__main__":
    main()
