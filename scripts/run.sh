#!/usr/bin/env bash
# Installs what is missing, builds lodewise and starts it in the current
# folder, where its data files live.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DLODEWISE_TESTS=OFF >/dev/null
cmake --build "$here/build" --target lodewise >/dev/null
exec "$here/build/lodewise"
