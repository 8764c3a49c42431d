#!/usr/bin/env python3
"""lodewise's bash completion, run as bash runs it at a Tab (complete.bash).

Two kinds of cases:
  - every command, option and option value that `lodewise --list-interface`
    names is offered where it belongs, and nothing else is, so the
    completion cannot fall behind the program;
  - the words that depend on the user's files: truck numbers read from
    trucknum.dat of the folder given with -C/--dir (in each of its spellings)
    or of the current one, folders, files and printers.

Usage: completion_test.py path/to/lodewise path/to/lodewise.bash-completion
Exits 77 (skipped) when bash-completion is not installed.
"""

import json
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
BASH_COMPLETION = pathlib.Path("/usr/share/bash-completion/bash_completion")


def record(number: bytes, figures: bytes) -> bytes:
    assert len(number) == 10 and len(figures) == 108
    return number + figures


# Figures whose bytes hold line feeds, NULs and blanks: a reader that splits
# the file at line ends or stops at a NUL would find other numbers.
AWKWARD_FIGURES = bytes([10, 0, 32, 65]) * 27
CURRENT_FOLDER_TRUCKS = [b"T100      ", b"T101      ", b"A1        ", b"T 7       ", b"N5" + bytes(8)]
OTHER_FOLDER_TRUCKS = [b"Z9        ", b"Z10       "]


