#!/usr/bin/env python3
"""lodewise's licence, wherever a user, a packager or a reviewer looks for it:
LICENSE at the top of the tree, the package's copyright file in Debian's
machine-readable format (every file under one licence whose full text is
there, word for word that of LICENSE), the README and `lodewise --version`.

Usage: licence_test.py path/to/lodewise SOURCE_FOLDER
"""

import pathlib
import re
import subprocess
import sys

HOLDER = "The lodewise developers"
YEAR = "2026"
LICENCE = "Expat"
FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, condition, message):
        if not condition:
            self.count += 1
            print("FAIL " + message)


def paragraphs(text):
    """The paragraphs of a deb822 file, each a dict of field: value; a
    continuation line (one blank first) joins its field's value, and a line
    of one point is an empty line of it."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and name is not None:
                fields[name] += "\n" + ("" if line.strip() == "." else line[1:])
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        result.append(fields)
    return result


def words(text):
    return " ".join(text.split())


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    binary, source = sys.argv[1], pathlib.Path(sys.argv[2])
    failures = Failures()

    licence_file = source / "LICENSE"
    failures.check(licence_file.is_file(), "no LICENSE at the top of the tree")
    licence = licence_file.read_text() if licence_file.is_file() else ""
    notice, _, permission = licence.partition("\n\n")
    failures.check(notice == f"Copyright (c) {YEAR} {HOLDER}", f"LICENSE begins {notice!r}")
    failures.check(permission.startswith("Permission is hereby granted, free of charge")
                   and "NONINFRINGEMENT" in permission, "LICENSE does not hold the Expat permission text")

    copyright_text = (source / "packaging" / "copyright").read_text()
    header, *rest = paragraphs(copyright_text)
    failures.check(header.get("Format") == FORMAT, f"the copyright file's Format is {header.get('Format')!r}")
    failures.check(header.get("Upstream-Name") == "lodewise", "the copyright file names no Upstream-Name")
    files = [p for p in rest if "Files" in p]
    texts = {p["License"].split("\n")[0]: p["License"].partition("\n")[2] for p in rest if "Files" not in p}
    failures.check([p.get("Files") for p in files] == ["*"], "the copyright file has not one Files: * paragraph")
    for paragraph in files:
        failures.check(paragraph.get("Copyright") == f"{YEAR} {HOLDER}",
                       f"Files {paragraph.get('Files')}: Copyright {paragraph.get('Copyright')!r}")
        failures.check(paragraph.get("License") == LICENCE,
                       f"Files {paragraph.get('Files')}: License {paragraph.get('License')!r}")
    failures.check(LICENCE in texts, f"the copyright file has no paragraph with the text of {LICENCE}")
    failures.check(words(texts.get(LICENCE, "")) == words(permission),
                   "the copyright file's Expat text is not that of LICENSE")

    readme = (source / "README.md").read_text()
    failures.check("Expat (MIT)" in readme and "LICENSE" in readme,
                   "the README does not name the licence and LICENSE")

    version = subprocess.run([binary, "--version"], capture_output=True, text=True, check=False)
    failures.check(version.returncode == 0, f"--version ended with {version.returncode}")
    failures.check(f"Copyright (c) {YEAR} {HOLDER}" in version.stdout and "Expat (MIT)" in version.stdout,
                   f"--version does not name the holder and the licence: {version.stdout!r}")

    if failures.count == 0:
        print("PASS the licence is named and held alike everywhere")
    return 1 if failures.count else 0


if __name__ == "__main__":
    sys.exit(main())
