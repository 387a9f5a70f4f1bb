#!/usr/bin/env python3
"""Reads a document of `cblparse --json` with Python's own JSON reader, checks
its shape strictly, and writes the tree as lines from which a test rebuilds it
(tests/tools/json_tree.h):

  K NAME                              a keyword; its values follow
  V TYPE VARIABLE MEMBER VALUE...     one value of the last keyword
  {  and  }                           the children of the last keyword

A text is 'x' and the hex of its UTF-8 bytes; VARIABLE and MEMBER are '-' when
absent, MEMBER otherwise the character's code; a string without text is
'null'; a float is the number text of the document, unchanged, or one of
nan, inf and -inf.

Usage: json_tree.py FILE   (exit 1 with the reason on standard error when the
document is not JSON or not of the documented shape)
"""
import json
import sys

FLOAT_WORDS = ("nan", "inf", "-inf")
VECTOR_SIZES = {"vec3": 3, "vec4": 4}
INT_RANGE = range(-2**31, 2**31)


class Fault(Exception):
    pass


class FloatText(str):
    """A number that the document wrote with a '.' or an exponent."""


def reject_constant(name):
    raise Fault("non-JSON constant " + name)


def unique_members(pairs):
    names = [name for name, _ in pairs]
    if len(set(names)) != len(names):
        raise Fault("an object names a member twice: %r" % names)
    return dict(pairs)


def text(value, where):
    if not isinstance(value, str):
        raise Fault("%s: not a string: %r" % (where, value))
    try:
        return "x" + value.encode("utf-8").hex()
    except UnicodeEncodeError:
        raise Fault("%s: a lone surrogate: %r" % (where, value))


def float_text(value, where):
    if isinstance(value, FloatText) or value in FLOAT_WORDS:
        return str(value)
    raise Fault("%s: not a float: %r" % (where, value))


def value_line(param, where):
    if not isinstance(param, dict):
        raise Fault("%s: not an object" % where)
    keys = set(param)
    if not {"type", "value"} <= keys or keys - {"type", "value", "variable", "member"}:
        raise Fault("%s: members %s" % (where, sorted(keys)))
    kind, value = param["type"], param["value"]
    variable = text(param["variable"], where) if "variable" in param else "-"
    member = "-"
    if "member" in param:
        if not isinstance(param["member"], str) or len(param["member"]) != 1:
            raise Fault("%s: member %r is not one character" % (where, param["member"]))
        member = str(ord(param["member"]))
    if kind == "int":
        if type(value) is not int or value not in INT_RANGE:
            raise Fault("%s: not a 32-bit int: %r" % (where, value))
        values = [str(value)]
    elif kind == "float":
        values = [float_text(value, where)]
    elif kind == "string":
        values = ["null" if value is None else text(value, where)]
    elif kind in VECTOR_SIZES:
        if not isinstance(value, list) or len(value) != VECTOR_SIZES[kind]:
            raise Fault("%s: not a %s: %r" % (where, kind, value))
        values = [float_text(v, where) for v in value]
    else:
        raise Fault("%s: unknown type %r" % (where, kind))
    return " ".join(["V", kind, variable, member] + values)


def keyword_lines(document):
    """The lines of the whole tree, walked with a stack (no recursion)."""
    if not isinstance(document, list):
        raise Fault("the document is not an array")
    lines = []
    end = object()
    levels = [iter(document)]
    while levels:
        keyword = next(levels[-1], end)
        if keyword is end:
            levels.pop()
            if levels:
                lines.append("}")
            continue
        if not isinstance(keyword, dict) or set(keyword) != {"name", "params", "children"}:
            raise Fault("not a keyword object: %r" % (keyword,))
        where = "keyword %r" % (keyword["name"],)
        lines.append("K " + text(keyword["name"], where))
        if not isinstance(keyword["params"], list) or not isinstance(keyword["children"], list):
            raise Fault(where + ": params and children must be arrays")
        lines.extend(value_line(p, where) for p in keyword["params"])
        if keyword["children"]:
            lines.append("{")
            levels.append(iter(keyword["children"]))
    return lines


def main():
    try:
        with open(sys.argv[1], "rb") as f:
            raw = f.read()
        document = json.loads(raw.decode("utf-8"), parse_float=FloatText,
                              parse_constant=reject_constant,
                              object_pairs_hook=unique_members)
        lines = keyword_lines(document)
    except (Fault, ValueError) as fault:
        sys.stderr.write("json_tree.py: %s\n" % fault)
        return 1
    sys.stdout.write("".join(line + "\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
