#!/usr/bin/env python3
"""The manual page, `lodewise --help` and the README say the same as the program.

The list of commands, options, option values and exit statuses is the
program's own (`lodewise --list-interface`, made from the table that the
parser and --help are made from); each is checked against --help, against the
manual page (SYNOPSIS, OPTIONS, COMMANDS, EXIT STATUS) and against the README,
both ways: nothing missing, nothing that the program does not have. The keys
and the files, which the README's tables describe, are checked against the
manual page's KEYS and FILES the same way.

Usage: agreement_test.py path/to/lodewise path/to/lodewise.1 path/to/README.md
"""

import json
import pathlib
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


class Failures:
    def __init__(self):
        self.messages = []

    def check(self, condition: bool, message: str):
        if not condition:
            self.messages.append(message)

    def same(self, what: str, got, wanted, source: str = "the program"):
        """got and wanted hold the same names; wanted is what source says."""
        got, wanted = list(got), list(wanted)
        missing = [w for w in wanted if w not in got]
        extra = [g for g in got if g not in wanted]
        self.check(not missing and not extra,
                   f"{what}: missing {missing}, not in {source} {extra}" if missing or extra else "")


# --- the program's list ------------------------------------------------------

def command_named(text: str, names) -> str:
    """The longest command name standing at the start of text ("fuel add"
    before "fuel"), or None."""
    found = [n for n in names if text == n or text.startswith(n + " ")]
    return max(found, key=len) if found else None


def option_names(option: dict) -> list:
    return [n for n in (option["short"], option["long"]) if n]


def names_of(options) -> list:
    return [n for o in options for n in option_names(o)]


# --- the manual page's source ------------------------------------------------

def roff_text(line: str) -> str:
    """The text a line of roff shows: a macro's arguments joined as the macro
    joins them (the alternating ones without blanks), escapes resolved."""
    words = []
    macro = None
    if line.startswith("."):
        parts = line[1:].split(None, 1)
        macro, rest = parts[0], parts[1] if len(parts) > 1 else ""
        words = re.findall(r'"((?:[^"]|"")*)"|(\S+)', rest)
        words = [quoted if quoted or not plain else plain for quoted, plain in words]
        text = ("" if macro in ("BR", "RB", "BI", "IB", "IR", "RI") else " ").join(words)
    else:
        text = line
    for escape, plain in ((r"\-", "-"), (r"\(en", "-"), (r"\(em", "-"), (r"\(dq", '"'), (r"\e", "\\"),
                          (r"\&", ""), (r"\ ", " ")):
        text = text.replace(escape, plain)
    return re.sub(r"\\f[BIRP]", "", text)


class Entry:
    def __init__(self, section, depth, tag, parent):
        self.section, self.depth, self.tag, self.parent = section, depth, tag, parent
        self.body = []

    @property
    def text(self) -> str:
        return " ".join(self.body)


def manual_page(source: str):
    """Sections as their text lines, and the tagged paragraphs (.TP) with
    their depth (.RS nesting), tag and body."""
    sections, entries = {}, []
    section, depth, current, expect_tag = None, 0, None, False
    parents = {}
    for line in source.splitlines():
        if line.startswith('.\\"'):
            continue
        if line.startswith(".SH"):
            section = roff_text(line).strip().strip('"')
            sections[section] = []
            depth, current, expect_tag = 0, None, False
            continue
        if section is None:
            continue
        if expect_tag:
            current = Entry(section, depth, roff_text(line).strip(), parents.get(depth - 1))
            parents[depth] = current
            entries.append(current)
            expect_tag = False
            continue
        if line.startswith(".TP"):
            expect_tag = True
            continue
        if line.startswith(".RS"):
            depth += 1
            current = None
            continue
        if line.startswith(".RE"):
            depth -= 1
            current = None
            continue
        if line.startswith((".PP", ".SS", ".EX", ".EE", ".br")):
            if not line.startswith(".br"):
                current = None
            sections[section].append("\n")
            continue
        text = roff_text(line)
        sections[section].append(text)
        if current is not None:
            current.body.append(text)
    return {name: " ".join(lines) for name, lines in sections.items()}, entries


