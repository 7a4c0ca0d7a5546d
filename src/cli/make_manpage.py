#!/usr/bin/env python3
"""Writes the manual page vok(1) from the help texts of the built tool: the
overview of `vok --help`, then each command's `--help`, with the option
lists as tagged paragraphs. The page says what the program says.

Usage: make_manpage.py VOK OUTPUT
"""
import re
import subprocess
import sys

COMMANDS = ["l", "t", "x", "a", "sfx"]

EXIT_CODES = [
    ("0", "success"), ("1", "warning: nothing extracted, or security information not applied"),
    ("2", "fatal error, or a bad command line"), ("3", "damaged data (CRC or headers)"),
    ("5", "write error"), ("6", "cannot open a file"), ("8", "out of memory"),
    ("9", "cannot create a file or folder"), ("255", "user break"),
]


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def run(vok, *arguments):
    return subprocess.run([vok, *arguments], check=True, capture_output=True, text=True).stdout


def option_lines(text):
    """troff for a help text: its usage line, its prose, its option list."""
    out = []
    lines = text.rstrip("\n").split("\n")
    usage = lines.pop(0)
    out.append(".PP\n.B %s\n.br" % escape(usage.replace("usage: ", "")))
    for line in lines:
        option = re.match(r"^  ((?:-\S|    --)\S*.*?)(?:\s{2,}(.*))?$", line)
        continued = re.match(r"^\s{10,}(\S.*)$", line)
        if continued and out and out[-1] != ".PP":
            out.append(escape(continued.group(1)))
        elif option:
            out.append(".TP\n.B %s" % escape(option.group(1).strip()))
            if option.group(2):
                out.append(escape(option.group(2)))
        elif line.strip():
            out.append(escape(line.strip()))
        else:
            out.append(".PP")
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    vok, output = sys.argv[1:]
    version = run(vok, "--version").split()[-1]
    overview = run(vok, "--help")
    page = [
        '.TH VOK 1 "" "vok %s" "User Commands"' % version,
        ".SH NAME",
        "vok \\- make, list, test and extract Vok archives and self\\-extracting installers",
        ".SH SYNOPSIS",
    ]
    for command in COMMANDS:
        page.append(".B " + escape(run(vok, command, "--help").split("\n")[0].replace("usage: ", "")))
        page.append(".br")
    page.append(".B vok \\-\\-version")
    page.append(".SH DESCRIPTION")
    for line in overview.split("\n")[1:]:
        match = re.match(r"^  (\S+)\s+(.*)$", line)
        if match:
            page.append(".TP\n.B %s\n%s" % (escape(match.group(1)), escape(match.group(2))))
        elif line.strip() and line.strip() != "commands:":
            page.append(".PP\n" + escape(line.strip()))
    page.append(".SH COMMANDS")
    for command in COMMANDS:
        page.append(".SS vok %s" % command)
        page.append(option_lines(run(vok, command, "--help")))
    page.append(".SH EXIT STATUS")
    for code, meaning in EXIT_CODES:
        page.append(".TP\n.B %s\n%s" % (code, escape(meaning)))
    page.append(".SH FILES")
    page.append(".TP\n.I vok\\-sfx.exe, vok\\-sfx\\-admin.exe\n"
                "The installer stubs `vok sfx' puts in front of the archive, looked up next to vok and in "
                ".I ../lib/vok\nbeside its folder (the environment variables VOK_SFX_STUB and "
                "VOK_SFX_ADMIN_STUB name others).")
    with open(output, "w") as out:
        out.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
