#!/usr/bin/env python3
"""The exit clears the program's screen only where the user would see it.

On a terminal with an alternate screen (smcup/rmcup) the screen the user had
before comes back at the exit, so the program's last, cleared screen is not
drawn: what follows 5 Enter at the main menu is giving the terminal back,
with no erase and no row of blanks before it. On one
without (the Linux console), the clear is drawn, as it always was, so the
program's screen does not stay behind.

Usage: exit_screen_test.py path/to/lodewise
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cursor_shape_test import Run  # noqa: E402

ERASE = re.compile(rb"\x1b\[[0-2]?[JK]")
RESTORE_SCREEN = b"\x1b[?1049l"  # rmcup of xterm and tmux


def exit_output(binary, term):
    """What the program writes from 5 Enter at the main menu to its end."""
    with tempfile.TemporaryDirectory() as folder:
        run = Run(binary, folder, term)
        run.wait_for("5.Exit program")
        run.press(b"5")  # the bar moves to the exit
        since = run.wait_for("5.Exit program", len(run.output))
        run.press(b"\r")
        status = run.finish()
        if status != 0:
            raise AssertionError("TERM=%s: exit status %d" % (term, status))
        return bytes(run.output[since:])


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    # (TERM, whether the terminal gives its own screen back)
    for term, restores in (("xterm-256color", True), ("tmux-256color", True), ("linux", False)):
        output = exit_output(binary, term)
        erases = len(ERASE.findall(output))
        before = output.split(RESTORE_SCREEN)[0]
        if restores and (RESTORE_SCREEN not in output or erases or len(before) >= 80):
            print("FAIL TERM=%s: the screen is drawn before it is given back: %r" % (term, output))
            failures += 1
        elif not restores and erases < 24 and b"\x1b[J" not in output and b"\x1b[2J" not in output:
            print("FAIL TERM=%s: the program's screen is not cleared at the exit: %r" % (term, output))
            failures += 1
        else:
            print("PASS TERM=%s: %d erases at the exit" % (term, erases))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
