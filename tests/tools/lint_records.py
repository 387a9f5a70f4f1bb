#!/usr/bin/env python3
"""Reads the output of `cblparse --lint` back for the tests
(tests/tools/cblparse_lint_test.cpp).

  lint_records.py JSON_FILE [MATCHER_FILE TEXT_FILE]

Reads a `--lint --json` document with Python's own JSON reader, checks its
shape strictly (every record has exactly the documented members, of the
documented types) and writes each record as the line the text form gives for
it, so that a test can hold the two forms against each other.

With MATCHER_FILE and TEXT_FILE, also applies the regexp of that GitHub
Actions problem matcher to every line of the text form, and checks that each
line matches and that what it takes (file, line, column, severity, message)
is the JSON record of the same rank.

Exit 1 with the reason on standard error at the first fault.
"""
import json
import re
import sys

RECORD_KEYS = {"file", "line", "column", "end", "severity", "message"}
MATCHED = ("file", "line", "column", "severity", "message")


class Fault(Exception):
    pass


def unique_members(pairs):
    names = [name for name, _ in pairs]
    if len(set(names)) != len(names):
        raise Fault("a member given twice: " + repr(names))
    return dict(pairs)


def position(value, what):
    if type(value) is not int or value < 1:
        raise Fault(what + " is not a 1-based number: " + repr(value))
    return value


def read_records(path):
    with open(path, encoding="utf-8") as f:
        document = json.load(f, object_pairs_hook=unique_members)
    if not isinstance(document, list):
        raise Fault("the document is not an array")
    records = []
    for record in document:
        if not isinstance(record, dict) or set(record) != RECORD_KEYS:
            raise Fault("not a record of the documented members: " + repr(record))
        end = record["end"]
        if not isinstance(end, dict) or set(end) != {"line", "column"}:
            raise Fault("'end' is not {line, column}: " + repr(end))
        begin = (position(record["line"], "line"), position(record["column"], "column"))
        if (position(end["line"], "end line"), position(end["column"], "end column")) < begin:
            raise Fault("a record ends before it begins: " + repr(record))
        if record["severity"] not in ("error", "warning"):
            raise Fault("unknown severity: " + repr(record["severity"]))
        for key in ("file", "message"):
            if not isinstance(record[key], str):
                raise Fault(key + " is not a string: " + repr(record))
        records.append(record)
    return records


def one_line(text):
    return text.replace("\n", "\\n").replace("\r", "\\r")


def line_of(record):
    return "%s:%d:%d: %s: %s" % (one_line(record["file"]), record["line"], record["column"],
                                 record["severity"], one_line(record["message"]))


def check_matcher(matcher_path, text_path, records):
    with open(matcher_path, encoding="utf-8") as f:
        matchers = json.load(f)["problemMatcher"]
    if len(matchers) != 1 or len(matchers[0]["pattern"]) != 1:
        raise Fault("expected one matcher of one pattern")
    pattern = matchers[0]["pattern"][0]
    regexp = re.compile(pattern["regexp"])
    with open(text_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if len(lines) != len(records):
        raise Fault("%d lines but %d records" % (len(lines), len(records)))
    for line, record in zip(lines, records):
        match = regexp.search(line)
        if not match:
            raise Fault("the matcher does not read: " + line)
        taken = {key: match.group(pattern[key]) for key in MATCHED}
        wanted = {key: one_line(str(record[key])) for key in MATCHED}
        if taken != wanted:
            raise Fault("the matcher reads %r as %r, not %r" % (line, taken, wanted))


def main(argv):
    try:
        if len(argv) not in (2, 4):
            raise Fault("usage: lint_records.py JSON_FILE [MATCHER_FILE TEXT_FILE]")
        records = read_records(argv[1])
        if len(argv) == 4:
            check_matcher(argv[2], argv[3], records)
        for record in records:
            print(line_of(record))
    except (Fault, ValueError, KeyError, OSError) as fault:
        print("lint_records.py: %s" % fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
