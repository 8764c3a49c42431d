#!/usr/bin/env bash
# Installs the Debian packages lodewise needs to build, run and test, when
# any of them is missing. Safe to run again: it does nothing when all are there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config          # build
  lld                                       # the linker: no shared library loaded that nothing calls
  libncurses-dev                            # the terminal
  libcups2 libcups2-dev                     # printing through the spooler (loaded at the first report)
  nlohmann-json3-dev                        # the JSON of the command line
  libsqlite3-dev sqlite3                    # actuals.db, the log of loads and fuel; the shell for its benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev # tests and benchmarks
  clang libclang-rt-14-dev                  # fuzzing (libFuzzer) and sanitizer runtimes
  tmux                                      # end-to-end tests in a real terminal
  vim                                       # the benchmark's comparison for a typed character
  cups-daemon cups-client                   # the private print server of the printing tests
  cups-filters poppler-utils fonts-dejavu-core python3-fonttools # its text-to-PDF queue; counting the pages and reading them back
  procps python3 strace                     # used by the tmux tests and the benchmarks
  dpkg-dev file lintian                     # the Debian package: dependencies from the binary, its checks
  man-db groff-base bash-completion         # the manual page and the shell completion, and their tests
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
