#!/usr/bin/env bash
# scripts/run.sh and the README's "Building by hand" share one build folder:
# after run.sh the hand commands find the tests, and run.sh after the hand
# commands leaves them there. In a temporary build folder, with the configure
# command taken from the README itself; the tests are only configured, not
# built (ctest -N lists the tests CMake has registered).
#
# Usage: build_by_hand_test.sh SOURCE_FOLDER
# Exits 77 (skipped) where no Debian package manager can check the packages.

set -u
source_dir=$(cd "$1" && pwd)
command -v dpkg-query >/dev/null || { echo "no dpkg-query: skipped"; exit 77; }
root=$(mktemp -d "${TMPDIR:-/tmp}/lodewise-build-by-hand.XXXXXX")
trap 'rm -rf "$root"' EXIT
build=$root/build
mkdir -p "$root/run"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The README's configure command, its build folder put in the temporary one.
hand_configure=$(awk '/^## Building by hand/ { inside = 1 } inside && /^cmake -S / { print; exit }' \
  "$source_dir/README.md")
[[ -n "$hand_configure" ]] || fail "no cmake command under \"Building by hand\" in README.md"
hand_configure=${hand_configure%%&&*}
[[ "$hand_configure" == *" -B build "* ]] || fail "the README's command does not configure build/: $hand_configure"
hand_configure=${hand_configure/ -B build / -B $build }

registered_tests() { ctest --test-dir "$build" -N 2>/dev/null | sed -n 's/^Total Tests: //p'; }

run_script() {
  # run.sh ends by starting the program, which needs a terminal: without
  # one it says so and ends with status 2, the build done.
  local status
  (cd "$root/run" && LODEWISE_BUILD_DIR=$build "$source_dir/scripts/run.sh" </dev/null >"$root/out" 2>&1)
  status=$?
  [[ $status == 2 ]] || { cat "$root/out" >&2; fail "run.sh ended with $status, wanted 2 (no terminal)"; }
  [[ -x "$build/lodewise" ]] || fail "run.sh built no $build/lodewise"
}

# run.sh first, then the hand commands.
run_script
(cd "$source_dir" && eval "$hand_configure") >"$root/configure.log" 2>&1 ||
  { cat "$root/configure.log" >&2; fail "the README's configure command failed"; }
count=$(registered_tests)
((${count:-0} > 0)) || fail "after run.sh, the hand commands find no tests"
echo "PASS run.sh, then the hand commands: $count tests registered"

# The hand commands first, then run.sh: the tests stay.
run_script
again=$(registered_tests)
[[ "$again" == "$count" ]] || fail "run.sh after the hand commands left ${again:-no} tests of $count"
echo "PASS the hand commands, then run.sh: the $count tests stay"
