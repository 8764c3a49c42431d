#!/usr/bin/env python3
"""The whole lodewise process in a pseudo-terminal of 80 x 25.

Usage: bench/process_bench.py [path/to/lodewise] [--runs N] [--markdown] [--memory-only]

Runs the real binary (TERM=xterm-256color, LANG=C.UTF-8) in a temporary
folder holding a trucknum.dat of 1000 trucks and measures:
  - wall time from spawn to the drawn main menu with 1000 trucks and with
    none, each run beside a run of an empty ncurses program (it sets its
    locale, draws a box, shows it and waits for a key) to its drawn box,
    and each as a ratio to it;
  - wall time from spawn to the drawn main menu (median of N runs), next to
    the time an empty C++ program (g++ -O2) takes from spawn to its exit, and
    the same empty program made to load the libraries lodewise loads;
  - CPU used while the program waits, at the main menu and at the
    truck-number prompt, each over 3 s, with its wake-ups;
  - bytes written to the terminal per keystroke (the selection bar, digits in
    the answer field) and per screen drawn (the main menu, the analysis form,
    the menu drawn again, a looked-up truck);
  - the bytes of a character typed into the answer field beside those of vim
    (bare, -u NONE) typing the same character in insert mode on the same
    terminal, and the main menu drawn over a truck's screen beside tmux's
    own encoding of that menu (the length of `tmux capture-pane -e -p`),
    on this pty (xterm-256color) and in tmux itself (tmux-256color, no
    erase in the background colour, the bytes read with pipe-pane); and
    each of these beside the bytes a tmux server writes to a client attached
    from a pty with the same TERM while its pane makes the same change
    (status line off, so the pane is all that changes);
  - the exit with the purge of 100 of the 1000 trucks, from Y to the end;
  - peak memory: VmHWM just before the exit and ru_maxrss of the program;
  - the command line over the same 1000 trucks: `lodewise fleet` (its table)
    and `lodewise export` (CSV), each a whole process from spawn to exit with
    its output read from a pipe; `lodewise import` of the 1000 into an empty
    folder and `import --update` of the 1000 stored with every fuel price
    changed, which fails the run when it takes over 1.5 times as long;
  - the log of loads and fuel, each beside the sqlite3 shell doing the same
    work in the same run: `fuel import` of 100,000 rows against the shell's
    `.import --csv` of the same file into a new database, and `actual` over
    the 1000 trucks with a year of 100,000 loads and 150,000 fuel rows
    against the shell running the GROUP BY of the same sums over the same
    database;
  - the peak memory (ru_maxrss) and time of every command over the largest
    and the most hostile inputs: a truck file of 32767 trucks (the most
    lodewise reads), a 2 GiB sparse del.dat, and imports of a CSV that is a
    header, a row and 2 GiB of NUL bytes, of /dev/zero and of too many rows,
    and `fuel import` and `loads import` of a million good rows each.
    Any command over 64 MB fails the run (status 1). With --memory-only
    only these are measured;
  - at the truck file's limit (32767 trucks), each beside what a user could
    use instead in the same run, taken in turns: `show NUMBER` against the
    sqlite3 shell selecting that row of a table of the same trucks by its
    key, `fleet --format csv` against the shell's SELECT of the same
    per-truck figures by number and their sums, `fleet` against a Python
    script working out the same; and the peak memory of export (CSV, JSON)
    and fleet (table, CSV, JSON) against their own at 1000 trucks, which
    fails the run over 1.5x (with --memory-only too).
Then it ends the program with F9 (leaving the truck unsaved) and 5 Enter.

The truck-number prompt is that of menu choice 2, the look-up: with 1000
trucks the file is full, so choice 1 shows its notice instead.

Only the standard library is used (and g++ for the two small programs).
"""

import argparse
import fcntl
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
TRUCKS = 1000
QUIET = 0.100  # output counts as finished after this long without a byte
IDLE_SECONDS = 3.0
TIMEOUT = 10.0

ENTER = b"\r"
F9 = b"\x1b[20~"
F10 = b"\x1b[21~"

MENU_MARKS = ("MAIN MENU", "5.Exit program")
PROMPT_MARK = "Enter a truck number or F10 to quit:"
PURGE_QUESTION = "Delete marked records (y/n)"
PURGE_STEP = 10  # every tenth truck marked: 100 of the 1000


# --- the data folder ---------------------------------------------------------

# The 26 entered figures in record order, then annualFuelCost: a long-haul
# truck doing 2000 miles a week at 5 miles a gallon.
TRUCK_FIGURES = (
    1.65, 0.85, 40000, 2000, 5, 3.89, 0.02, 0.12, 0.03, 0.02,  # pay .. workers' comp
    150, 0, 0, 60, 25,                                         # weekly costs
    1800, 450, 1900, 550, 100,                                 # fixed costs
    40, 1700, 300, 12000, 0.1, 75,                             # stops .. accessorials
    0,                                                         # annualFuelCost
)


def truck_record(n):
    """118 bytes: the number blank-padded to 10, then 27 little-endian floats."""
    # Distinct numbers of up to six digits in an order unrelated to n, so the
    # index has real sorting to do at start-up.
    number = ("T%d" % ((n * 7919) % 999983)).encode("ascii").ljust(10, b" ")
    return number + struct.pack("<27f", *TRUCK_FIGURES)


def write_marks(folder, step):
    """del.dat marking every step-th truck, one record number a line."""
    with open(os.path.join(folder, "del.dat"), "wb") as out:
        out.write(b"".join(b"%d\r\n" % n for n in range(step, TRUCKS + 1, step)))


def write_fleet(folder):
    with open(os.path.join(folder, "trucknum.dat"), "wb") as out:
        out.write(b"".join(truck_record(n) for n in range(1, TRUCKS + 1)))


def compile_program(folder, name, source_text, libraries=(), flags=()):
    """libraries are loaded whether used or not (and so is libstdc++ then);
    flags are the compiler's as given, libraries linked only when used."""
    source = os.path.join(folder, name + ".cpp")
    binary = os.path.join(folder, name)
    with open(source, "w") as out:
        out.write(source_text)
    linked = ["-Wl,--no-as-needed"] + ["-l:" + library for library in libraries] if libraries else []
    subprocess.run(["g++", "-O2", "-o", binary, source] + list(flags) + linked, check=True)
    return binary


def needed_libraries(binary):
    """The shared libraries the binary names itself (its DT_NEEDED entries)."""
    try:
        dynamic = subprocess.run(["readelf", "-d", binary], check=True, capture_output=True,
                                 text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


EMPTY_PROGRAM = "int main() {}\n"

# What any full-screen program must do before its first screen: set the
# locale, start ncurses, draw a box and show it, then wait for a key. It is
# what lodewise's start-up is measured against. Its first screen is drawn
# when the last of its rows is out: ncurses writes a program's first screen
# row by row as it goes (lodewise's goes out whole, in one write), so a
# word in its top row alone marks a box still being drawn (some 0.2 ms
# short of drawn where this was written). The marks are a word in the top
# row and one in the last row inside the box.
EMPTY_NCURSES_PROGRAM = r"""
#include <clocale>
#include <ncurses.h>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  box(stdscr, 0, 0);
  mvaddstr(1, 1, "ready");
  mvaddstr(LINES - 2, 1, "drawn");
  refresh();
  getch();
  endwin();
}
"""
NCURSES_MARKS = ("ready", "drawn")
# Start-up to the drawn menu at most this many times the empty ncurses
# program's, with 1000 trucks and with none.
START_UP_BOUND = {TRUCKS: 1.3, 0: 1.2}

# The peak memory a parent sees in ru_maxrss includes the memory of the
# process the child was forked from, up to its exec: from this script that
# would be the Python interpreter's. So the measured run is started through
# this small launcher, which forks the program, waits for it and reports its
# process id and then its exit status and ru_maxrss on a descriptor.
LAUNCHER = r"""
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int report = std::atoi(argv[1]);
  const pid_t child = fork();
  if (child == 0) {
    close(report);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  dprintf(report, "%d\n", static_cast<int>(child));
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) return 2;
  dprintf(report, "%d %ld\n", status, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
"""


# --- the program in a pseudo-terminal -----------------------------------------

CSI = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]")
FORWARD = re.compile(rb"\x1b\[\d*C")
OTHER_ESCAPE = re.compile(rb"\x1b[()][0-9A-Za-z]|\x1b\][^\x07\x1b]*(\x07|\x1b\\)|\x1b[=>78cDEHM]")


