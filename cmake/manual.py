#!/usr/bin/env python3
"""Renders a program's manual source (data/man/PROGRAM.txt) as a manual page,
as the C++ header of its --help text, or (kestrion-cli) as bash completion,
so that the three cannot drift apart.

  manual.py man SOURCE OUT.1 VERSION DATE
  manual.py help SOURCE OUT.h SYMBOL
  manual.py text SOURCE                 (the --help text on standard output)
  manual.py completion SOURCE TEMPLATE OUT

Source format, one construct per block of lines:
  PROGRAM(SECTION) -- summary           first line
  # TITLE                               a section; "# TITLE {help}" also goes into --help
  : TERM                                a definition (option, command); the
  text...                               following lines up to a blank line describe it
      verbatim                          lines indented by four blanks
  text...                               anything else: a paragraph, up to a blank line
In SYNOPSIS every line is one form of the command line (continuation lines
start with blanks).
"""
import re
import sys
import textwrap

WIDTH = 79
TERM_COLUMN = 20


class Block:
    def __init__(self, kind, term="", lines=None):
        self.kind = kind  # "para", "item", "verbatim"
        self.term = term
        self.lines = lines or []


class Section:
    def __init__(self, title, in_help):
        self.title = title
        self.in_help = in_help
        self.blocks = []


