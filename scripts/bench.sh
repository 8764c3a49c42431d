#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release) and runs them: the in-process
# figures of Google Benchmark, then the whole program in a pseudo-terminal
# (bench/process_bench.py). Not part of the test suite: figures depend on the
# machine and on what else it is doing.
#
# Usage: scripts/bench.sh [--markdown]     (--markdown: tables for the README,
#                                          under a line that says when and of what)
#        BENCH_MIN_TIME=0.5 BENCH_RUNS=50 scripts/bench.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build-bench"
markdown=()
if [[ "${1:-}" == --markdown ]]; then markdown=(--markdown); fi

"$here/scripts/install-deps.sh"
command -v python3 >/dev/null || { echo "python3 is needed for bench/process_bench.py" >&2; exit 2; }

# -O2 as in the default build, so the figures are those of the program as
# it is built for use.
echo "== build (Release) in $build" >&2
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DLODEWISE_BENCH=ON -DLODEWISE_TESTS=OFF >/dev/null
cmake --build "$build" --target lodewise lodewise_bench

if ((${#markdown[@]})); then
  # Figures copied into the README carry where they come from and when.
  commit=$(git -C "$here" rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
  git -C "$here" diff --quiet HEAD 2>/dev/null || commit="$commit with changes"
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  echo "Printed by \`scripts/bench.sh --markdown\` on $(date -u +%Y-%m-%d) at commit $commit:" \
    "$("$compiler" --version | head -1), Release -O2, $(nproc) processors," \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), load average" \
    "$(cut -d ' ' -f 1-3 /proc/loadavg)."
  echo
fi

echo "== in-process benchmarks" >&2
json="$build/bench-results.json"
"$build/lodewise_bench" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
  --benchmark_out="$json" --benchmark_out_format=json
if ((${#markdown[@]})); then
  echo
  python3 "$here/bench/benchmark_table.py" "$json"
fi

echo >&2
echo "== the whole program in an 80 x 25 pseudo-terminal" >&2
python3 "$here/bench/process_bench.py" "$build/lodewise" --runs "${BENCH_RUNS:-20}" "${markdown[@]}"