def visible_text(output):
    """The printable text of terminal output, cursor moves taken for blanks."""
    text = FORWARD.sub(b" ", output)
    text = OTHER_ESCAPE.sub(b"", CSI.sub(b"", text))
    return text.decode("utf-8", "replace")


def spawn_in_terminal(argv, folder, term="xterm-256color"):
    """Starts argv on a fresh 80 x 25 pseudo-terminal, in folder, as the
    leader of its own session; returns (pid, master fd)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    slave_name = os.ttyname(slave)
    env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS", "TMUX")}
    env.update(TERM=term, LANG="C.UTF-8")
    env.pop("LC_ALL", None)
    here = os.getcwd()
    os.chdir(folder)
    try:
        # A session leader that opens a terminal gets it as its controlling
        # terminal, as a login would give it one.
        pid = os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2),
        ])
    finally:
        os.chdir(here)
    os.close(slave)
    return pid, master


class Session:
    """One run of the program, with everything it writes collected."""

    def __init__(self, binary, folder, launcher=None):
        self.output = bytearray()
        self.maxrss_kb = None
        self.cpu_seconds = None
        self.report = None
        if launcher is None:
            self.started = time.perf_counter()
            self.pid, self.master = spawn_in_terminal([binary], folder)
            self.spawned = self.pid
            return
        readable, writable = os.pipe()
        os.set_inheritable(writable, True)
        self.started = time.perf_counter()
        self.spawned, self.master = spawn_in_terminal([launcher, str(writable), binary], folder)
        os.close(writable)
        self.report = os.fdopen(readable)
        self.pid = int(self.report.readline())

    def read_some(self, timeout):
        """Reads what arrives within timeout; the bytes read (b"" if none)."""
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return b""
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # the program has ended and closed the terminal
            chunk = b""
        if not chunk:
            raise EOFError
        self.output += chunk
        return chunk

    def wait_for(self, marks, since=0):
        """Reads until every mark shows in the output after offset since;
        the time at which the last of them arrived."""
        deadline = time.perf_counter() + TIMEOUT
        while True:
            text = visible_text(bytes(self.output[since:]))
            if all(mark in text for mark in marks):
                return time.perf_counter()
            if time.perf_counter() > deadline:
                raise TimeoutError("%s not seen; screen text so far: %r" % (marks, text[-400:]))
            self.read_some(deadline - time.perf_counter())

    def drain(self, quiet=QUIET):
        """Reads until nothing arrives for `quiet` seconds; bytes read."""
        count = 0
        deadline = time.perf_counter() + TIMEOUT
        while time.perf_counter() < deadline:
            chunk = self.read_some(quiet)
            if not chunk:
                return count
            count += len(chunk)
        raise TimeoutError("the program does not stop writing")

    def press(self, keys):
        os.write(self.master, keys)

    def keystroke_bytes(self, key):
        """Bytes the program writes in answer to one key, and the time to the
        first of them."""
        sent = time.perf_counter()
        self.press(key)
        first = self.read_some(TIMEOUT)
        answered = time.perf_counter() - sent
        return len(first) + self.drain(), answered

    def finish(self):
        """Waits for the program to end; its exit status."""
        deadline = time.perf_counter() + TIMEOUT
        while time.perf_counter() < deadline:
            pid, status, rusage = os.wait4(self.spawned, os.WNOHANG)
            if pid == self.spawned:
                self.maxrss_kb = rusage.ru_maxrss
                self.cpu_seconds = rusage.ru_utime + rusage.ru_stime
                break
            try:
                self.read_some(0.02)
            except EOFError:
                pass
        else:
            self.kill()
            raise TimeoutError("the program did not end")
        os.close(self.master)
        if self.report is not None:
            # The program's own status and peak, as the launcher saw them.
            status, maxrss = self.report.readline().split()
            self.report.close()
            status, self.maxrss_kb = int(status), int(maxrss)
        return os.waitstatus_to_exitcode(status)

    def kill(self):
        for pid in {self.pid, self.spawned}:
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
        try:
            os.waitpid(self.spawned, 0)
        except ChildProcessError:
            pass


# --- what /proc tells about the process ----------------------------------------

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """utime + stime of the whole process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def run_time_ns(pid):
    """Time on the processor of all the process's threads, in nanoseconds,
    and how often its threads were put on it (a wake-up each, when idle)."""
    total = switches = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                ran, _, slices = f.read().split()
            total += int(ran)
            switches += int(slices)
        except (FileNotFoundError, ValueError):
            pass
    return total, switches


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split()[1] + " " + line.split()[2]
    return "?"


def mapped_libraries(pid):
    """The shared libraries mapped into the process."""
    with open("/proc/%d/maps" % pid) as f:
        paths = {line.split()[-1] for line in f if ".so" in line.rsplit("/", 1)[-1]}
    return sorted(paths)


def idle_cpu(session, seconds=IDLE_SECONDS):
    """CPU used and bytes written while the program waits for a key."""
    session.drain()
    ticks0, (ns0, slices0) = cpu_ticks(session.pid), run_time_ns(session.pid)
    written = 0
    deadline = time.perf_counter() + seconds
    while time.perf_counter() < deadline:
        written += len(session.read_some(deadline - time.perf_counter()))
    ticks1, (ns1, slices1) = cpu_ticks(session.pid), run_time_ns(session.pid)
    return {"ticks": ticks1 - ticks0, "ns": ns1 - ns0, "wakeups": slices1 - slices0,
            "bytes": written, "seconds": seconds}


# --- the measurements ----------------------------------------------------------

def time_empty_program(binary, folder, runs):
    """Wall times from spawn to exit, and the CPU time of each run."""
    times, cpu = [], []
    for _ in range(runs):
        session = Session(binary, folder)
        status = session.finish()
        times.append(time.perf_counter() - session.started)
        cpu.append(session.cpu_seconds)
        if status != 0:
            raise RuntimeError("the empty program ended with status %d" % status)
    return times, cpu


def time_start_up(binary, folder, runs):
    """Wall times from spawn to the drawn main menu, and the CPU time each
    run had used by then."""
    times, cpu = [], []
    for _ in range(runs):
        session = Session(binary, folder)
        try:
            drawn = session.wait_for(MENU_MARKS)
            times.append(drawn - session.started)
            session.drain()
            cpu.append(run_time_ns(session.pid)[0] / 1e9)
            session.press(b"5" + ENTER)
            status = session.finish()
        except BaseException:
            session.kill()
            raise
        if status != 0:
            raise RuntimeError("lodewise ended with status %d" % status)
    return times, cpu


def time_to_marks(binary, folder, marks, quit_keys):
    """Wall time from spawn to the marks on the screen, and the CPU time
    used by then; the program is then ended with quit_keys."""
    session = Session(binary, folder)
    try:
        drawn = session.wait_for(marks)
        session.drain()
        cpu = run_time_ns(session.pid)[0] / 1e9
        session.press(quit_keys)
        status = session.finish()
    except BaseException:
        session.kill()
        raise
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (binary, status))
    return drawn - session.started, cpu


def time_start_up_beside_ncurses(binary, empty_ncurses, folders, runs):
    """Start-up to the drawn menu over each folder, run by run beside the
    empty ncurses program to its drawn box, so that both see the machine
    as it is at that moment: {"ncurses": [...], trucks: [...]} of wall
    times, and the same of CPU times."""
    times = {"ncurses": []}
    cpu = {"ncurses": []}
    for trucks in folders:
        times[trucks], cpu[trucks] = [], []
    anywhere = next(iter(folders.values()))  # it reads no file
    for _ in range(runs):
        took, used = time_to_marks(empty_ncurses, anywhere, NCURSES_MARKS, b"q")
        times["ncurses"].append(took)
        cpu["ncurses"].append(used)
        for trucks, folder in folders.items():
            took, used = time_to_marks(binary, folder, MENU_MARKS, b"5" + ENTER)
            times[trucks].append(took)
            cpu[trucks].append(used)
    return times, cpu


def start_up_ratio(f, trucks):
    return statistics.median(f["start_up"][trucks]) / statistics.median(f["start_up"]["ncurses"])