class Completion:
    """One bash that completes a line per request."""

    def __init__(self, script: pathlib.Path, cwd: pathlib.Path, env: dict):
        self.process = subprocess.Popen(
            ["bash", str(HERE / "complete.bash"), str(script)],
            cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def candidates(self, line: str) -> list:
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise RuntimeError(f"the completion ended at {line!r}")
        answer = answer.rstrip("\n")
        return answer.split("\t") if answer else []

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def names(option: dict) -> list:
    return [n for n in (option["short"], option["long"]) if n]


def long_names(options) -> list:
    return [o["long"] for o in options]


def all_names(options) -> list:
    return [n for o in options for n in names(o)]


def interface_cases(interface: dict) -> list:
    """(line, expected candidates) read from the program's own listing."""
    global_options = interface["global_options"]
    # A command of two words ("fuel add") completes word by word.
    first_words = list(dict.fromkeys(c["name"].split()[0] for c in interface["commands"]))
    cases = [
        ("lodewise ", first_words),
        ("lodewise -", all_names(global_options)),
        ("lodewise --", long_names(global_options)),
    ]
    for command in interface["commands"]:
        name = command["name"]
        options = command["options"]
        cases.append((f"lodewise {name[:2]}", [w for w in first_words if w.startswith(name[:2])]))
        if " " in name:
            first = name.split()[0]
            cases.append((f"lodewise {first} ", [c["name"].split()[1] for c in interface["commands"]
                                                  if c["name"].split()[0] == first]))
        cases.append((f"lodewise {name} -", all_names(options) + all_names(global_options)))
        cases.append((f"lodewise -C . {name} --", long_names(options) + long_names(global_options)))
        for option in options:
            if option["values"]:
                for spelling in names(option):
                    cases.append((f"lodewise {name} {spelling} ", option["values"]))
                cases.append((f"lodewise {name} {option['long']}={option['values'][0][:1]}",
                              [v for v in option["values"] if v.startswith(option["values"][0][:1])]))
            elif option["argument"] == "FIELD=VALUE":
                # The figures' names, each with its "=", in both spellings
                # of the option; nothing once the "=" is there.
                figures = [f + "=" for f in interface["figures"]]
                cases.append((f"lodewise {name} {option['long']} ", figures))
                cases.append((f"lodewise {name} {option['long']} fuel_",
                               [f for f in figures if f.startswith("fuel_")]))
                cases.append((f"lodewise {name} {option['long']}=mi",
                               [f for f in figures if f.startswith("mi")]))
                cases.append((f"lodewise {name} {option['long']} fuel_price=4", []))
            elif option["argument"] and option["long"] not in ("--output", "--printer"):
                # Free text (an amount): nothing to offer.
                cases.append((f"lodewise {name} {option['long']} ", []))
            # Once given, an option is offered again only if it may repeat.
            argument = f" {option['values'][0] if option['values'] else 'x'}" if option["argument"] else ""
            offered = [n for o in options if o is not option or o["repeatable"] for n in names(o)]
            cases.append((f"lodewise {name} {option['long']}{argument} -",
                          offered + all_names(global_options)))
    return cases


def operand_cases(interface: dict) -> list:
    """What each command's operands complete to, from the names of its operands."""
    trucks = ["A1", "N5", "T100", "T101", "T\\ 7"]
    cases = []
    for command in interface["commands"]:
        name, operands = command["name"], command["operands"]
        if operands in ("NUMBER", "[NUMBER]"):
            cases += [(f"lodewise {name} ", trucks), (f"lodewise {name} T100 ", [])]
        elif operands in ("NUMBER...", "[NUMBER...]"):
            cases += [(f"lodewise {name} ", trucks),
                      (f"lodewise {name} T100 A1 ", ["N5", "T101", "T\\ 7"])]
        elif operands == "FILE":
            cases += [(f"lodewise {name} ", ["empty", "fleet.csv", "other", "trucknum.dat"]),
                      (f"lodewise {name} fleet.csv ", [])]
        elif operands == "":
            cases.append((f"lodewise {name} ", []))
        else:
            raise AssertionError(f"{name}: operands {operands!r} that this test does not know")
    return cases


# The user's files: trucks of the current folder and of another, in every
# way of naming the folder; folders, files, printers.
FILE_CASES = [
    ("lodewise show T", ["T100", "T101", "T\\ 7"]),
    ("lodewise show T\\ ", ["T\\ 7"]),
    ("lodewise report T\\ 7 T", ["T100", "T101"]),
    ("lodewise show --format json ", ["A1", "N5", "T100", "T101", "T\\ 7"]),
    ("lodewise -C other show ", ["Z10", "Z9"]),
    ("lodewise -Cother show ", ["Z10", "Z9"]),
    ("lodewise --dir other show Z1", ["Z10"]),
    ("lodewise --dir=other report Z9 ", ["Z10"]),
    ("lodewise show -C other ", ["Z10", "Z9"]),
    ("lodewise -C ~/fleet show ", ["Z10", "Z9"]),
    ("lodewise -C empty show ", []),
    ("lodewise -C missing show ", []),
    ("lodewise -C ", ["empty", "other"]),
    ("lodewise --dir=o", ["other"]),
    ("lodewise report -o f", ["fleet.csv"]),
    ("lodewise export --output=f", ["fleet.csv"]),
    ("lodewise report --print --printer ", ["office", "yard"]),
    ("lodewise report --print --printer o", ["office"]),
]


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    binary, script = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    if not BASH_COMPLETION.exists() or not shutil.which("bash"):
        print("bash-completion is not installed: skipped")
        return 77
    listing = subprocess.run([str(binary), "--list-interface"], capture_output=True, text=True, check=False)
    if listing.returncode != 0:
        print(f"FAIL: lodewise --list-interface ended with {listing.returncode}: {listing.stderr}")
        return 1
    interface = json.loads(listing.stdout)

    with tempfile.TemporaryDirectory(prefix="lodewise-completion.") as work:
        work = pathlib.Path(work)
        folder = work / "folder"
        (folder / "other").mkdir(parents=True)
        (folder / "empty").mkdir()
        # A last record cut short is no truck.
        (folder / "trucknum.dat").write_bytes(
            b"".join(record(n, AWKWARD_FIGURES) for n in CURRENT_FOLDER_TRUCKS) + b"X" * 50)
        (folder / "other" / "trucknum.dat").write_bytes(
            b"".join(record(n, bytes(108)) for n in OTHER_FOLDER_TRUCKS))
        (folder / "empty" / "trucknum.dat").write_bytes(b"")
        (folder / "fleet.csv").write_text("truck_number\n")
        home = work / "home"
        home.mkdir()
        (home / "fleet").symlink_to(folder / "other")
        # lpstat -e lists the CUPS destinations; this one lists two.
        bin_dir = work / "bin"
        bin_dir.mkdir()
        lpstat = bin_dir / "lpstat"
        lpstat.write_text('#!/bin/sh\n[ "$1" = -e ] && printf "office\\nyard\\n"\n')
        lpstat.chmod(lpstat.stat().st_mode | stat.S_IXUSR)
        env = dict(os.environ, HOME=str(home), PATH=f"{bin_dir}:{os.environ['PATH']}", LC_ALL="C.UTF-8")

        completion = Completion(script, folder, env)
        failures = 0
        cases = interface_cases(interface) + operand_cases(interface) + FILE_CASES
        try:
            for line, expected in cases:
                got = completion.candidates(line)
                want = sorted(set(expected))
                if sorted(got) != want:
                    failures += 1
                    print(f"FAIL {line!r}:\n  offered {got}\n  wanted  {want}")
        finally:
            completion.close()
    print(f"{len(cases) - failures} of {len(cases)} command lines complete as they should")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
