#!/usr/bin/env bash
# Fails on any include of src/ that points up or across the layers, naming
# the file, the line and the layer it must not use. The layers, lowest first,
# and what each may include besides itself:
#
#   core    nothing (the standard library only)
#   store   core
#   fleet   core, store
#   report  core, store, fleet
#   tui     core, store, fleet, report
#   cli     core, store, fleet, report
#
# tui and cli never include each other. The files directly in src/ (main.cpp,
# which chooses between the two front ends) may include every layer.
#
# The build already keeps each layer's headers out of reach of the layers
# that do not link it, but a quoted include is looked up beside the including
# file first, so "../tui/..." from core/, or anything from main.cpp's folder,
# gets past it: here every include is resolved as the compiler would resolve
# it against src/, the relative ones included, and then judged by its layer.
#
# Usage: check-layers.sh [SOURCE_FOLDER]   (default: the src/ of this tree)
set -euo pipefail

if (($# > 1)); then
  echo "usage: check-layers.sh [SOURCE_FOLDER]" >&2
  exit 2
fi
if (($# == 1)); then
  root=${1%/}
else
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src"
fi
[[ -d "$root" ]] || { echo "check-layers: $root is no folder" >&2; exit 2; }

cd "$root"
mapfile -t sources < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.in' \) \
  | sed 's|^\./||' | LC_ALL=C sort)
((${#sources[@]} > 0)) || { echo "check-layers: no source file in $root" >&2; exit 2; }

awk -v root="$root" '
BEGIN {
  split("core store fleet report tui cli", order, " ")
  for (i in order) isLayer[order[i]] = 1
  may["core"] = "core"
  may["store"] = "core store"
  may["fleet"] = "core store fleet"
  may["report"] = "core store fleet report"
  may["tui"] = "core store fleet report tui"
  may["cli"] = "core store fleet report cli"
  may[""] = "core store fleet report tui cli"
  for (layer in may) {
    n = split(may[layer], usable, " ")
    for (i = 1; i <= n; ++i) allowed[layer, usable[i]] = 1
  }
  bad = 0
}

# The path a/b/../c/./d as a/c/d; "" when it climbs out of src/.
function normalised(path,    parts, n, i, out, depth, kept) {
  n = split(path, parts, "/")
  depth = 0
  for (i = 1; i <= n; ++i) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") {
      if (depth == 0) return ""
      --depth
      continue
    }
    kept[++depth] = parts[i]
  }
  out = ""
  for (i = 1; i <= depth; ++i) out = out (i > 1 ? "/" : "") kept[i]
  return out
}

function layerOf(path,    slash) {
  slash = index(path, "/")
  if (slash == 0) return ""
  return substr(path, 1, slash - 1)
}

function exists(path,    line, status) {
  status = (getline line < path)
  close(path)
  return status >= 0
}

function report(message) {
  printf "%s/%s:%d: %s\n", root, FILENAME, FNR, message
  ++bad
}

FNR == 1 {
  folder = FILENAME
  sub(/\/?[^\/]*$/, "", folder)
  here = layerOf(FILENAME)
  if (here != "" && !(here in isLayer)) report("the folder " here "/ is no layer of the program")
}

/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  quoted = substr(line, 1, 1) == "\""
  close_at = index(substr(line, 2), quoted ? "\"" : ">")
  if (close_at == 0) next
  name = substr(line, 2, close_at - 1)

  # A quoted include is found beside the including file first.
  target = ""
  if (quoted) {
    beside = (folder == "" ? "" : folder "/") name
    if (name ~ /(^|\/)\.\.?\// || exists(beside)) {
      target = normalised(beside)
      if (target == "") { report("includes \"" name "\", which climbs out of the source folder"); next }
    }
  }
  if (target == "") {
    if (!(layerOf(name) in isLayer)) next  # the standard library, ncurses, ...
    target = name
  }
  used = layerOf(target)
  if (used == "") {
    if (here != "") report("includes \"" name "\", a file of the top of src/ that no layer may use")
    next
  }
  if (!(used in isLayer)) { report("includes \"" name "\" from " used "/, which is no layer"); next }
  if (here in isLayer && !((here, used) in allowed))
    report(here " includes " target " (\"" name "\"): " here " may not use " used)
}

END {
  if (bad > 0) {
    printf "check-layers: %d include(s) point up or across the layers\n", bad
    exit 1
  }
  printf "check-layers: every include of the %d files of %s points down or within its layer\n", ARGC - 1, root
}
' "${sources[@]}"