def time_command(binary, folder, arguments, runs):
    """Wall times of a command-line run from spawn to exit, its standard
    output read through a pipe, and the bytes it wrote."""
    times, size = [], 0
    for _ in range(runs):
        started = time.perf_counter()
        done = subprocess.run([binary, "-C", folder] + arguments, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        times.append(time.perf_counter() - started)
        if done.returncode != 0:
            raise RuntimeError("lodewise %s ended with status %d: %s"
                               % (" ".join(arguments), done.returncode, done.stderr.decode()))
        size = len(done.stdout)
    return times, size


# --- the log of loads and fuel ---------------------------------------------

LOG_YEAR = 2025
PERIOD = ("%d-01-01" % LOG_YEAR, "%d-12-31" % LOG_YEAR)


def log_day(i):
    """The i-th row's day, spread over the year."""
    day = i % 365
    month_days = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)
    month = 0
    while day >= month_days[month]:
        day -= month_days[month]
        month += 1
    return "%d-%02d-%02d" % (LOG_YEAR, month + 1, day + 1)


def truck_name(n):
    return "T%d" % ((n * 7919) % 999983)


def write_fuel_csv(path, rows):
    """A fuel card's export: invoice, unit, date, product, gallons, amount."""
    products = ("ULSD", "ULSD", "ULSD", "ULSD", "DEF", "RFR")
    with open(path, "w") as out:
        out.write("Invoice,Unit,Date,Product,Gallons,Amount\n")
        for i in range(rows):
            gallons = 50 + i % 150
            out.write("F%d,%s,%s,%s,%d,%.2f\n" % (i, truck_name(1 + i % TRUCKS), log_day(i * 7),
                                                products[i % len(products)], gallons, gallons * 3.89))


def write_load_csv(path, rows):
    with open(path, "w") as out:
        out.write("Load Number,Truck,Pickup Date,Loaded Miles,Deadhead,Line Haul\n")
        for i in range(rows):
            loaded = 300 + i % 900
            out.write("L%d,%s,%s,%d,%d,%.2f\n" % (i, truck_name(1 + i % TRUCKS), log_day(i * 11),
                                                loaded, 20 + i % 180, loaded * 2.1))


def remove_log(folder):
    for suffix in ("", "-wal", "-shm"):
        path = os.path.join(folder, "actuals.db" + suffix)
        if os.path.exists(path):
            os.remove(path)


def timed(argv, runs, before=None):
    times = []
    for _ in range(runs):
        if before:
            before()
        started = time.perf_counter()
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        times.append(time.perf_counter() - started)
        if done.returncode != 0:
            raise RuntimeError("%s ended with status %d: %s" % (" ".join(argv), done.returncode, done.stderr.decode()))
    return times


def time_actuals(binary, scratch, runs):
    """The log's import and its period sums, each beside the sqlite3 shell."""
    figures = {}
    folder = os.path.join(scratch, "log")
    os.mkdir(folder)
    write_fleet(folder)
    fuel_100k = os.path.join(scratch, "fuel-100k.csv")
    write_fuel_csv(fuel_100k, 100000)
    shell_db = os.path.join(scratch, "shell.db")

    def no_shell_db():
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(shell_db + suffix):
                os.remove(shell_db + suffix)

    # Taken in turns, so both see the same state of the machine.
    ours, shell = [], []
    for _ in range(runs):
        ours += timed([binary, "-C", folder, "fuel", "import", fuel_100k], 1, lambda: remove_log(folder))
        shell += timed(["sqlite3", shell_db, ".import --csv %s fuel" % fuel_100k], 1, no_shell_db)
    figures["import"], figures["import_shell"] = ours, shell

    remove_log(folder)
    fuel_150k = os.path.join(scratch, "fuel-150k.csv")
    loads_100k = os.path.join(scratch, "loads-100k.csv")
    write_fuel_csv(fuel_150k, 150000)
    write_load_csv(loads_100k, 100000)
    timed([binary, "-C", folder, "fuel", "import", fuel_150k], 1)
    timed([binary, "-C", folder, "loads", "import", loads_100k], 1)
    sums = ("SELECT truck, count(*), total(loaded_miles), total(empty_miles), total(pay) FROM loads "
            "WHERE day BETWEEN '%s' AND '%s' GROUP BY truck; "
            "SELECT truck, count(*), total(CASE WHEN product = 'diesel' THEN gallons END), "
            "total(CASE WHEN product = 'diesel' THEN amount END), total(CASE WHEN product <> 'diesel' THEN amount END) "
            "FROM fuel WHERE day BETWEEN '%s' AND '%s' GROUP BY truck;" % (PERIOD + PERIOD))
    db = os.path.join(folder, "actuals.db")
    actual = [binary, "-C", folder, "actual", "--from", PERIOD[0], "--to", PERIOD[1], "--format", "csv"]
    timed(actual, 1)
    ours, shell = [], []
    for _ in range(runs):
        ours += timed(actual, 1)
        shell += timed(["sqlite3", "-readonly", db, sums], 1)
    figures["actual"], figures["actual_shell"] = ours, shell
    figures["log_bytes"] = os.path.getsize(db)
    return figures


def one_session(binary, folder, launcher):
    """The run that measures the waits, the bytes and the memory."""
    figures = {}
    session = Session(binary, folder, launcher)
    try:
        session.wait_for(MENU_MARKS)
        figures["menu_bytes"] = len(session.output) + session.drain()
        figures["mapped"] = mapped_libraries(session.pid)
        figures["idle_menu"] = idle_cpu(session)

        # The selection bar, moved twice, to rest on option 2.
        figures["bar_bytes"] = [session.keystroke_bytes(key)[0] for key in (b"3", b"2")]

        # Choice 2 (choice 1 refuses a full file of 1000 trucks): the analysis
        # form with the truck-number prompt.
        figures["form_bytes"] = screen_bytes(session, ENTER, [PROMPT_MARK])
        figures["idle_prompt"] = idle_cpu(session)

        # Eight digits into the answer field, one at a time.
        typed = [session.keystroke_bytes(digit.encode()) for digit in "12345678"]
        figures["digit_bytes"] = [count for count, _ in typed]
        figures["digit_latency"] = [latency for _, latency in typed]

        # F10 leaves the prompt: the main menu is drawn again over the form.
        figures["menu_again_bytes"] = screen_bytes(session, F10, MENU_MARKS)

        # A stored truck looked up: the form with its figures and totals.
        screen_bytes(session, b"2" + ENTER, [PROMPT_MARK])
        session.press(truck_record(1)[:10].rstrip())
        session.drain()
        figures["truck_bytes"] = screen_bytes(session, ENTER, ["Truck Number:"])

        figures["vm_hwm"] = status_field(session.pid, "VmHWM")

        # F9: back to the menu without saving, drawn over the truck's screen.
        figures["menu_after_truck_bytes"] = screen_bytes(session, F9, MENU_MARKS)
        session.press(b"5" + ENTER)
        figures["exit_status"] = session.finish()
        figures["maxrss_kb"] = session.maxrss_kb
    except BaseException:
        session.kill()
        raise
    return figures


