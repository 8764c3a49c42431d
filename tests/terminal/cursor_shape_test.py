#!/usr/bin/env python3
"""The answer field asks for an underline cursor. On a terminal whose terminfo
has a cursor-shape control (Ss, DECSCUSR) the program sets it with that
control, and gives the terminal its own style back (Se) when it ends; on one
without, it sends no such control and keeps the terminal's cursor.

The real program runs on a fresh 80 x 25 pseudo-terminal; every byte it
writes is read, and each wait is for a state with a deadline.

Usage: cursor_shape_test.py path/to/lodewise
"""

import fcntl
import os
import re
import select
import struct
import sys
import tempfile
import termios
import time

TIMEOUT = 10
CURSOR_STYLE = re.compile(rb"\x1b\[(\d*) q")  # DECSCUSR, as Ss and Se of xterm and tmux write it
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>78]")


class Run:
    def __init__(self, binary, folder, term, rows=25, columns=80):
        self.output = bytearray()
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS", "TMUX", "LC_ALL")}
        env.update(TERM=term, LANG="C.UTF-8")
        here = os.getcwd()
        os.chdir(folder)
        try:
            name = os.ttyname(slave)
            self.pid = os.posix_spawn(binary, [binary], env, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1),
                (os.POSIX_SPAWN_DUP2, 0, 2),
            ])
        finally:
            os.chdir(here)
        os.close(slave)
        self.master = master

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if ready:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # the program has ended
                chunk = b""
            self.output += chunk
            return bool(chunk)
        return True

    def wait_for(self, text, since=0):
        """Reads until text shows in the output after `since`; the offset where the wait began."""
        deadline = time.monotonic() + TIMEOUT
        while text.encode() not in ESCAPES.sub(b"", bytes(self.output[since:])):
            if time.monotonic() > deadline or not self.read_some(deadline - time.monotonic()):
                raise AssertionError("%r did not appear; the output so far: %r" % (text, bytes(self.output[-300:])))
        return len(self.output)

    def press(self, keys):
        os.write(self.master, keys)

    def resize(self, rows, columns):
        """The terminal made another size: the program is sent SIGWINCH."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def finish(self):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                while self.read_some(0.05) and select.select([self.master], [], [], 0)[0]:
                    pass
                os.close(self.master)
                return os.waitstatus_to_exitcode(status)
            self.read_some(0.05)
        os.kill(self.pid, 9)
        raise AssertionError("the program did not end")


def session(binary, term):
    """A look-up prompt left with F10, then the exit: the cursor styles set up
    to the prompt, and those set from the main menu after it to the end."""
    with tempfile.TemporaryDirectory() as folder:
        run = Run(binary, folder, term)
        run.wait_for("MAIN MENU")
        run.press(b"2\r")
        answered = run.wait_for("Enter a truck number or F10 to quit:")
        run.press(b"\x1b[21~")  # F10 leaves the prompt
        menu = run.wait_for("MAIN MENU", answered)
        run.press(b"5\r")
        status = run.finish()
        if status != 0:
            raise AssertionError("TERM=%s: exit status %d" % (term, status))
        output = bytes(run.output)
        return CURSOR_STYLE.findall(output[:answered]), CURSOR_STYLE.findall(output[menu:])


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    # xterm's and tmux's terminfo have Ss = \E[%p1%d q and Se = \E[2 q.
    for term in ("xterm-256color", "tmux-256color"):
        before, after = session(binary, term)
        if b"3" not in before:
            print("FAIL TERM=%s: the answer field's underline was not set with Ss (styles %r)" % (term, before))
            failures += 1
        elif not after or after[-1] != b"2":
            print("FAIL TERM=%s: the terminal's own cursor style was not given back (styles %r)" % (term, after))
            failures += 1
        else:
            print("PASS TERM=%s: underline through Ss, Se at the end" % term)
    # Neither screen's nor the Linux console's terminfo has Ss.
    for term in ("screen", "linux"):
        before, after = session(binary, term)
        if before or after:
            print("FAIL TERM=%s: cursor styles sent to a terminal without Ss: %r %r" % (term, before, after))
            failures += 1
        else:
            print("PASS TERM=%s: the terminal's own cursor kept" % term)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
