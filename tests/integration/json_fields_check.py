#!/usr/bin/env python3
"""Checks JSON lines on standard input against a field table in README.md.

usage: json_fields_check.py README.md NAME < lines
The table between <!-- json-fields: NAME --> and <!-- /json-fields --> lists
every field (`a`, `list[].b`) with its JSON type; each line must have exactly
those fields, each of its type."""
import json
import re
import sys

TYPES = {
    "string": lambda v: isinstance(v, str),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "boolean": lambda v: isinstance(v, bool),
    "array": lambda v: isinstance(v, list),
    "object": lambda v: isinstance(v, dict),
}


def documented(readme, name):
    text = open(readme, encoding="utf-8").read()
    block = re.search(r"<!-- json-fields: %s -->(.*?)<!-- /json-fields -->" % re.escape(name), text, re.S)
    if not block:
        sys.exit("no field table %r in %s" % (name, readme))
    fields = {}
    for path, kind in re.findall(r"^\| `([^`]+)` \| (\w+) \|", block.group(1), re.M):
        if kind not in TYPES:
            sys.exit("unknown type %r for %s" % (kind, path))
        fields[path] = kind
    return fields


def check(obj, fields, prefix, where):
    expected = {p[len(prefix):] for p in fields if p.startswith(prefix) and "." not in p[len(prefix):]}
    errors = []
    if set(obj) != expected:
        errors.append("%s: fields %s, documented %s" % (where, sorted(obj), sorted(expected)))
    for key, value in obj.items():
        path = prefix + key
        if path in fields and not TYPES[fields[path]](value):
            errors.append("%s: %s is %r, documented as %s" % (where, path, value, fields[path]))
        if isinstance(value, list) and any(p.startswith(path + "[].") for p in fields):
            for i, item in enumerate(value):
                errors += check(item, fields, path + "[].", "%s %s[%d]" % (where, path, i))
    return errors


def main():
    fields = documented(sys.argv[1], sys.argv[2])
    lines = [line for line in sys.stdin if line.strip()]
    if not lines:
        sys.exit("no output to check")
    errors = []
    for number, line in enumerate(lines, 1):
        errors += check(json.loads(line), fields, "", "line %d" % number)
    if errors:
        sys.exit("\n".join(errors[:20]))
    print("%d lines match the %d documented fields" % (len(lines), len(fields)))


main()
