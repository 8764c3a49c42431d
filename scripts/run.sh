#!/usr/bin/env bash
# Installs what is missing, builds lodewise and starts it in the current
# folder, where its data files live.
#
# It builds in build/ (LODEWISE_BUILD_DIR names another folder), the folder
# of the README's hand commands too, and builds the program only: whether
# that folder also builds the tests is left as it was configured, so the
# hand commands work after this script and this script after them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LODEWISE_BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The build's own output is shown only when it fails.
if ! { cmake -S "$here" -B "$build" -G Ninja &&
       cmake --build "$build" --target lodewise; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "lodewise could not be built; the messages above say why" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec "$build/lodewise"
