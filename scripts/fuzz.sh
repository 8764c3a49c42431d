#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz and runs each
# for a bounded time on a copy of its seed corpus (fuzz/corpus/<target>), in a
# temporary folder, so nothing is written into the repository. Fails when any
# target finds a crash, a time-out or a leak, and prints the input that did it.
#
#   scripts/fuzz.sh [--seconds N] [--jobs N] [target...]
#
# --seconds: time per target (default 20, or $LODEWISE_FUZZ_SECONDS);
# --jobs: targets run at once (default: all of them, at most one per CPU);
# targets: names such as number_text (default: every *_fuzz.cpp of fuzz/).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build-fuzz"

seconds="${LODEWISE_FUZZ_SECONDS:-20}"
jobs=""
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if ((${#targets[@]} == 0)); then
  for source in "$here"/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    targets+=("${name%_fuzz}")
  done
fi
if [[ -z "$jobs" ]]; then
  jobs="$(nproc)"
  ((jobs > ${#targets[@]})) && jobs="${#targets[@]}"
fi

echo "== build the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DLODEWISE_FUZZ=ON -DLODEWISE_TESTS=OFF \
  -DLODEWISE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
binaries=()
for target in "${targets[@]}"; do binaries+=("${target}_fuzz"); done
cmake --build "$build" --target "${binaries[@]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/lodewise-fuzz.XXXXXX")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target: its corpus copied to $work/<target>/corpus, findings kept in
# $work/<target>/, the log in $work/<target>/log.
run_target() {
  local target="$1" folder="$work/$1"
  mkdir -p "$folder/corpus"
  if [[ -d "$here/fuzz/corpus/$target" ]]; then
    cp -R "$here/fuzz/corpus/$target/." "$folder/corpus/"
  fi
  local dict=()
  [[ -f "$here/fuzz/$target.dict" ]] && dict=(-dict="$here/fuzz/$target.dict")
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$folder/" "${dict[@]}" "$folder/corpus" >"$folder/log" 2>&1
}

echo "== fuzz ${#targets[@]} targets for ${seconds} s each, $jobs at once, in $work"
declare -A status
running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  (if run_target "$target"; then echo 0; else echo $?; fi >"$work/$target.rc") &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  folder="$work/$target"
  rc="$(cat "$work/$target.rc" 2>/dev/null || echo 1)"
  findings=("$folder"/crash-* "$folder"/timeout-* "$folder"/leak-* "$folder"/oom-* "$folder"/slow-unit-*)
  found=()
  for f in "${findings[@]}"; do [[ -e "$f" ]] && found+=("$f"); done
  # The last status line: "#N DONE cov: C ft: F corp: K/Sb ... exec/s: E rss: RMb"
  summary="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$folder/log" | tail -1 || true)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$folder/log" | tail -1)"
  if [[ "$rc" != 0 || ${#found[@]} -gt 0 ]]; then
    failed=1
    echo "FAIL $target (status $rc)"
    grep -E 'check failed|ERROR: |SUMMARY: |runtime error' "$folder/log" | head -5 | sed 's/^/     /' || true
    for f in "${found[@]}"; do echo "     input: $f"; done
    echo "     log:   $folder/log"
  else
    cov="$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$summary")"
    ft="$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$summary")"
    corp="$(sed -n 's/.*corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$summary")"
    rate="$(sed -n 's/.*exec\/s: \([0-9]*\).*/\1/p' <<<"$summary")"
    rss="$(sed -n 's/.*rss: \([0-9]*Mb\).*/\1/p' <<<"$summary")"
    printf 'ok   %-12s %9s runs  %7s exec/s  cov %5s  ft %5s  corpus %-10s rss %s\n' \
      "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${rss:-?}"
  fi
done

if ((failed)); then
  echo "fuzzing found faults; the inputs and logs are kept in $work"
  echo "reproduce one with: $build/fuzz/<target>_fuzz <input>"
  exit 1
fi
rm -rf "$work"
echo "fuzzing found nothing"
