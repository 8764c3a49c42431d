#!/usr/bin/env bash
# `cmake --install` of a build folder into DESTDIR under a chosen prefix puts
# exactly the program's files there, and nothing anywhere else: the binary as
# built, the manual page, the README and copyright, the bash completion.
#
# Usage: install_test.sh path/to/build-folder

set -u
build=${1:?usage: install_test.sh path/to/build-folder}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lodewise-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A prefix of its own, so that a file written past DESTDIR would show.
prefix=/opt/lodewise-install-test-$$-$RANDOM

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "cmake --install"; }

installed=$(cd "$work/root" && find . ! -type d | sort)
wanted=$(printf './%s\n' \
  "${prefix#/}/bin/lodewise" \
  "${prefix#/}/share/bash-completion/completions/lodewise" \
  "${prefix#/}/share/doc/lodewise/README.md" \
  "${prefix#/}/share/doc/lodewise/copyright" \
  "${prefix#/}/share/man/man1/lodewise.1" | sort)
[[ "$installed" == "$wanted" ]] ||
  { diff <(echo "$wanted") <(echo "$installed") >&2; fail "other files were installed"; }

# Each file is the one it should be.
under="$work/root$prefix"
cmp -s "$build/lodewise" "$under/bin/lodewise" || fail "bin/lodewise is not the built binary"
[[ -x "$under/bin/lodewise" ]] || fail "bin/lodewise is not executable"
cmp -s "$source_dir/README.md" "$under/share/doc/lodewise/README.md" || fail "README.md differs"
cmp -s "$source_dir/packaging/copyright" "$under/share/doc/lodewise/copyright" || fail "copyright differs"
cmp -s "$source_dir/packaging/lodewise.bash-completion" "$under/share/bash-completion/completions/lodewise" ||
  fail "the completion differs"
cmp -s "$build/lodewise.1" "$under/share/man/man1/lodewise.1" || fail "the manual page differs"
for f in share/man/man1/lodewise.1 share/doc/lodewise/README.md share/doc/lodewise/copyright \
         share/bash-completion/completions/lodewise; do
  [[ "$(stat -c %a "$under/$f")" == 644 ]] || fail "$f has mode $(stat -c %a "$under/$f"), wanted 644"
done

# What cmake reports having installed are these files, and none of them was
# written to the prefix itself.
[[ "$(sed 's|^/|./|' "$build/install_manifest.txt" | sort)" == "$wanted" ]] ||
  fail "install_manifest.txt lists other files: $(cat "$build/install_manifest.txt")"
[[ ! -e "$prefix" ]] || fail "$prefix was created outside DESTDIR"
echo "PASS cmake --install with DESTDIR and --prefix $prefix"
