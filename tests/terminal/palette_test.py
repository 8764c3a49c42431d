#!/usr/bin/env python3
"""The program never sends the terminal's palette reset (oc).

The program does not change the terminal's palette, so it has no reason to
put it back; a reset would undo colours that the user's shell or theme set
(with OSC 4, as base16-shell does) and leave them undone after the exit. A
whole session is read byte by byte, under each terminal type whose terminfo
entry has such a reset: the start, a look-up screen left with F10, the
colours screen left with F9, and the exit.

Usage: palette_test.py path/to/lodewise
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cursor_shape_test import Run  # noqa: E402

F10 = b"\x1b[21~"
F9 = b"\x1b[20~"


def palette_reset(term):
    """The terminal type's oc, as its terminfo entry spells it."""
    done = subprocess.run(["tput", "-T", term, "oc"], capture_output=True)
    return done.stdout if done.returncode == 0 else b""


def session_output(binary, term):
    with tempfile.TemporaryDirectory() as folder:
        run = Run(binary, folder, term)
        run.wait_for("5.Exit program")
        run.press(b"2\r")
        since = run.wait_for("Enter a truck number")
        run.press(F10)
        since = run.wait_for("5.Exit program", since)
        run.press(b"3\r")
        since = run.wait_for("F9 to exit with no save", since)
        run.press(F9)
        since = run.wait_for("5.Exit program", since)
        run.press(b"5\r")
        status = run.finish()
        if status != 0:
            raise AssertionError("TERM=%s: exit status %d" % (term, status))
        return bytes(run.output)


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    for term in ("xterm-256color", "linux"):
        reset = palette_reset(term)
        if not reset:
            raise AssertionError("TERM=%s: its terminfo entry has no oc to look for" % term)
        output = session_output(binary, term)
        if reset in output:
            at = output.index(reset)
            print("FAIL TERM=%s: the palette reset %r is sent: %r" % (term, reset, output[max(0, at - 80):at + 40]))
            failures += 1
        else:
            print("PASS TERM=%s: %d bytes, no %r" % (term, len(output), reset))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