def time_purge(binary, folder, runs):
    """From Y at the exit's question to the end of the process, with 100 of
    the 1000 trucks marked; the file is written again before every run."""
    times = []
    for _ in range(runs):
        write_fleet(folder)
        write_marks(folder, PURGE_STEP)
        session = Session(binary, folder)
        try:
            session.wait_for(MENU_MARKS)
            session.drain()
            before = len(session.output)
            session.press(b"5" + ENTER)
            session.wait_for([PURGE_QUESTION], since=before)
            session.drain()
            answered = time.perf_counter()
            session.press(b"y")
            status = session.finish()
            times.append(time.perf_counter() - answered)
        except BaseException:
            session.kill()
            raise
        if status != 0:
            raise RuntimeError("lodewise ended with status %d after the purge" % status)
        size = os.path.getsize(os.path.join(folder, "trucknum.dat"))
        if size != (TRUCKS - TRUCKS // PURGE_STEP) * 118:
            raise RuntimeError("the purge left %d bytes in trucknum.dat" % size)
    return times


def time_imports(binary, scratch, runs):
    """import of the 1000 trucks into an empty folder, and import --update
    of the same 1000 with every fuel price changed over the stored ones:
    wall times from spawn to exit, each into a folder made afresh."""
    source = os.path.join(scratch, "import-source")
    os.mkdir(source)
    write_fleet(source)
    exported = subprocess.run([binary, "-C", source, "export"], stdout=subprocess.PIPE, check=True).stdout
    lines = exported.split(b"\r\n")
    price = lines[0].split(b",").index(b"fuel_price")
    changed = [lines[0]]
    for line in lines[1:]:
        if not line:
            continue
        cells = line.split(b",")
        cells[price] = b"%g" % (float(cells[price]) + 0.25)
        changed.append(b",".join(cells))
    new_file = os.path.join(scratch, "new.csv")
    changed_file = os.path.join(scratch, "changed.csv")
    with open(new_file, "wb") as out:
        out.write(exported)
    with open(changed_file, "wb") as out:
        out.write(b"\r\n".join(changed) + b"\r\n")
    added, updated = [], []
    for _ in range(runs):
        for times, arguments, stored in ((added, ["import", new_file], False),
                                         (updated, ["import", "--update", changed_file], True)):
            folder = tempfile.mkdtemp(dir=scratch)
            if stored:
                write_fleet(folder)
            took, _ = time_command(binary, folder, arguments, 1)
            times.extend(took)
            shutil.rmtree(folder)
    return added, updated


MEMORY_BOUND_KB = 64 * 1024
MOST_TRUCKS = 32767  # a larger trucknum.dat is refused at the start
GIB = 1 << 30


def write_sparse(path, head, size):
    """head, then NUL bytes up to size: a sparse file, no disk used."""
    with open(path, "wb") as out:
        out.write(head)
        out.truncate(size)


def export_head_and_row(binary, folder):
    """The header and first row of the export of folder's trucks."""
    done = subprocess.run([binary, "-C", folder, "export"], stdout=subprocess.PIPE, check=True)
    lines = done.stdout.split(b"\r\n")
    return lines[0] + b"\r\n", lines[1] + b"\r\n"


def peak_memory(binary, launcher, folder, arguments):
    """A command's exit status, peak resident memory (kB) and wall time, its
    output thrown away."""
    report_read, report_write = os.pipe()
    started = time.perf_counter()
    try:
        done = subprocess.run([launcher, str(report_write), binary, "-C", folder] + arguments,
                              pass_fds=(report_write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}, timeout=300)
    finally:
        os.close(report_write)
    took = time.perf_counter() - started
    with os.fdopen(report_read) as report:
        lines = report.read().split("\n")
    status, maxrss = (int(x) for x in lines[1].split())
    del done
    return (os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)), maxrss, took


LARGE_LOG_ROWS = 1000000


def large_log_import_cases(scratch):
    """The log's imports of large files of good rows into a new actuals.db:
    every row is stored as it is read, none is held."""
    folder = os.path.join(scratch, "large-log")
    os.mkdir(folder)
    write_fleet(folder)
    fuel = os.path.join(scratch, "fuel-large.csv")
    loads = os.path.join(scratch, "loads-large.csv")
    write_fuel_csv(fuel, LARGE_LOG_ROWS)
    write_load_csv(loads, LARGE_LOG_ROWS)
    return [
        ("fuel import: %d good rows into a new actuals.db" % LARGE_LOG_ROWS, folder, ["fuel", "import", fuel]),
        ("loads import: %d good rows" % LARGE_LOG_ROWS, folder, ["loads", "import", loads]),
    ]


def command_memory(binary, scratch, launcher):
    """Rows of (what, status, peak kB, seconds) for every command over the
    largest and the most hostile inputs."""
    big = os.path.join(scratch, "most-trucks")
    os.mkdir(big)
    with open(os.path.join(big, "trucknum.dat"), "wb") as out:
        # Every seventh truck with fuel mileage 0: its figures carry reasons.
        broken = list(TRUCK_FIGURES)
        broken[4] = 0
        out.write(b"".join(truck_record(n) if n % 7 else truck_record(n)[:10] + struct.pack("<27f", *broken)
                           for n in range(1, MOST_TRUCKS + 1)))
    with open(os.path.join(big, "del.dat"), "wb") as out:
        out.write(b"".join(b"%d\r\n" % n for n in range(1, MOST_TRUCKS + 1, 3)))
    numbers = [truck_record(n)[:10].rstrip().decode() for n in range(1, 1200) if n % 7][:1000]
    head, row = export_head_and_row(binary, big)
    inputs = os.path.join(scratch, "inputs")
    os.mkdir(inputs)
    sparse_csv = os.path.join(inputs, "sparse.csv")
    write_sparse(sparse_csv, head + row, 2 * GIB)
    rows_csv = os.path.join(inputs, "rows.csv")
    with open(rows_csv, "wb") as out:
        out.write(head + b"".join(b"N%d" % n + row[row.index(b","):] for n in range(20000)))
    # The log's imports: a fuel card's header then no end of a row, a
    # million rows the reader refuses, and 20000 purchases of the trucks.
    fuel_head = b"Unit,Date,Gallons,Amount,Invoice\r\n"
    sparse_fuel = os.path.join(inputs, "sparse-fuel.csv")
    write_sparse(sparse_fuel, fuel_head, 2 * GIB)
    bad_fuel = os.path.join(inputs, "bad-fuel.csv")
    with open(bad_fuel, "wb") as out:
        out.write(fuel_head + b"x,2026-03-02\r\n" * 1000000)
    rows_fuel = os.path.join(inputs, "rows-fuel.csv")
    with open(rows_fuel, "wb") as out:
        out.write(fuel_head + b"".join(b"%s,2026-03-%02d,100.5,\"$1,402.75\",F%d\r\n"
                                       % (numbers[n % len(numbers)].encode(), 1 + n % 28, n)
                                       for n in range(20000)))
    linked = os.path.join(inputs, "linked.json")
    with open(linked, "wb") as out:
        out.write(b"old")
    os.link(linked, linked + ".other")
    marks = os.path.join(scratch, "huge-marks")
    os.mkdir(marks)
    write_fleet(marks)
    write_sparse(os.path.join(marks, "del.dat"), b"5\r\n", 2 * GIB)

    cases = [
        ("fleet, %d trucks" % MOST_TRUCKS, big, ["fleet"]),
        ("fleet --format json", big, ["fleet", "--format", "json"]),
        ("fleet --format csv --sort net --target 50000 --set fuel_price=4.25", big,
         ["fleet", "--format", "csv", "--sort", "net", "--target", "50000", "--set", "fuel_price=4.25"]),
        ("show", big, ["show", numbers[0]]),
        ("report of 1000 trucks", big, ["report"] + numbers),
        ("export", big, ["export"]),
        ("export --format json -o a new file", big, ["export", "--format", "json", "-o",
                                                     os.path.join(inputs, "new.json")]),
        ("export --format json -o a file of two names (rewritten in place)", big,
         ["export", "--format", "json", "-o", linked]),
        ("import --dry-run: a header, a row and 2 GiB of NUL bytes", big, ["import", "--dry-run", sparse_csv]),
        ("import --dry-run /dev/zero", big, ["import", "--dry-run", "/dev/zero"]),
        ("import --dry-run: 20000 rows", big, ["import", "--dry-run", rows_csv]),
        ("fuel import --dry-run: a header and 2 GiB of NUL bytes", big, ["fuel", "import", "--dry-run", sparse_fuel]),
        ("fuel import --dry-run /dev/zero", big, ["fuel", "import", "--dry-run", "/dev/zero"]),
        ("fuel import --dry-run: a million bad rows", big, ["fuel", "import", "--dry-run", bad_fuel]),
        ("fuel import --dry-run: 20000 rows", big, ["fuel", "import", "--dry-run", rows_fuel]),
        ("loads import --dry-run: a header and 2 GiB of NUL bytes", big,
         ["loads", "import", "--dry-run", sparse_fuel]),
        ("fleet, 1000 trucks and a 2 GiB del.dat", marks, ["fleet"]),
    ] + large_log_import_cases(scratch)
    rows = []
    for name, folder, arguments in cases:
        status, kb, took = peak_memory(binary, launcher, folder, arguments)
        rows.append((name, status, kb, took))
    return rows


# --- the commands at the truck file's limit, beside SQLite and Python ----------

# The 27 figures of a record by the names of the table the sqlite3 shell
# reads: the same records, the same marks.
TRUCK_COLUMNS = (
    "loaded_pay", "empty_pay", "pounds", "miles", "fuel_mileage", "fuel_price", "fuel_tax", "maintenance",
    "tires", "workers_comp", "meals", "co_driver", "helper", "lodging", "misc", "tractor_payment",
    "tractor_insurance", "base_plates", "highway_tax", "misc_other", "stop_charges", "loaded_miles",
    "empty_miles", "fuel_surcharge", "handling", "accessorials", "annual_fuel_cost",
)

