#!/usr/bin/env python3
"""What the type of the terminal (TERM and its terminfo entry) decides, with
the real program on a fresh pseudo-terminal and every byte it writes read:

  - a full-screen start on a terminal that cannot be drawn on (TERM unset,
    one that terminfo does not know, one that cannot place the cursor) is
    refused with status 2 and one line that begins "lodewise: ", before any
    file is made, without a byte of terminal control and with the terminal's
    modes as they were; so is a second copy on a folder in use (status 3);
  - a command colours the fleet's losses only where the terminfo entry has
    colours, and never under NO_COLOR.

Usage: terminal_type_test.py path/to/lodewise
"""

import fcntl
import os
import select
import struct
import sys
import tempfile
import termios
import time

TIMEOUT = 10

# The 26 figures and the fuel cost of a record, in the order of the file:
# the worked example at fuel 4.25 and loaded pay .6, a loss of 66830.
LOSS_FIGURES = (
    0.6, 0.5, 40000, 2000, 5, 4.25, 0, 0.1, 0.05, 0,
    100, 0, 0, 50, 10,
    1000, 500, 1200, 550, 100,
    20, 1600, 400, 3000, 0.1, 0,
    88400,
)


def spawn_on_terminal(binary, arguments, folder, env, columns):
    """Starts the binary in folder with the slave of a new pseudo-terminal as
    its standard input, output and error; gives its pid, the master and the
    terminal's modes as they were before."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, columns, 0, 0))
    modes_before = termios.tcgetattr(slave)
    here = os.getcwd()
    os.chdir(folder)
    try:
        pid = os.posix_spawn(binary, [binary] + arguments, env, setsid=True, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2),
        ])
    finally:
        os.chdir(here)
    os.close(slave)
    return pid, master, modes_before


def run_on_terminal(binary, arguments, folder, env, columns=100, modes=None):
    """Runs the binary on a new pseudo-terminal (spawn_on_terminal); gives its
    exit status and all it wrote. With modes (a list), appends whether the
    terminal's modes were at the end as they were before the run."""
    pid, master, modes_before = spawn_on_terminal(binary, arguments, folder, env, columns)
    output = bytearray()
    deadline = time.monotonic() + TIMEOUT
    # Everything it writes, up to the end of the terminal: EIO once the
    # program and with it the last holder of the slave side has gone.
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    if modes is not None:
        # The modes are the pseudo-terminal's: still there through the master.
        modes.append(termios.tcgetattr(master) == modes_before)
    os.close(master)
    while time.monotonic() < deadline:
        done, code = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return os.waitstatus_to_exitcode(code), bytes(output)
        time.sleep(0.01)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    raise AssertionError("%s did not end; it wrote %r" % (arguments, bytes(output[-300:])))


def environment(term=None, **more):
    env = {"PATH": "/usr/bin:/bin", "HOME": "/nonexistent", "LANG": "C.UTF-8"}
    if term is not None:
        env["TERM"] = term
    env.update(more)
    return env


def refusal_faults(status, output, modes, wanted_status, wanted):
    """What is wrong with a refused start: its status, anything written but
    its one line, modes left changed."""
    faults = []
    if status != wanted_status:
        faults.append("status %d, wanted %d" % (status, wanted_status))
    if output != wanted:
        faults.append("wrote %r, wanted %r" % (output, wanted))
    if modes != [True]:
        faults.append("the terminal's modes were left changed")
    return faults


def refused_starts(binary):
    failures = 0
    cases = [
        ("TERM=dumb", environment("dumb"), 'must be run in a terminal (TERM "dumb" cannot place the cursor)'),
        ("TERM unknown", environment("nosuch-terminal"),
         'must be run in a terminal (TERM "nosuch-terminal" is not one this system knows)'),
        ("TERM not set", environment(), "must be run in a terminal (TERM is not set)"),
    ]
    for name, env, reason in cases:
        with tempfile.TemporaryDirectory() as folder:
            # The folder of the run named both ways: as the current one and with -C.
            for arguments in ([], ["-C", folder]):
                modes = []
                status, output = run_on_terminal(binary, arguments, folder if not arguments else "/", env, modes=modes)
                what = "%s %s" % (name, " ".join(arguments))
                faults = refusal_faults(status, output, modes, 2, ("lodewise: " + reason + "\r\n").encode())
                if os.listdir(folder):
                    faults.append("the refused start made %s" % sorted(os.listdir(folder)))
                for fault in faults:
                    print("FAIL %s: %s" % (what, fault))
                failures += len(faults)
                if not faults:
                    print("PASS %s: refused, nothing made, nothing drawn" % what)
    return failures


def refused_second_copy(binary):
    """A second copy on a folder the first one holds is refused once it has
    opened the terminal: it must still leave it exactly as it found it."""
    env = environment("xterm-256color")
    with tempfile.TemporaryDirectory() as folder:
        first, master, _ = spawn_on_terminal(binary, [], folder, env, 80)
        drawn = bytearray()
        deadline = time.monotonic() + TIMEOUT
        while b"MAIN MENU" not in drawn and time.monotonic() < deadline:
            if select.select([master], [], [], 0.05)[0]:
                drawn += os.read(master, 65536)
        try:
            if b"MAIN MENU" not in drawn:
                print("FAIL second copy: the first copy drew no menu: %r" % bytes(drawn[-300:]))
                return 1
            modes = []
            status, output = run_on_terminal(binary, ["-C", folder], "/", env, modes=modes)
            faults = refusal_faults(status, output, modes, 3,
                                    b"lodewise: already running in this folder or on its data files; "
                                    b"only one copy can use its files at a time\r\n")
            for fault in faults:
                print("FAIL second copy: %s" % fault)
            if not faults:
                print("PASS second copy: refused, its terminal as it was, only its line written")
            return len(faults)
        finally:
            os.kill(first, 15)
            os.waitpid(first, 0)
            os.close(master)


def write_losing_truck(folder):
    record = b"T-7".ljust(10, b" ") + struct.pack("<27f", *LOSS_FIGURES)
    with open(os.path.join(folder, "trucknum.dat"), "wb") as f:
        f.write(record)


def command_colours(binary):
    failures = 0
    red = b"\x1b[31m"
    cases = [
        ("TERM=xterm-256color", environment("xterm-256color"), True),
        ("TERM=screen", environment("screen"), True),
        ("TERM=dumb", environment("dumb"), False),
        ("TERM=vt100, no colours", environment("vt100"), False),
        ("TERM not set", environment(), False),
        ("TERM=xterm-256color and NO_COLOR", environment("xterm-256color", NO_COLOR="1"), False),
    ]
    with tempfile.TemporaryDirectory() as folder:
        write_losing_truck(folder)
        for name, env, coloured in cases:
            status, output = run_on_terminal(binary, ["-C", folder, "fleet"], "/", env)
            if status != 0 or b"-66830" not in output:
                print("FAIL %s: status %d, wrote %r" % (name, status, output[:300]))
                failures += 1
            elif coloured and red not in output:
                print("FAIL %s: the loss is not red: %r" % (name, output[:300]))
                failures += 1
            elif not coloured and b"\x1b" in output:
                print("FAIL %s: terminal controls where there must be none: %r" % (name, output[:300]))
                failures += 1
            else:
                print("PASS %s: %s" % (name, "the loss in red" if coloured else "plain text"))
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    failures = refused_starts(binary) + refused_second_copy(binary) + command_colours(binary)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
