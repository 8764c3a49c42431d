#!/usr/bin/env python3
"""Keys typed while the terminal is too small are dropped, even when the
program is slow to wake and finds them only together with the resize that
makes the terminal big enough: the user typed them at the notice, blind.

The program is stopped while the keys are typed and the terminal is made
larger, so that both wait for it when it goes on, whatever the machine's load.

Usage: too_small_test.py path/to/lodewise
"""

import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cursor_shape_test import Run  # noqa: E402


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        run = Run(binary, folder, "xterm-256color", rows=20, columns=70)
        run.wait_for("Make it larger to go on.")
        os.kill(run.pid, signal.SIGSTOP)
        os.waitpid(run.pid, os.WUNTRACED)
        run.press(b"5\r")  # would leave the program from the main menu
        run.resize(25, 80)
        since = len(run.output)
        os.kill(run.pid, signal.SIGCONT)
        run.wait_for("MAIN MENU", since)
        # Still running, at the menu: option 2 opens the look-up prompt.
        run.press(b"2\r")
        try:
            run.wait_for("Enter a truck number or F10 to quit:", since)
        except AssertionError as failure:
            print("FAIL the keys typed at the notice were acted on: %s" % failure)
            run.finish()
            return 1
        run.press(b"\x1b[21~")
        run.wait_for("MAIN MENU", len(run.output))
        run.press(b"5\r")
        status = run.finish()
        if status != 0:
            print("FAIL exit status %d" % status)
            return 1
        print("PASS the keys typed at the notice were dropped; the menu took the next ones")
        return 0


if __name__ == "__main__":
    sys.exit(main())