# Each truck's figures as lodewise works them out (the columns of fleet
# --format csv), a view over the table, so the shell's query does all of it.
FIGURES_VIEW = """
CREATE VIEW figures AS
SELECT place, number, marked, annual_fuel, variable, fixed, variable + fixed AS expenses, revenue, loaded_revenue,
       revenue - variable - fixed AS net, (variable + fixed) / 12 AS per_month,
       (variable + fixed) / NULLIF(annual_miles, 0) AS per_mile, annual_miles, annual_loaded_miles,
       variable / NULLIF(annual_miles, 0) AS variable_per_mile, fixed / NULLIF(annual_miles, 0) AS fixed_per_mile,
       annual_fuel / NULLIF(annual_miles, 0) AS fuel_per_mile, revenue / NULLIF(annual_miles, 0) AS revenue_per_mile,
       (revenue - variable - fixed) / NULLIF(annual_miles, 0) AS profit_per_mile,
       (revenue - variable - fixed) / NULLIF(revenue, 0) * 100 AS margin,
       (variable + fixed - (revenue - loaded_revenue)) / NULLIF(annual_loaded_miles, 0) AS break_even
FROM (SELECT place, number, marked, annual_miles, annual_fuel, annual_loaded_miles, loaded_revenue,
             misc * 52 + lodging * 52 + helper * 52 + co_driver * 52 + meals * 52 + workers_comp * annual_miles
               + tires * annual_miles + maintenance * annual_miles + fuel_tax * annual_miles + annual_fuel AS variable,
             tractor_payment * 12 + tractor_insurance * 12 + misc_other * 12 + base_plates + highway_tax AS fixed,
             stop_charges * 52 + loaded_revenue + empty_miles * 52 * empty_pay + pounds * 52 / 100 * handling
               + accessorials * 52 + fuel_surcharge AS revenue
      FROM (SELECT *, miles * 52 AS annual_miles, miles * 52 / NULLIF(fuel_mileage, 0) * fuel_price AS annual_fuel,
                   loaded_miles * 52 AS annual_loaded_miles, loaded_pay * loaded_miles * 52 AS loaded_revenue
            FROM trucks));
"""

# fleet --format csv's rows and its fleet line, in its order (by number).
FLEET_QUERY = (
    "SELECT 'truck', number, marked, annual_fuel, variable, fixed, expenses, revenue, loaded_revenue, net, "
    "per_month, per_mile, annual_miles, annual_loaded_miles, variable_per_mile, fixed_per_mile, fuel_per_mile, "
    "revenue_per_mile, profit_per_mile, margin, break_even, NULL FROM figures ORDER BY number, place; "
    "SELECT 'fleet', '', '', '', '', '', total(expenses), total(revenue), '', total(net), '', "
    "total(expenses) / total(annual_miles), '', '', '', '', '', '', '', '', '', '' FROM figures;")

# The same sums from the truck file by a Python script: each truck's figures,
# its rows by number, the fleet's sums.
PYTHON_FLEET = r"""
import os, struct, sys
folder = sys.argv[1]
data = open(os.path.join(folder, "trucknum.dat"), "rb").read()
try:
    marked = {int(line) for line in open(os.path.join(folder, "del.dat")).read().split()}
except FileNotFoundError:
    marked = set()
def per(a, b):
    return a / b if b else None
rows, sums = [], [0.0, 0.0, 0.0, 0.0]
for n in range(len(data) // 118):
    record = data[n * 118:(n + 1) * 118]
    (lpay, epay, lbs, mi, fm, fp, tax, mnt, tire, wc, meal, co, helper, lodg, misc, tpay, tins, plates, hwy,
     mo, stops, lmi, emi, surcharge, handling, acc, _) = struct.unpack("<27f", record[10:])
    miles = mi * 52
    fuel = per(miles, fm)
    fuel = fuel * fp if fuel is not None else None
    variable = None if fuel is None else (misc + lodg + helper + co + meal) * 52 + (wc + tire + mnt + tax) * miles + fuel
    fixed = (tpay + tins + mo) * 12 + plates + hwy
    loaded = lpay * lmi * 52
    revenue = stops * 52 + loaded + emi * 52 * epay + lbs * 52 / 100 * handling + acc * 52 + surcharge
    expenses = None if variable is None else variable + fixed
    net = None if expenses is None else revenue - expenses
    rows.append((record[:10].rstrip(b" ").decode("cp437"), n + 1, fuel, variable, fixed, expenses, revenue, loaded,
                 net, per(expenses, 12) if expenses is not None else None,
                 per(expenses, miles) if expenses is not None else None, miles, lmi * 52))
    for i, value in enumerate((revenue, expenses, net, miles)):
        if sums[i] is not None:
            sums[i] = None if value is None else sums[i] + value
rows.sort(key=lambda row: (row[0].encode("cp437"), row[1]))
out = sys.stdout
for row in rows:
    out.write("truck,%s,%s,%s\r\n" % (row[0], "true" if row[1] in marked else "false",
                                     ",".join("" if v is None else repr(v) for v in row[2:])))
out.write("fleet,%s\r\n" % ",".join("" if v is None else repr(v) for v in sums))
"""

SMALL_TRUCKS = 1000


def write_most_trucks(folder, count):
    """count trucks as the peak-memory run writes them (every seventh with
    fuel mileage 0, every third marked); the same records the shell's table
    holds."""
    os.mkdir(folder)
    broken = list(TRUCK_FIGURES)
    broken[4] = 0
    records = [truck_record(n) if n % 7 else truck_record(n)[:10] + struct.pack("<27f", *broken)
               for n in range(1, count + 1)]
    with open(os.path.join(folder, "trucknum.dat"), "wb") as out:
        out.write(b"".join(records))
    marked = set(range(1, count + 1, 3))
    with open(os.path.join(folder, "del.dat"), "wb") as out:
        out.write(b"".join(b"%d\r\n" % n for n in sorted(marked)))
    return records, marked


def write_trucks_table(db, records, marked):
    """The trucks as a user of SQLite would keep them: a table with the
    number as its key, and the view of their figures."""
    import sqlite3
    connection = sqlite3.connect(db)
    connection.execute("CREATE TABLE trucks (place INTEGER, number TEXT PRIMARY KEY, marked TEXT, %s)"
                       % ", ".join("%s REAL" % name for name in TRUCK_COLUMNS))
    connection.executemany("INSERT INTO trucks VALUES (%s)" % ", ".join("?" * (3 + len(TRUCK_COLUMNS))),
                           ((n, record[:10].rstrip(b" ").decode("cp437"), "true" if n in marked else "false")
                            + struct.unpack("<27f", record[10:]) for n, record in enumerate(records, 1)))
    connection.executescript(FIGURES_VIEW)
    connection.commit()
    connection.close()


def paired(first, second, runs):
    """Wall times of two commands taken in turns, so both see the same
    state of the machine."""
    ours, theirs = [], []
    timed(first, 1)
    timed(second, 1)
    for _ in range(runs):
        ours += timed(first, 1)
        theirs += timed(second, 1)
    return ours, theirs


