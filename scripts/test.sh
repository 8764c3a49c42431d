#!/usr/bin/env bash
# Installs what is missing, builds lodewise and runs the whole test suite:
# once in a normal build (then the Debian package, built and checked, the
# whole-program benchmark figures of this machine and every fuzz target for a
# bounded time), and once more under
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any part fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
jobs="$(nproc)"

echo "== build and test"
cmake -S "$here" -B "$here/build" -G Ninja -DLODEWISE_WERROR=ON -DLODEWISE_TESTS=ON
cmake --build "$here/build" -j "$jobs"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

echo "== the Debian package: built as scripts/package.sh builds it, then checked (lintian, its files,"
echo "   the installed binary in a throwaway root, its manual page and completion)"
deb="$("$here/scripts/package.sh" "$here/build-package")"
bash "$here/tests/package/check_package.sh" "$deb"

echo "== figures of the whole program on this machine (bench/README.md explains them)"
python3 "$here/bench/process_bench.py" "$here/build/lodewise"

echo "== fuzzing: each target for a bounded time (clang, libFuzzer, ASan + UBSan)"
"$here/scripts/fuzz.sh"

echo "== build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DLODEWISE_WERROR=ON -DLODEWISE_TESTS=ON -DLODEWISE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build "$here/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs"