def check_manual_page(failures: Failures, interface: dict, source: str, sections: dict, entries: list):
    commands = interface["commands"]
    global_options = interface["global_options"]

    def tags(section, depth, parent=None):
        return [e for e in entries if e.section == section and e.depth == depth
                and (parent is None or e.parent is parent)]

    # SYNOPSIS: one line per command with exactly its options and operands,
    # one for the program itself, one for --help and --version.
    synopsis_lines = [line.strip() for line in sections.get("SYNOPSIS", "").split("\n") if line.strip()]
    failures.check(bool(synopsis_lines), "the manual page has no SYNOPSIS")
    by_command = {}
    for line in synopsis_lines:
        words = re.sub(r"[\[\]|]", " ", line).split()
        # The name of two words ("fuel import") before the one of one ("import").
        spoken = " " + " ".join(words) + " "
        found = [c["name"] for c in commands if f" {c['name']} " in spoken]
        command = max(found, key=len) if found else None
        by_command.setdefault(command, []).append(line)
    failures.same("commands in the SYNOPSIS", [c for c in by_command if c], [c["name"] for c in commands])
    for command in commands:
        for line in by_command.get(command["name"], []):
            given = set(OPTION.findall(line)) - set(names_of(global_options))
            wanted = {option["short"] or option["long"] for option in command["options"]}
            failures.same(f"options of {command['name']} in the SYNOPSIS", sorted(given), sorted(wanted))
            if command["operands"]:
                failures.check(line.endswith(command["operands"].lower()),
                               f"the SYNOPSIS line of {command['name']} does not end with its operands "
                               f"{command['operands'].lower()}: {line}")
    given = set(OPTION.findall(" ".join(by_command.get(None, []))))
    for option in global_options:
        failures.check(bool(given & set(option_names(option))),
                       f"the SYNOPSIS of the program itself lacks {option['long']}")
    failures.same("options of the program itself in the SYNOPSIS", sorted(given - set(names_of(global_options))),
                  [])

    # OPTIONS: the global options, each with all its names and its argument.
    option_tags = tags("OPTIONS", 0)
    failures.same("options in OPTIONS", [n for e in option_tags for n in OPTION.findall(e.tag)],
                  names_of(global_options))
    for option in global_options:
        if option["argument"]:
            entry = next((e for e in option_tags if option["long"] in e.tag), None)
            failures.check(entry is not None and f"{option['long']} {option['argument'].lower()}" in entry.tag,
                           f"OPTIONS does not give {option['long']} its argument {option['argument'].lower()}")

    # COMMANDS: each command with its operands, then its options with their
    # arguments, values and default.
    command_tags = tags("COMMANDS", 0)
    command_names = [c["name"] for c in commands]
    tag_command = lambda tag: command_named(" ".join(tag.split()), command_names) or tag.split()[0]
    failures.same("commands in COMMANDS", [tag_command(e.tag) for e in command_tags], command_names)
    for command in commands:
        entry = next((e for e in command_tags if tag_command(e.tag) == command["name"]), None)
        if entry is None:
            continue
        failures.check(" ".join(entry.tag.split()[len(command["name"].split()):]) == command["operands"].lower(),
                       f"COMMANDS names {entry.tag!r}, wanted operands {command['operands'].lower()!r}")
        nested = tags("COMMANDS", 1, entry)
        failures.same(f"options of {command['name']} in COMMANDS",
                      [n for e in nested for n in OPTION.findall(e.tag)], names_of(command["options"]))
        for option in command["options"]:
            tagged = next((e for e in nested if option["long"] in OPTION.findall(e.tag)), None)
            if tagged is None:
                continue
            if option["argument"]:
                failures.check(tagged.tag.endswith(f"{option['long']} {option['argument'].lower()}"),
                               f"{command['name']} {option['long']}: tag {tagged.tag!r}, wanted the argument "
                               f"{option['argument'].lower()}")
            for value in option["values"]:
                failures.check(re.search(rf"(?<![\w-]){re.escape(value)}(?![\w-])", tagged.text) is not None,
                               f"{command['name']} {option['long']}: the value {value} is not in the page")
            if option["values"]:
                failures.check(f"{option['values'][0]} (the default" in tagged.text,
                               f"{command['name']} {option['long']}: the page does not give "
                               f"{option['values'][0]} as the default")
            if option["repeatable"]:
                failures.check("more than once" in tagged.text,
                               f"{command['name']} {option['long']}: the page does not say it may repeat")
            if option["needs"]:
                failures.check(option["needs"] in tagged.text,
                               f"{command['name']} {option['long']}: the page does not say it needs "
                               f"{option['needs']}")

    # EXIT STATUS: the statuses, in the program's order.
    failures.same("statuses in EXIT STATUS", [e.tag for e in tags("EXIT STATUS", 0)],
                  [s["status"] for s in interface["exit_statuses"]])
    failures.check([e.tag for e in tags("EXIT STATUS", 0)] == [s["status"] for s in interface["exit_statuses"]],
                   "EXIT STATUS is not in the program's order")

    # Nowhere an option of lodewise that the program does not have (those
    # of other programs, named with them, excepted).
    known = set(names_of(global_options)) | {n for c in commands for n in names_of(c["options"])}
    for name, text in sections.items():
        text = re.sub(r"(lpoptions|lpadmin|mkdir) -\w", "", text)
        failures.same(f"options named in {name}", sorted(set(OPTION.findall(text)) - known), [])