def time_most_trucks(binary, scratch, launcher, runs):
    """fleet, show and export over the most trucks, each beside what a user
    could use instead, and the commands' peak memory over the most trucks
    against their own over 1000."""
    figures = {}
    big = os.path.join(scratch, "limit-%d" % MOST_TRUCKS)
    small = os.path.join(scratch, "limit-%d" % SMALL_TRUCKS)
    records, marked = write_most_trucks(big, MOST_TRUCKS)
    write_most_trucks(small, SMALL_TRUCKS)
    db = os.path.join(scratch, "trucks.db")
    write_trucks_table(db, records, marked)
    script = os.path.join(scratch, "fleet.py")
    with open(script, "w") as out:
        out.write(PYTHON_FLEET)
    number = records[MOST_TRUCKS // 2][:10].rstrip(b" ").decode()
    on = lambda *arguments: [binary, "-C", big] + list(arguments)
    figures["show"], figures["show_shell"] = paired(
        on("show", number), ["sqlite3", "-readonly", db, "SELECT * FROM trucks WHERE number = '%s'" % number], runs)
    figures["fleet_csv"], figures["fleet_csv_shell"] = paired(
        on("fleet", "--format", "csv"), ["sqlite3", "-readonly", "-csv", db, FLEET_QUERY], runs)
    figures["fleet_table"], figures["fleet_python"] = paired(on("fleet"), [sys.executable, script, big], runs)
    figures["limit_memory"] = limit_memory(binary, launcher, big, small)
    return figures


def limit_memory(binary, launcher, big, small):
    """(command, peak kB over the most trucks, over 1000) of the commands
    that go through every truck."""
    memory = []
    for name, arguments in (("export", ["export"]), ("export --format json", ["export", "--format", "json"]),
                            ("fleet", ["fleet"]), ("fleet --format csv", ["fleet", "--format", "csv"]),
                            ("fleet --format json", ["fleet", "--format", "json"])):
        peaks = []
        for folder in (big, small):
            status, kb, _ = peak_memory(binary, launcher, folder, arguments)
            if status != 0:
                raise RuntimeError("lodewise %s ended with status %d" % (" ".join(arguments), status))
            peaks.append(kb)
        memory.append((name, peaks[0], peaks[1]))
    return memory


def limit_memory_over(memory):
    return [name for name, big, small in memory if big / small > LIMIT_MEMORY_BOUND]


def limit_memory_rows(memory):
    return [("Peak memory of `lodewise %s`, %d trucks / %d trucks" % (name, MOST_TRUCKS, SMALL_TRUCKS),
             "%d kB / %d kB: %.2fx%s" % (big, small, big / small,
                                         "  OVER %.1fx" % LIMIT_MEMORY_BOUND if big / small > LIMIT_MEMORY_BOUND
                                         else ""))
            for name, big, small in memory]


LIMIT_MEMORY_BOUND = 1.5


def most_trucks_rows(f):
    ms = lambda seconds: seconds * 1000
    median = statistics.median

    def beside(what, ours, theirs, other):
        return ("%s (medians of %d pairs)" % (what, len(f[ours])),
                "%.2f ms against %.2f ms (%s): %.2fx"
                % (ms(median(f[ours])), ms(median(f[theirs])), other, median(f[ours]) / median(f[theirs])))

    rows = [
        beside("`lodewise show NUMBER`, %d trucks / sqlite3 SELECT of one row by its key" % MOST_TRUCKS,
               "show", "show_shell", "sqlite3"),
        beside("`lodewise fleet --format csv`, %d trucks / sqlite3 -csv SELECT of the same figures by number "
               "and their sums" % MOST_TRUCKS, "fleet_csv", "fleet_csv_shell", "sqlite3"),
        beside("`lodewise fleet`, %d trucks / a Python script working out the same figures and sums"
               % MOST_TRUCKS, "fleet_table", "fleet_python", "python3"),
    ]
    return rows + limit_memory_rows(f["limit_memory"])


def memory_rows(measured):
    return [("Peak memory and time: `lodewise %s`" % name,
             "%d kB, %.2f s, status %d%s" % (kb, took, status, "  OVER 64 MB" if kb > MEMORY_BOUND_KB else ""))
            for name, status, kb, took in measured]


def screen_bytes(session, keys, marks):
    """Bytes written for the screen that keys bring up, once marks show."""
    before = len(session.output)
    session.press(keys)
    session.wait_for(marks, since=before)
    session.drain()
    return len(session.output) - before


# --- the terminal's bytes beside vim's and tmux's ---------------------------------

def vim_typed_bytes(scratch):
    """Bytes vim (bare: -u NONE, no viminfo, no swap file) writes for each of
    eight digits typed in insert mode on the same 80 x 25 pty; None without
    vim."""
    vim = shutil.which("vim")
    if vim is None:
        return None
    folder = tempfile.mkdtemp(dir=scratch)
    session = Session.__new__(Session)
    session.output, session.report = bytearray(), None
    session.pid, session.master = spawn_in_terminal([vim, "-u", "NONE", "-N", "-i", "NONE", "-n", "answer.txt"],
                                                    folder)
    session.spawned = session.pid
    try:
        session.wait_for(["answer.txt"])
        session.drain(0.3)
        session.press(b"i")
        session.drain(0.3)
        counts = [session.keystroke_bytes(digit.encode())[0] for digit in "12345678"]
        session.press(b"\x1b:q!\r")
        session.finish()
    except BaseException:
        session.kill()
        raise
    return counts


class TmuxPane:
    """A program in a detached 80 x 25 tmux session on a private server."""

    def __init__(self, folder, argv):
        self.socket = "lodewise-bench-%d" % os.getpid()
        self.tmux(["new-session", "-d", "-s", "b", "-x", str(COLUMNS), "-y", str(ROWS), "-c", folder,
                   "env LC_ALL=C.UTF-8 " + " ".join("'%s'" % a for a in argv)])

    def tmux(self, arguments):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + arguments, check=True,
                              capture_output=True).stdout

    def screen(self, colours=False):
        return self.tmux(["capture-pane", "-p", "-t", "b"] + (["-e"] if colours else []))

    def settled(self, marks):
        """Waits until every mark shows and the screen is the same twice."""
        deadline, last = time.perf_counter() + TIMEOUT, None
        while time.perf_counter() < deadline:
            now = self.screen(colours=True)
            text = self.screen().decode("utf-8", "replace")
            if now == last and all(mark in text for mark in marks):
                return now
            last = now
            time.sleep(0.1)
        raise TimeoutError("%s not seen in tmux; the screen: %s" % (marks, self.screen().decode("utf-8", "replace")))

    def keys(self, *keys):
        self.tmux(["send-keys", "-t", "b"] + list(keys))

    def record(self, path):
        self.tmux(["pipe-pane", "-t", "b", "cat > '%s'" % path])

    def stop_recording(self, path):
        self.tmux(["pipe-pane", "-t", "b"])
        size, deadline = -1, time.perf_counter() + TIMEOUT
        while time.perf_counter() < deadline:
            time.sleep(0.1)
            now = os.path.getsize(path)
            if now == size:
                return now
            size = now
        raise TimeoutError("the pipe from tmux does not drain")

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def tmux_menu_after_truck(binary, folder, scratch):
    """In tmux (its own TERM, tmux-256color): the bytes lodewise writes for the
    main menu drawn over a looked-up truck's screen (F9), and the length of
    tmux's own encoding of that menu, `capture-pane -e -p`; None without tmux."""
    if shutil.which("tmux") is None:
        return None
    pane = TmuxPane(folder, [binary])
    recorded = os.path.join(scratch, "menu-after-truck.out")
    try:
        pane.settled(list(MENU_MARKS))
        pane.keys("2", "Enter")
        pane.settled([PROMPT_MARK])
        pane.keys(truck_record(1)[:10].rstrip().decode("ascii"), "Enter")
        pane.settled(["Truck Number:" + truck_record(1)[:10].rstrip().decode("ascii")])
        pane.record(recorded)
        pane.keys("F9")
        encoded = pane.settled(list(MENU_MARKS))
        written = pane.stop_recording(recorded)
        pane.keys("5", "Enter")
    finally:
        pane.close()
    return {"tmux_menu_after_truck_bytes": written, "tmux_menu_encoding": len(encoded)}


def tmux_client_menu_after_truck(binary, folder, term, times=5):
    """tmux's own encoding of the change from a looked-up truck's screen to the
    main menu (F9): the bytes a private tmux server writes to a client attached
    from an 80 x 25 pty whose TERM is term, while the pane running lodewise
    makes that change; one count for each of `times` changes. The status line
    is off, so the pane is all that changes; each count starts once the client
    has been quiet. None without tmux."""
    tmux = shutil.which("tmux")
    if tmux is None:
        return None
    server = [tmux, "-L", "lodewise-bench-client-%d" % os.getpid(), "-f", "/dev/null"]
    number = truck_record(1)[:10].rstrip().decode("ascii")
    run = lambda *arguments: subprocess.run(server + list(arguments), check=True, capture_output=True).stdout
    pane_text = lambda: run("capture-pane", "-p", "-t", "b").decode("utf-8", "replace")
    run("new-session", "-d", "-s", "b", "-x", str(COLUMNS), "-y", str(ROWS), "-c", folder,
        "env LC_ALL=C.UTF-8 '%s'" % binary, ";", "set-option", "-g", "status", "off")
    client = Session.__new__(Session)
    client.output, client.report, client.master = bytearray(), None, None
    counts = []
    try:
        client.pid, client.master = spawn_in_terminal(server + ["attach-session", "-t", "b"], folder, term)
        client.spawned = client.pid
        client.wait_for(list(MENU_MARKS))
        client.drain(CLIENT_QUIET)
        size = run("display-message", "-p", "-t", "b", "#{pane_width}x#{pane_height}").decode().strip()
        if size != "%dx%d" % (COLUMNS, ROWS):
            raise RuntimeError("the tmux pane is %s, not %dx%d" % (size, COLUMNS, ROWS))
        for _ in range(times):
            run("send-keys", "-t", "b", "2", "Enter")
            client.wait_for([PROMPT_MARK], since=len(client.output))
            client.drain(CLIENT_QUIET)
            run("send-keys", "-t", "b", number, "Enter")
            client.drain(CLIENT_QUIET)
            if "Truck Number:" + number not in pane_text():
                raise RuntimeError("truck %s is not on the tmux pane: %s" % (number, pane_text()))
            before = len(client.output)
            run("send-keys", "-t", "b", "F9")
            client.wait_for(list(MENU_MARKS), since=before)
            client.drain(CLIENT_QUIET)
            if "Truck Number:" in pane_text():
                raise RuntimeError("the tmux pane still shows the truck: %s" % pane_text())
            counts.append(len(client.output) - before)
        run("send-keys", "-t", "b", "5", "Enter")
    finally:
        subprocess.run(server + ["kill-server"], capture_output=True)
        if client.master is not None:
            client.kill()
            os.close(client.master)
    return counts


