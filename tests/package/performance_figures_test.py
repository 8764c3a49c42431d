#!/usr/bin/env python3
"""The README's performance figures are the benchmark's own, and say when and
of what they were printed: its Performance section holds the line that
`scripts/bench.sh --markdown` prints above its tables (a date and a commit),
and every row of its tables is one that the benchmark prints, either a
benchmark of bench/*.cpp or a measurement of bench/process_bench.py. So no
figure is typed in by hand, and a reader knows how old the figures are.

Usage: performance_figures_test.py SOURCE_FOLDER
"""

import datetime
import pathlib
import re
import subprocess
import sys

PROVENANCE = re.compile(r"^Printed by `scripts/bench\.sh --markdown` on (\d{4}-\d{2}-\d{2}) at commit "
                        r"([0-9a-f]{7,40})( with changes)?: .+\.$")
BENCHMARK_HEADER = "| Benchmark | Time | CPU | Note |"
MEASUREMENT_HEADER = "| Measurement | Figure |"


def section(readme, title):
    match = re.search(r"^## %s\n(.*?)(?=^## )" % re.escape(title), readme, re.S | re.M)
    return match.group(1) if match else ""


def benchmark_names(source):
    names = set()
    for path in (source / "bench").glob("*.cpp"):
        names.update(re.findall(r"BENCHMARK\((BM_\w+)\)", path.read_text()))
    return names


def measurement_patterns(source):
    """The labels of process_bench.py's rows, each as a pattern of the label
    it prints (its %d, %s and %.Nf conversions standing for any figure)."""
    text = (source / "bench" / "process_bench.py").read_text()
    body = text[text.index("# --- the measurements"):text.index("def print_table")]
    # A row is a tuple whose first item is its label: a string, or strings
    # written one after the other that Python joins, then formatted with %.
    label = r'\(\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)'
    patterns = []
    for written in re.findall(label, body):
        text = "".join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', written)).replace('\\"', '"')
        pattern = re.escape(text)
        for conversion, figure in ((r"%d", r"\d+"), (r"%s", r".+"), (r"%\.1f", r"[\d.]+"), (r"%\.2f", r"[\d.]+"),
                                   (r"%%", "%")):
            pattern = pattern.replace(re.escape(conversion.replace("\\", "")), figure)
        patterns.append(re.compile("^" + pattern + "$"))
    return patterns


def cells(row):
    return [cell.strip() for cell in row.strip().strip("|").split("|")]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source = pathlib.Path(sys.argv[1])
    failures = []
    performance = section((source / "README.md").read_text(), "Performance")
    if not performance:
        failures.append("the README has no Performance section")

    stamps = [PROVENANCE.match(line) for line in performance.split("\n")]
    stamps = [s for s in stamps if s]
    if len(stamps) != 1:
        failures.append("%d lines say when and of what the figures were printed, wanted 1" % len(stamps))
    else:
        date, commit = stamps[0].group(1), stamps[0].group(2)
        if datetime.date.fromisoformat(date) > datetime.date.today():
            failures.append("the figures are dated %s, after today" % date)
        # In a clone the commit is one of its history; a source tree without
        # git cannot tell.
        if (source / ".git").exists():
            known = subprocess.run(["git", "-C", str(source), "cat-file", "-e", commit + "^{commit}"],
                                   capture_output=True, check=False)
            if known.returncode != 0:
                failures.append("the figures name commit %s, which the repository does not have" % commit)

    names = benchmark_names(source)
    patterns = measurement_patterns(source)
    table, rows = None, 0
    for line in performance.split("\n"):
        if not line.startswith("|"):
            table = None
            continue
        if line in (BENCHMARK_HEADER, MEASUREMENT_HEADER):
            table = line
            continue
        if re.fullmatch(r"\|(-+\|)+", line):
            continue
        rows += 1
        first = cells(line)[0]
        if table == BENCHMARK_HEADER:
            if first.split("/")[0] not in names:
                failures.append("row %r: no benchmark of that name in bench/" % first)
        elif table == MEASUREMENT_HEADER:
            if not any(p.match(first) for p in patterns):
                failures.append("row %r: not a measurement that bench/process_bench.py prints" % first)
        else:
            failures.append("row %r is in no table that the benchmark prints" % first)
    if rows == 0:
        failures.append("the Performance section has no figures")

    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("PASS the README's %d figures are the benchmark's, dated %s" % (rows, stamps[0].group(1)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
