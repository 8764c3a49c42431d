#!/usr/bin/env python3
"""What a key in the answer field costs on the terminal: the first character
typed sets the field's colours once (at most 18 bytes in all), every further
character is that character alone, and Left is one backspace; no reset of the
colours follows any of them.

Usage: typed_bytes_test.py path/to/lodewise
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cursor_shape_test import Run  # noqa: E402

QUIET = 0.3
LEFT = b"\x1b[D"


def answer_to(run, key):
    """The bytes written in answer to one key, read until the program is quiet."""
    before = len(run.output)
    run.press(key)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        size = len(run.output)
        run.read_some(QUIET)
        if len(run.output) == size and size > before:
            break
    return bytes(run.output[before:])


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    for term in ("xterm-256color", "tmux-256color"):
        with tempfile.TemporaryDirectory() as folder:
            run = Run(binary, folder, term)
            run.wait_for("MAIN MENU")
            run.press(b"1\r")
            run.wait_for("Enter a truck number or F10 to quit:")
            time.sleep(QUIET)
            run.read_some(QUIET)
            # (key, what is written for it; None: only its length is bounded)
            cases = [(b"4", None), (b"7", b"7"), (b"1", b"1"), (LEFT, b"\b"), (b"9", b"9")]
            for key, wanted in cases:
                written = answer_to(run, key)
                if wanted is None:
                    ok = written.endswith(key) and len(written) <= 18
                else:
                    ok = written == wanted
                if not ok:
                    print("FAIL TERM=%s: %r written for %r" % (term, written, key))
                    failures += 1
            run.press(b"\x1b[21~")  # F10 leaves the prompt
            run.wait_for("5.Exit program", len(run.output))
            run.press(b"5\r")
            status = run.finish()
            if status != 0:
                print("FAIL TERM=%s: exit status %d" % (term, status))
                failures += 1
        if not failures:
            print("PASS TERM=%s: the colours once, then each key alone" % term)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