def parse(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    header = re.match(r"^(\S+)\((\d)\) -- (.+)$", lines[0])
    if not header:
        sys.exit(f"{path}:1: the first line must read 'PROGRAM(SECTION) -- summary'")
    name, section, summary = header.groups()
    sections = []
    current = None
    block = None
    for number, line in enumerate(lines[1:], start=2):
        if line.startswith("# "):
            title = line[2:].strip()
            in_help = title.endswith("{help}")
            current = Section(title.replace("{help}", "").strip(), in_help)
            sections.append(current)
            block = None
            continue
        if current is None:
            if line.strip():
                sys.exit(f"{path}:{number}: text before the first section")
            continue
        if not line.strip():
            if block is not None and block.kind != "verbatim":
                block = None
            elif block is not None:
                block.lines.append("")
            continue
        if line.startswith(": "):
            block = Block("item", line[2:].strip())
            current.blocks.append(block)
        elif line.startswith("    ") and current.title != "SYNOPSIS":
            if block is None or block.kind != "verbatim":
                block = Block("verbatim")
                current.blocks.append(block)
            block.lines.append(line[4:])
        elif block is None or block.kind == "verbatim":
            if block is not None:
                while block.lines and not block.lines[-1]:
                    block.lines.pop()
            block = Block("para", lines=[line.strip()] if current.title != "SYNOPSIS" else [line])
            current.blocks.append(block)
        else:
            block.lines.append(line.strip() if current.title != "SYNOPSIS" else line)
    for s in sections:
        for b in s.blocks:
            while b.kind == "verbatim" and b.lines and not b.lines[-1]:
                b.lines.pop()
    return name, section, summary, sections


# --- manual page ---------------------------------------------------------------------------------

def roff_escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return text


def roff_line(text):
    text = roff_escape(text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


TOKEN = re.compile(r"([A-Z][A-Z0-9_]*(?:\.[a-z]+)?|--?[a-z0-9][a-z0-9-]*|[a-z][a-z0-9-]*)")


def roff_term(term):
    out = []
    for piece in TOKEN.split(term):
        if not piece:
            continue
        if TOKEN.fullmatch(piece):
            font = "\\fI" if piece[0].isupper() else "\\fB"
            out.append(font + roff_escape(piece) + "\\fR")
        else:
            out.append(roff_escape(piece))
    return "".join(out)


def render_man(source, out, version, date):
    name, section, summary, sections = parse(source)
    lines = [
        f'.\\" Generated from data/man/{name}.txt by cmake/manual.py; do not edit.',
        f'.TH {roff_escape(name.upper())} {section} "{date}" "Kestrion {version}" "Kestrion Manual"',
        ".SH NAME",
        f"{roff_escape(name)} \\- {roff_escape(summary)}",
    ]
    for s in sections:
        lines.append(f'.SH "{roff_escape(s.title)}"' if " " in s.title else f".SH {s.title}")
        for b in s.blocks:
            if s.title == "SYNOPSIS":
                lines.append(".nf")
                lines.extend(roff_term(l) for l in b.lines)
                lines.append(".fi")
            elif b.kind == "item":
                lines.append(".TP")
                lines.append(roff_term(b.term))
                lines.extend(roff_line(l) for l in b.lines)
            elif b.kind == "verbatim":
                lines.extend([".PP", ".RS 4", ".nf"])
                lines.extend(roff_line(l) if l else "" for l in b.lines)
                lines.extend([".fi", ".RE"])
            else:
                lines.append(".PP")
                lines.extend(roff_line(l) for l in b.lines)
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


# --- --help text ---------------------------------------------------------------------------------

def wrap(text, indent, first_indent=None):
    return textwrap.wrap(text, WIDTH, initial_indent=first_indent if first_indent is not None else indent,
                         subsequent_indent=indent, break_long_words=False, break_on_hyphens=False)


def help_text(source):
    name, _, _, sections = parse(source)
    out = []
    for s in sections:
        if not s.in_help:
            continue
        if s.title == "SYNOPSIS":
            first = True
            for b in s.blocks:
                for line in b.lines:
                    if first:
                        out.append("Usage: " + line)
                        first = False
                    else:
                        out.append("       " + line)
            out.append("")
            continue
        out.append(s.title[0] + s.title[1:].lower() + ":")
        for b in s.blocks:
            if b.kind == "item":
                term_lines = wrap(b.term, "      ", "  ")
                desc = " ".join(b.lines)
                pad = " " * TERM_COLUMN
                if len(term_lines) == 1 and len(term_lines[0]) < TERM_COLUMN - 1 and desc:
                    desc_lines = wrap(desc, pad, term_lines[0].ljust(TERM_COLUMN))
                    out.extend(desc_lines)
                else:
                    out.extend(term_lines)
                    if desc:
                        out.extend(wrap(desc, pad))
            elif b.kind == "verbatim":
                out.extend("  " + l if l else "" for l in b.lines)
            else:
                out.extend(wrap(" ".join(b.lines), "  "))
        out.append("")
    while out and not out[-1]:
        out.pop()
    return "\n".join(out) + "\n"


def cxx_literal(text):
    body = []
    for line in text.splitlines(keepends=True):
        escaped = line.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        body.append(f'    "{escaped}"')
    return "\n".join(body)


def render_help(source, out, symbol):
    text = help_text(source)
    with open(out, "w", encoding="utf-8") as f:
        f.write(f"// Generated from {source.split('/')[-1]} by cmake/manual.py; do not edit.\n")
        f.write("#pragma once\n\n")
        f.write(f"inline constexpr const char* {symbol} =\n{cxx_literal(text)};\n")


# --- bash completion ----------------------------------------------------------------------------

def render_completion(source, template, out):
    _, _, _, sections = parse(source)
    commands = {}
    order = []
    for s in sections:
        if s.title != "COMMANDS":
            continue
        for b in s.blocks:
            if b.kind != "item":
                continue
            words = b.term.split()
            command = words[0]
            if command not in commands:
                commands[command] = set()
                order.append(command)
            if len(words) > 1 and re.fullmatch(r"[a-z][a-z-]*", words[1]):
                commands[command].add(words[1])  # a subcommand word (config show, catalog show)
            for word in re.findall(r"--[a-z][a-z0-9-]*", b.term):
                commands[command].add(word)
            # Choices such as restart|reset-counters are words of the command,
            # unless they are the values of the option before them.
            tokens = b.term.replace("[", " ").replace("]", " ").split()
            for before, token in zip([""] + tokens, tokens):
                parts = token.split("|")
                if len(parts) > 1 and not before.startswith("-") and \
                        all(re.fullmatch(r"[a-z][a-z-]*", p) for p in parts):
                    commands[command].update(parts)
    cases = []
    for command in order:
        choices = " ".join(sorted(commands[command]))
        cases.append(f'        {command}) words_of_command="{choices}" ;;')
    with open(template, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@COMMANDS@", " ".join(order)).replace("@COMMAND_WORDS@", "\n".join(cases))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) >= 2 and argv[1] == "man" and len(argv) == 6:
        render_man(argv[2], argv[3], argv[4], argv[5])
    elif len(argv) >= 2 and argv[1] == "text" and len(argv) == 3:
        sys.stdout.write(help_text(argv[2]))
    elif len(argv) >= 2 and argv[1] == "help" and len(argv) == 5:
        render_help(argv[2], argv[3], argv[4])
    elif len(argv) >= 2 and argv[1] == "completion" and len(argv) == 5:
        render_completion(argv[2], argv[3], argv[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