CLIENT_QUIET = 0.3  # tmux gathers a pane's output before it writes to a client


def terminal_rows(f):
    typed = statistics.median(f["digit_bytes"])
    rows = []
    if f.get("vim_digit_bytes"):
        vim = statistics.median(f["vim_digit_bytes"])
        rows.append(("Bytes per typed character in the answer field (median) / vim -u NONE in insert mode, "
                     "same pty (at most %d)" % TYPED_BYTES_BOUND,
                     "%.0f / %.0f = %.2f" % (typed, vim, typed / vim)))
    else:
        rows.append(("Bytes per typed character / vim", "vim is not installed"))
    if f.get("tmux_menu_encoding"):
        encoding = f["tmux_menu_encoding"]
        rows.append(("Main menu over a truck's screen, pty (xterm-256color) / the length of tmux capture-pane "
                     "-e -p of it",
                     "%d / %d = %.2f" % (f["menu_after_truck_bytes"], encoding,
                                         f["menu_after_truck_bytes"] / encoding)))
        rows.append(("Main menu over a truck's screen, in tmux (tmux-256color) / the length of the same capture",
                     "%d / %d = %.2f" % (f["tmux_menu_after_truck_bytes"], encoding,
                                         f["tmux_menu_after_truck_bytes"] / encoding)))
        rows += tmux_client_rows(f)
    else:
        rows.append(("Main menu over a truck's screen / tmux's encoding", "tmux is not installed"))
    return rows


def tmux_client_rows(f):
    """lodewise's bytes for the change to the menu beside the bytes tmux writes
    to its client for the same change, for the same TERM on both sides."""
    rows = []
    for written, term, where in ((f["menu_after_truck_bytes"], "xterm-256color", "pty"),
                                 (f["tmux_menu_after_truck_bytes"], "tmux-256color", "in tmux")):
        counts = f["tmux_client_bytes"][term]
        tmux = statistics.median(counts)
        rows.append(("Main menu over a truck's screen, %s (%s) / tmux server to a client with TERM=%s, "
                     "the same change (median of %d; at most %.1fx)" % (where, term, term, len(counts),
                                                                      MENU_RATIO_BOUND),
                     "%d / %.0f = %.2f" % (written, tmux, written / tmux)))
    return rows


TYPED_BYTES_BOUND = 18
MENU_RATIO_BOUND = 1.2


# --- the report ------------------------------------------------------------------

def spread(values, unit="", digits=0):
    form = "%%.%df%s" % (digits, unit)
    low, mid, high = min(values), statistics.median(values), max(values)
    return "%s / %s / %s" % (form % low, form % mid, form % high)


def idle_text(idle):
    ms = idle["ns"] / 1e6
    return ("%.2f ms CPU in %.0f s (%.3f %%), %d clock ticks, %d wake-ups, %d bytes written"
            % (ms, idle["seconds"], 100 * ms / 1000 / idle["seconds"], idle["ticks"],
               idle["wakeups"], idle["bytes"]))


def report_rows(start, empty, f):
    ms = lambda seconds: seconds * 1000
    beside = f["start_up"]
    rows = [
        ("Empty ncurses program (locale, initscr, box, refresh), spawn to its drawn box (median of %d)"
         % len(beside["ncurses"]), "%.2f ms (min %.2f, max %.2f); CPU %.2f ms"
         % (ms(statistics.median(beside["ncurses"])), ms(min(beside["ncurses"])), ms(max(beside["ncurses"])),
            ms(statistics.median(f["start_up_cpu"]["ncurses"])))),
    ]
    for trucks in (TRUCKS, 0):
        ratio = start_up_ratio(f, trucks)
        rows.append(("Start-up to the drawn main menu, %d trucks, run by run beside it (median of %d)"
                     % (trucks, len(beside[trucks])),
                     "%.2f ms (min %.2f, max %.2f); CPU %.2f ms; %.2fx the empty ncurses program (at most %.1fx)%s"
                     % (ms(statistics.median(beside[trucks])), ms(min(beside[trucks])), ms(max(beside[trucks])),
                        ms(statistics.median(f["start_up_cpu"][trucks])), ratio, START_UP_BOUND[trucks],
                        "" if ratio <= START_UP_BOUND[trucks] else "  OVER")))
    rows += [
        ("Start-up to the drawn main menu, 1000 trucks (median of %d)" % len(start),
         "%.2f ms (min %.2f, max %.2f)" % (ms(statistics.median(start)), ms(min(start)), ms(max(start)))),
        ("Empty C++ program (g++ -O2), spawn to exit (median of %d)" % len(empty),
         "%.2f ms (min %.2f, max %.2f)" % (ms(statistics.median(empty)), ms(min(empty)), ms(max(empty)))),
        ("Start-up above the empty program", "%.2f ms" % ms(statistics.median(start) - statistics.median(empty))),
        ("The empty program loading lodewise's libraries, spawn to exit (median)",
         "%.2f ms" % ms(statistics.median(f["linked_times"]))),
        ("Shared libraries mapped by lodewise (it names %d itself)" % len(f["libraries"]),
         "%d" % len(f["mapped"])),
        ("CPU used up to the drawn menu; by the empty program; by it loading the libraries (medians)",
         "%.2f ms; %.2f ms; %.2f ms" % (ms(f["start_cpu"]), ms(f["empty_cpu"]), ms(f["linked_cpu"]))),
        ("CPU while waiting at the main menu", idle_text(f["idle_menu"])),
        ("CPU while waiting at the truck-number prompt", idle_text(f["idle_prompt"])),
        ("Bytes per keystroke in the answer field (min / median / max of 8)", spread(f["digit_bytes"])),
        ("Key to its echo in the answer field (min / median / max)", spread([ms(x) for x in f["digit_latency"]], " ms", 2)),
        ("Bytes per move of the menu selection bar", " / ".join(str(b) for b in f["bar_bytes"])),
        ("Bytes of the main menu, first draw (terminal set-up included)", "%d" % f["menu_bytes"]),
        ("Bytes of the analysis form with the look-up prompt (2 Enter)", "%d" % f["form_bytes"]),
        ("Bytes of the main menu drawn again (F10 at the prompt)", "%d" % f["menu_again_bytes"]),
        ("Bytes of a looked-up truck's screen (number, Enter)", "%d" % f["truck_bytes"]),
        ("Exit with the purge of 100 of 1000 trucks: Y to the end of the process (median of %d)"
         % len(f["purge"]),
         "%.2f ms (min %.2f, max %.2f)" % (ms(statistics.median(f["purge"])), ms(min(f["purge"])),
                                           ms(max(f["purge"])))),
        ("`lodewise fleet` over 1000 trucks, its table to a pipe: spawn to exit (median of %d)"
         % len(f["fleet"]), "%.2f ms (min %.2f, max %.2f), %d bytes"
         % (ms(statistics.median(f["fleet"])), ms(min(f["fleet"])), ms(max(f["fleet"])), f["fleet_bytes"])),
        ("`lodewise export` over 1000 trucks, CSV to a pipe: spawn to exit (median of %d)"
         % len(f["export"]), "%.2f ms (min %.2f, max %.2f), %d bytes"
         % (ms(statistics.median(f["export"])), ms(min(f["export"])), ms(max(f["export"])), f["export_bytes"])),
        ("`lodewise import` of 1000 new trucks into an empty folder: spawn to exit (median of %d)"
         % len(f["import_new"]), "%.2f ms (min %.2f, max %.2f)"
         % (ms(statistics.median(f["import_new"])), ms(min(f["import_new"])), ms(max(f["import_new"])))),
        ("`lodewise import --update` of the 1000 stored, every fuel price changed (median of %d)"
         % len(f["import_update"]), "%.2f ms (min %.2f, max %.2f), %.2fx the import of new ones (at most %.1fx)"
         % (ms(statistics.median(f["import_update"])), ms(min(f["import_update"])), ms(max(f["import_update"])),
            update_ratio(f), UPDATE_RATIO_BOUND)),
        ("`lodewise fuel import` of 100,000 rows into a new actuals.db (median of %d)" % len(f["import"]),
         "%.0f ms" % ms(statistics.median(f["import"]))),
        ("sqlite3 shell `.import --csv` of the same file into a new database (median)",
         "%.0f ms" % ms(statistics.median(f["import_shell"]))),
        ("fuel import / sqlite3 .import", "%.2f" % (statistics.median(f["import"]) /
                                                   statistics.median(f["import_shell"]))),
        ("`lodewise actual` over 1000 trucks, 100,000 loads and 150,000 fuel rows, CSV (median of %d)"
         % len(f["actual"]), "%.0f ms" % ms(statistics.median(f["actual"]))),
        ("sqlite3 shell: the GROUP BY of the same sums over the same database (median)",
         "%.0f ms" % ms(statistics.median(f["actual_shell"]))),
        ("actual / sqlite3 GROUP BY", "%.2f" % (statistics.median(f["actual"]) /
                                               statistics.median(f["actual_shell"]))),
        ("Peak memory: VmHWM before the exit", f["vm_hwm"]),
        ("Peak memory: ru_maxrss of the child", "%d kB" % f["maxrss_kb"]),
        ("Exit status after 5 Enter", "%d" % f["exit_status"]),
    ]
    return rows


