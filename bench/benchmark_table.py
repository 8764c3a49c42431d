#!/usr/bin/env python3
"""Google Benchmark's JSON results as a markdown table (for the README).

Usage: bench/benchmark_table.py results.json
"""

import json
import sys

SCALE = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def readable(nanoseconds):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if nanoseconds >= size:
            return "%.3g %s" % (nanoseconds / size, unit)
    return "%.3g ns" % nanoseconds


def main():
    with open(sys.argv[1]) as f:
        results = json.load(f)
    print("| Benchmark | Time | CPU | Note |")
    print("|---|---|---|---|")
    for run in results["benchmarks"]:
        if run.get("run_type") == "aggregate":
            continue
        scale = SCALE[run.get("time_unit", "ns")]
        if run.get("error_occurred"):
            print("| %s | failed | | %s |" % (run["name"], run.get("error_message", "")))
            continue
        note = run.get("label", "").strip()
        print("| %s | %s | %s | %s |" % (run["name"], readable(run["real_time"] * scale),
                                         readable(run["cpu_time"] * scale), note))


if __name__ == "__main__":
    main()
