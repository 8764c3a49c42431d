#!/usr/bin/env bash
# scripts/run.sh and the README's "Building by hand" share one build folder:
# after run.sh the hand commands find the tests, and run.sh after the hand
# commands leaves them there. In a temporary build folder, with the configure
# command taken from the README itself; the tests are only configured, not
# built (ctest -N lists the tests CMake has registered).
#
# With "plain COMPILER" (gcc or clang) it builds instead as a distribution
# or a user builds the program alone: the README's Release command, nothing
# added but the compiler, must build the program without a single warning
# (warnings are not errors there, so a warning is the only sign of a build
# that the project's own -Werror builds would refuse) and build no tests.
#
# Usage: build_by_hand_test.sh SOURCE_FOLDER [plain gcc|clang]
# Exits 77 (skipped) where no Debian package manager can check the packages,
# or the compiler asked for is not installed.

set -u
source_dir=$(cd "$1" && pwd)
mode=${2:-}
root=$(mktemp -d "${TMPDIR:-/tmp}/lodewise-build-by-hand.XXXXXX")
trap 'rm -rf "$root"' EXIT
build=$root/build
mkdir -p "$root/run"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The README's command for the program alone: its Release configure line.
plain_build() {
  local compiler=$1 cxx
  case $compiler in
    gcc) cxx=g++ ;;
    clang) cxx=clang++ ;;
    *) fail "no compiler '$compiler' (gcc or clang)" ;;
  esac
  command -v "$compiler" >/dev/null && command -v "$cxx" >/dev/null || { echo "no $cxx: skipped"; exit 77; }
  local command
  command=$(awk '/^## Building by hand/ { inside = 1 } inside && /^cmake -S .*CMAKE_BUILD_TYPE=Release/ { print; exit }' \
    "$source_dir/README.md")
  [[ -n "$command" ]] || fail "no Release cmake command under \"Building by hand\" in README.md"
  command=${command%%#*}
  local folder=${command#* -B }
  folder=${folder%% *}
  [[ "$command" != *" -D"*" -D"* && "$command" != *" -G "* ]] ||
    fail "the README's command gives options beyond the build type: $command"
  command=${command//" -B $folder "/" -B $build "}
  command=${command//" --build $folder"/" --build $build"}
  (cd "$source_dir" && export CC=$compiler CXX=$cxx && eval "$command") >"$root/build.log" 2>&1 ||
    { tail -40 "$root/build.log" >&2; fail "the README's Release build with $cxx failed"; }
  grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$cxx\$" "$build/CMakeCache.txt" || fail "the build did not use $cxx"
  if grep -n "warning:" "$root/build.log" >&2; then fail "the Release build with $cxx warns (above)"; fi
  "$build/lodewise" --version >/dev/null || fail "the built lodewise does not run"
  local tests
  tests=$(ctest --test-dir "$build" -N 2>/dev/null | sed -n 's/^Total Tests: //p')
  ((${tests:-0} == 0)) || fail "a plain build registered $tests tests"
  [[ ! -d "$build/tests" ]] || fail "a plain build configured the tests"
  echo "PASS the README's Release build with $cxx: no warning, the program alone"
}

case $mode in
  "") ;;
  plain) plain_build "${3:-}"; exit 0 ;;
  *) fail "unknown mode '$mode'" ;;
esac

command -v dpkg-query >/dev/null || { echo "no dpkg-query: skipped"; exit 77; }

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