UPDATE_RATIO_BOUND = 1.5


def update_ratio(f):
    return statistics.median(f["import_update"]) / statistics.median(f["import_new"])


def print_table(rows, markdown):
    if markdown:
        print("| Measurement | Figure |")
        print("|---|---|")
        for name, value in rows:
            print("| %s | %s |" % (name, value))
        return
    width = max(len(name) for name, _ in rows)
    for name, value in rows:
        print("%-*s  %s" % (width, name, value))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary", nargs="?", default="build/lodewise")
    parser.add_argument("--runs", type=int, default=20, help="start-up runs (default 20)")
    parser.add_argument("--markdown", action="store_true", help="print a markdown table")
    parser.add_argument("--memory-only", action="store_true",
                        help="only the peak memory of the commands; status 1 when one is over 64 MB, or one "
                             "that goes through every truck over 1.5x its own at 1000 trucks")
    args = parser.parse_args()

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit("no program at %s (build it first)" % binary)
    if shutil.which("g++") is None:
        sys.exit("g++ is needed for the empty program")

    if args.memory_only:
        with tempfile.TemporaryDirectory(prefix="lodewise-bench-") as scratch:
            launcher = compile_program(scratch, "launch", LAUNCHER)
            measured = command_memory(binary, scratch, launcher)
            big, small = os.path.join(scratch, "limit-big"), os.path.join(scratch, "limit-small")
            write_most_trucks(big, MOST_TRUCKS)
            write_most_trucks(small, SMALL_TRUCKS)
            limit = limit_memory(binary, launcher, big, small)
        print_table(memory_rows(measured) + limit_memory_rows(limit), args.markdown)
        sys.exit(1 if any(kb > MEMORY_BOUND_KB for _, _, kb, _ in measured) or limit_memory_over(limit) else 0)

    with tempfile.TemporaryDirectory(prefix="lodewise-bench-") as scratch:
        folder = os.path.join(scratch, "data")
        os.mkdir(folder)
        write_fleet(folder)
        empty = compile_program(scratch, "empty", EMPTY_PROGRAM)
        # Linked as a C program linking ncurses would be: it needs no libstdc++.
        empty_ncurses = compile_program(scratch, "empty-ncurses", EMPTY_NCURSES_PROGRAM, flags=["-lncursesw"])
        if "libstdc++.so.6" in needed_libraries(empty_ncurses):
            sys.exit("the empty ncurses program was linked with libstdc++")
        no_trucks = os.path.join(scratch, "no-trucks")
        os.mkdir(no_trucks)
        launcher = compile_program(scratch, "launch", LAUNCHER)
        # The same empty program loading the libraries lodewise loads: the
        # part of the start-up that is the dynamic loader's.
        libraries = needed_libraries(binary)
        empty_linked = compile_program(scratch, "empty-linked", EMPTY_PROGRAM, libraries)

        # One run first, so the binary and its libraries are in the page cache.
        time_start_up(binary, folder, 1)
        time_empty_program(empty, folder, 1)
        time_empty_program(empty_linked, folder, 1)
        start, start_cpu = time_start_up(binary, folder, args.runs)
        empty_times, empty_cpu = time_empty_program(empty, folder, args.runs)
        linked_times, linked_cpu = time_empty_program(empty_linked, folder, args.runs)
        time_start_up_beside_ncurses(binary, empty_ncurses, {TRUCKS: folder, 0: no_trucks}, 1)
        # The two ratios are bounds, and a median of 20 runs on a busy machine
        # moves by some 0.05 from one run of the script to the next: they are
        # taken over three times as many.
        start_up, start_up_cpu = time_start_up_beside_ncurses(binary, empty_ncurses,
                                                              {TRUCKS: folder, 0: no_trucks}, 3 * args.runs)
        figures = one_session(binary, folder, launcher)
        figures["vim_digit_bytes"] = vim_typed_bytes(scratch)
        figures.update(tmux_menu_after_truck(binary, folder, scratch) or {})
        figures["tmux_client_bytes"] = {term: tmux_client_menu_after_truck(binary, folder, term)
                                        for term in ("xterm-256color", "tmux-256color")}
        time_command(binary, folder, ["fleet"], 1)
        figures["fleet"], figures["fleet_bytes"] = time_command(binary, folder, ["fleet"], args.runs)
        figures["export"], figures["export_bytes"] = time_command(binary, folder, ["export"], args.runs)
        figures["import_new"], figures["import_update"] = time_imports(binary, scratch, max(args.runs // 2, 5))
        size = os.path.getsize(os.path.join(folder, "trucknum.dat"))
        if size != TRUCKS * 118:
            sys.exit("trucknum.dat changed size: %d bytes" % size)
        purge_folder = os.path.join(scratch, "purge")
        os.mkdir(purge_folder)
        purge = time_purge(binary, purge_folder, max(args.runs // 4, 3))
        if shutil.which("sqlite3") is None:
            sys.exit("sqlite3 (the shell) is needed beside the log's commands")
        figures.update(time_actuals(binary, scratch, max(args.runs // 4, 3)))
        measured = command_memory(binary, scratch, launcher)
        figures.update(time_most_trucks(binary, scratch, launcher, max(args.runs // 2, 5)))

    figures["empty_cpu"] = statistics.median(empty_cpu)
    figures["start_up"] = start_up
    figures["start_up_cpu"] = start_up_cpu
    figures["start_cpu"] = statistics.median(start_cpu)
    figures["purge"] = purge
    figures["linked_times"] = linked_times
    figures["linked_cpu"] = statistics.median(linked_cpu)
    figures["libraries"] = libraries
    print_table(report_rows(start, empty_times, figures) + terminal_rows(figures) + memory_rows(measured)
                + most_trucks_rows(figures),
                args.markdown)
    if any(kb > MEMORY_BOUND_KB for _, _, kb, _ in measured):
        sys.exit("a command went over 64 MB of memory")
    if limit_memory_over(figures["limit_memory"]):
        sys.exit("over %.1fx their memory at %d trucks at the truck file's limit: %s"
                 % (LIMIT_MEMORY_BOUND, SMALL_TRUCKS, ", ".join(limit_memory_over(figures["limit_memory"]))))
    if update_ratio(figures) > UPDATE_RATIO_BOUND:
        sys.exit("import --update took %.2fx the import of new trucks" % update_ratio(figures))


if __name__ == "__main__":
    main()