# --- --help ----------------------------------------------------------------

def help_blocks(text: str) -> dict:
    """--help's blocks: a heading line, then its indented lines."""
    blocks, heading = {}, None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            heading = line
            blocks[heading] = []
        elif heading and line.strip():
            blocks[heading].append(line.strip())
    return blocks


def check_help(failures: Failures, interface: dict, text: str):
    blocks = help_blocks(text)
    first_words = lambda heading: [line.split()[0] for line in blocks.get(heading, [])]
    failures.same("options under --help's Options", [n for l in blocks.get("Options", [])
                                                      for n in OPTION.findall(l.split("  ")[0])],
                  names_of(interface["global_options"]))
    command_names = [c["name"] for c in interface["commands"]]
    failures.same("commands under --help's Commands",
                  [command_named(" ".join(line.split()), command_names) or line.split()[0]
                   for line in blocks.get("Commands", [])],
                  command_names)
    for command in interface["commands"]:
        lines = blocks.get(f"Command {command['name']}", [])
        failures.check(bool(lines) and lines[0].startswith(f"lodewise [-C DIR] {command['name']}"),
                       f"--help has no usage line for {command['name']}")
        entries = {line.split("  ")[0]: line for line in lines[1:]}
        failures.same(f"options of {command['name']} in --help",
                      [n for name in entries for n in OPTION.findall(name)], names_of(command["options"]))
        for option in command["options"]:
            for value in option["values"]:
                failures.check(any(value in line for line in entries.values()),
                               f"--help does not give {command['name']} {option['long']} the value {value}")
    failures.same("statuses under --help's Exit status", first_words("Exit status"),
                  [s["status"] for s in interface["exit_statuses"]])


# --- the README --------------------------------------------------------------

def readme_sections(text: str) -> dict:
    sections, heading = {}, None
    for line in text.splitlines():
        if line.startswith("## "):
            heading = line[3:].strip()
            sections[heading] = []
        elif heading:
            sections[heading].append(line)
    return {name: "\n".join(lines) for name, lines in sections.items()}


def table_first_column(text: str) -> list:
    rows = [line for line in text.splitlines() if line.startswith("|")]
    return [row.split("|")[1].strip() for row in rows[2:]]


def section_about(sections: dict, subject: str) -> tuple:
    """The first section whose heading names the subject ("Files in the
    current folder", "The command line")."""
    for name, text in sections.items():
        if re.search(rf"\b{subject}\b", name, re.I):
            return name, text
    return None, ""


