#!/usr/bin/env bash
# Builds the Debian package of lodewise: the program built in build-package
# with Debian's own compiler and linker flags (dpkg-buildflags, with every
# hardening feature), then packed by CPack's DEB generator. Leaves
# lodewise_<version>_<arch>.deb in FOLDER (default: the current folder) and
# prints its path.
#
# Usage: scripts/package.sh [FOLDER]
# Then:  sudo apt install ./lodewise_<version>_<arch>.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build-package"
out="$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)"

"$here/scripts/install-deps.sh"

# From the source folder, so that -ffile-prefix-map keeps the build's paths
# out of the binary.
cd "$here"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The tools' own output is shown only when a step fails.
quietly() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "package.sh: '$*' failed; the messages above say why" >&2
    exit 1
  fi
}
quietly cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLODEWISE_TESTS=OFF \
  -DLODEWISE_WERROR=ON -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
quietly cmake --build "$build" --target lodewise
rm -f "$build"/lodewise_*.deb
quietly cpack --config "$build/CPackConfig.cmake" -B "$build" -G DEB

debs=("$build"/lodewise_*.deb)
[[ -f "${debs[0]}" ]] || { echo "package.sh: CPack made no lodewise_*.deb in $build" >&2; exit 1; }
deb="${debs[0]}"
if [[ "$out" != "$build" ]]; then
  cp "$deb" "$out/"
fi
echo "$out/$(basename "$deb")"
