#!/usr/bin/env python3
"""Writes the stub's string table from the built-in English texts of
src/common/messages.cpp, so that the two can never differ.

Usage: make_strings.py MESSAGES_H MESSAGES_CPP OUTPUT_RC
"""
import re
import sys


def c_string(literal_parts):
    """The value of adjacent C string literals (simple escapes only)."""
    escapes = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "'": "'"}
    text = ""
    for part in literal_parts:
        i = 0
        while i < len(part):
            if part[i] == "\\":
                if part[i + 1] not in escapes:
                    sys.exit("unsupported escape \\%s in %r" % (part[i + 1], part))
                text += escapes[part[i + 1]]
                i += 2
            else:
                text += part[i]
                i += 1
    return text


def rc_string(text):
    """A resource-script string literal: quotes doubled, line feeds and
    backslashes escaped."""
    out = ""
    for character in text:
        if character == '"':
            out += '""'
        elif character == "\\":
            out += "\\\\"
        elif character == "\n":
            out += "\\n"
        elif character == "\t":
            out += "\\t"
        elif 32 <= ord(character) < 127:
            out += character
        else:
            sys.exit("character outside printable ASCII in %r" % text)
    return '"' + out + '"'


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    header = open(sys.argv[1]).read()
    source = open(sys.argv[2]).read()
    ids = {name: int(value) for name, value in re.findall(r"\b(kMsg\w+)\s*=\s*(\d+)", header)}
    entries = re.findall(r'\{\s*(kMsg\w+)\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', source)
    if not entries:
        sys.exit("no messages found in " + sys.argv[2])
    lines = ["// Generated from src/common/messages.cpp by src/res/make_strings.py; do not edit.",
             "STRINGTABLE", "BEGIN"]
    for name, literals in entries:
        if name not in ids:
            sys.exit("unknown message id " + name)
        text = c_string(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
        lines.append("  %d, %s" % (ids[name], rc_string(text)))
    lines.append("END")
    with open(sys.argv[3], "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