def check_readme(failures: Failures, interface: dict, readme: str, man_sections: dict, entries: list):
    sections = readme_sections(readme)

    # The command line: every command, option, value and status, and no
    # option that the program lacks.
    name, text = section_about(sections, "command line")
    failures.check(name is not None, "the README has no section on the command line")
    if name is not None:
        for command in interface["commands"]:
            failures.check(re.search(rf"\blodewise\b[^\n`]*\b{command['name']}\b", text) is not None,
                           f"README {name}: no `lodewise ... {command['name']}`")
        words = [(spelling, "") for o in interface["global_options"] for spelling in option_names(o)]
        for command in interface["commands"]:
            for option in command["options"]:
                words += [(spelling, command["name"]) for spelling in option_names(option)]
                words += [(value, f"{command['name']} {option['long']}") for value in option["values"]]
        words += [(status["status"], "exit status") for status in interface["exit_statuses"]]
        for word, what in words:
            failures.check(re.search(rf"(?<![\w+-]){re.escape(word)}(?![\w+-])", text) is not None,
                           f"README {name}: {what} {word} is not there".replace(":  ", ": "))
        known = set(names_of(interface["global_options"])) | {
            n for c in interface["commands"] for n in names_of(c["options"])}
        code = " ".join(re.findall(r"`([^`]*)`", text)) + " " + " ".join(
            re.findall(r"```[^\n]*\n(.*?)```", text, re.S))
        failures.same(f"options in README {name}", sorted(set(OPTION.findall(code)) - known), [])

    # The keys of the README's table are the keys of KEYS.
    key_word = re.compile(r"\b(F\d+|Up|Down|Left|Right|Enter|Backspace|Delete|Escape|Home|End|PgUp|PgDn"
                          r"|Tab|Insert|\d-\d|typing)\b")
    name, text = section_about(sections, "keys")
    failures.check(name is not None, "the README has no section on the keys")
    # Each key stands in as many rows of the README's table as entries of
    # KEYS: a key that gains a use in one gains it in the other.
    readme_rows = [set(key_word.findall(cell)) for cell in table_first_column(text)]
    man_rows = [set(key_word.findall(e.tag)) for e in entries if e.section == "KEYS"]
    for key in sorted(set().union(*readme_rows)):
        in_readme = sum(key in row for row in readme_rows)
        in_man = sum(key in row for row in man_rows)
        failures.check(in_readme == in_man, f"{key} is in {in_readme} rows of the README's key table "
                                            f"and in {in_man} entries of KEYS")
    described = set().union(*readme_rows) | set(key_word.findall(text))
    man_keys = set().union(*man_rows)
    failures.check(man_keys <= described,
                   f"keys in KEYS that the README's Keys do not name: {sorted(man_keys - described)}")

    # The files of the README's table are the files of FILES.
    name, text = section_about(sections, "files")
    failures.check(name is not None, "the README has no section on the files")
    readme_files = sorted({f for cell in table_first_column(text) for f in re.findall(r"`([^`]+)`", cell)})
    man_files = sorted({f.strip() for e in entries if e.section == "FILES" for f in e.tag.split(",")})
    failures.same("files of the manual page's FILES", man_files, readme_files, "the README's table of files")


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    binary, page, readme = (pathlib.Path(a) for a in sys.argv[1:])

    def run(*arguments):
        result = subprocess.run([str(binary), *arguments], capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise SystemExit(f"FAIL: lodewise {' '.join(arguments)} ended with {result.returncode}: "
                             f"{result.stderr}")
        return result.stdout

    interface = json.loads(run("--list-interface"))
    failures = Failures()
    source = page.read_text()
    man_sections, entries = manual_page(source)
    check_manual_page(failures, interface, source, man_sections, entries)
    check_help(failures, interface, run("--help"))
    check_readme(failures, interface, readme.read_text(), man_sections, entries)
    messages = [m for m in failures.messages if m]
    for message in messages:
        print(f"FAIL {message}")
    if not messages:
        print("the manual page, --help and the README agree with the program")
    return 1 if messages else 0


if __name__ == "__main__":
    sys.exit(main())
