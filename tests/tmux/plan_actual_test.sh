#!/usr/bin/env bash
# F4 on a looked-up truck in a real terminal (tmux): loads and fuel logged
# with the command line, the plan against the actual shown, and any key
# giving back the truck's screen exactly as it was.
#
# Usage: plan_actual_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

screen_has() {
  lw_screen | grep -qF -- "$1" || { lw_fail "'$1' is not on the screen:"; lw_screen >&2; return 1; }
}

plan_against_actual() {
  lw_write_worked_example || { lw_fail "could not write the truck file"; return 1; }
  local day
  day=$(date -d '3 days ago' +%Y-%m-%d)
  "$LW_BINARY" -C "$LW_FOLDER" loads add T100 --date "$day" --loaded 1500 --empty 400 --pay 2400 >/dev/null ||
    { lw_fail "loads add failed"; return 1; }
  "$LW_BINARY" -C "$LW_FOLDER" fuel add T100 --date "$day" --gallons 400 --amount 1650 >/dev/null ||
    { lw_fail "fuel add failed"; return 1; }
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  lw_wait_for "Press F6 to change a field" || return 1
  local truck_screen
  truck_screen=$(lw_screen -e)
  lw_keys F4
  lw_wait_for "Plan against actual" || return 1
  # 1900 miles over 13 weeks; diesel at 1650 / 400 = 4.125 a gallon.
  screen_has "Miles per week:" || return 1
  screen_has "146.1538" || return 1
  screen_has "4.125" || return 1
  screen_has "Revenue:" || return 1
  screen_has "2400" || return 1
  screen_has "F7 to print  F8 save and add another   F9 exit and no save   F10 exit and save" || return 1
  lw_keys x
  lw_wait_for "Press F6 to change a field" || return 1
  sleep 0.3
  [[ "$(lw_screen -e)" == "$truck_screen" ]] ||
    { lw_fail "the truck's screen is not as it was:"; lw_screen >&2; return 1; }
  lw_keys F9
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
}

if plan_against_actual; then
  echo "PASS plan against actual"
else
  echo "FAIL plan against actual"
  exit 1
fi
