#!/usr/bin/env bash
# scripts/check-layers.sh bites: on a scratch copy of src/, one include is
# added to one file per case, and the check must fail naming that file and
# line (or pass, for the includes that point down or stay in their layer).
# The real tree is never touched.
#
# Usage: check_layers_test.sh SOURCE_FOLDER
set -u
source_dir=$(cd "$1" && pwd)
check=$source_dir/scripts/check-layers.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lodewise-check-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# file (under src/) | the line added at its end | wanted: pass, or the text the failure names
cases=(
  'core/error.h|#include "tui/console/keys.h"|core includes tui/console/keys.h'
  'core/cp437.cpp|#include "../tui/console/keys.h"|core includes tui/console/keys.h'
  'store/journal.cpp|#include "fleet/stored_fleet.h"|store may not use fleet'
  'fleet/stored_fleet.cpp|#include <report/report_bytes.h>|fleet may not use report'
  'report/report_layout.cpp|#  include "tui/console/screen.h"|report may not use tui'
  'tui/console/console.cpp|#include "cli/csv.h"|tui may not use cli'
  'tui/console/console.cpp|#include "../../cli/csv.h"|tui may not use cli'
  'cli/csv.cpp|#include "tui/console/keys.h"|cli may not use tui'
  'cli/csv.cpp|#include "../main.cpp"|a file of the top of src/'
  'store/journal.cpp|#include "../../tests/harness/temp_folder.h"|climbs out of the source folder'
  'tui/answer/answer_editor.cpp|#include "../console/keys.h"|pass'
  'tui/console/console.cpp|#include "report/report_layout.h"|pass'
  'cli/csv.cpp|#include "fleet/stored_fleet.h"|pass'
  'main.cpp|#include "tui/console/keys.h"|pass'
  'core/error.h|// #include is how a header is brought in|pass'
)

"$check" "$source_dir/src" >"$scratch/real.out" 2>&1 || { cat "$scratch/real.out" >&2; fail "the real src/ does not pass"; }

for entry in "${cases[@]}"; do
  IFS='|' read -r file added wanted <<<"$entry"
  copy=$scratch/case/src
  rm -rf "$scratch/case" && mkdir -p "$scratch/case" && cp -R "$source_dir/src" "$copy"
  [[ -f "$copy/$file" ]] || { fail "no src/$file to add to"; continue; }
  printf '%s\n' "$added" >>"$copy/$file"
  line=$(wc -l <"$copy/$file")
  "$check" "$copy" >"$scratch/out" 2>&1
  status=$?
  if [[ $wanted == pass ]]; then
    [[ $status == 0 ]] || { cat "$scratch/out" >&2; fail "$file + $added: failed, wanted a pass"; continue; }
  else
    [[ $status == 1 ]] || { cat "$scratch/out" >&2; fail "$file + $added: ended with $status, wanted 1"; continue; }
    grep -qF "$copy/$file:$line: " "$scratch/out" || { cat "$scratch/out" >&2; fail "$file + $added: src/$file:$line not named"; continue; }
    grep -qF "$wanted" "$scratch/out" || { cat "$scratch/out" >&2; fail "$file + $added: no \"$wanted\""; continue; }
    [[ $(grep -c "^$copy/" "$scratch/out") == 1 ]] || { cat "$scratch/out" >&2; fail "$file + $added: more named than the one line"; continue; }
  fi
  echo "PASS $file + $added: $wanted"
done

((failures == 0)) || { echo "$failures case(s) failed" >&2; exit 1; }
