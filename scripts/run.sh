#!/usr/bin/env bash
# Installs what is missing, builds lodewise and starts it in the current
# folder, where its data files live.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The build's own output is shown only when it fails.
if ! { cmake -S "$here" -B "$here/build" -G Ninja -DLODEWISE_TESTS=OFF &&
       cmake --build "$here/build" --target lodewise; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "lodewise could not be built; the messages above say why" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec "$here/build/lodewise"
