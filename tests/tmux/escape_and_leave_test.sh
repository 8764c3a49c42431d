#!/usr/bin/env bash
# Escape followed by a digit, and F9 at the figure prompts, in a real
# terminal (tmux): Escape and a digit is the digit where the function key
# would only end an answer (a figure prompt, the main menu) and the function
# key where it acts (a truck-number prompt, F9 at a figure prompt); F9 leaves
# a half-entered truck after y, and gives a change of a figure up.
#
# Usage: escape_and_leave_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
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

escape_digit_and_leaving_a_new_truck() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  # Escape 2 moves the bar to choice 2 (F2 would do nothing): the look-up.
  lw_keys Escape 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T1 Enter
  lw_wait_for "┤Truck not found enter another number├" || return 1
  # Escape 0 at a truck-number prompt is F10.
  lw_keys Escape 0
  lw_wait_for "MAIN MENU" || return 1

  lw_keys 1 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T1 Enter
  local answer
  for answer in 2000 1.25 5; do
    lw_wait_for "Truck Number:T1" || return 1
    lw_keys "$answer" Enter
  done
  lw_wait_for "Enter any additional fuel tax (per mile):" || return 1
  # At a figure prompt Escape and digits are the digits.
  lw_keys Escape 1 2 Enter
  lw_wait_for "Enter maintenance expense (per mile) ex. .21:" || return 1
  screen_has "Add'l fuel tax: 12 " || return 1

  # F9 asks; any key but y goes back to the same prompt.
  lw_keys 7 F9
  lw_wait_for "Leave without saving this truck (y/n)" || return 1
  lw_keys n
  lw_wait_for "Enter maintenance expense (per mile) ex. .21:" || return 1
  # Escape 9 is F9 here; y leaves with nothing written.
  lw_keys Escape 9
  lw_wait_for "Leave without saving this truck (y/n)" || return 1
  lw_keys y
  lw_wait_for "MAIN MENU" || return 1
  [[ ! -s "$LW_FOLDER/trucknum.dat" ]] || { lw_fail "the half-entered truck was saved"; return 1; }
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
}

f9_gives_a_change_up() {
  lw_write_worked_example || return 1
  local before
  before=$(od -An -tx1 "$LW_FOLDER/trucknum.dat")
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  lw_wait_for "Press F6 to change a field" || return 1
  lw_keys F6
  lw_wait_for "Type the hilighted leter of the field to change:" || return 1
  lw_keys M Enter
  lw_wait_for "Enter miles per week:" || return 1
  lw_keys 1000 Enter
  lw_wait_for "Enter empty miles per week:" || return 1
  screen_has "Miles per week: 1000 " || return 1
  lw_keys 12 F9
  lw_wait_for "Press F6 to change a field" || return 1
  screen_has "Miles per week: 2000 " || return 1
  screen_has "Empty miles: 400 " || return 1
  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1
  [[ "$(od -An -tx1 "$LW_FOLDER/trucknum.dat")" == "$before" ]] || { lw_fail "the record changed"; return 1; }
  lw_keys 5 Enter
  lw_wait_exit || return 1
}

status=0
for test in escape_digit_and_leaving_a_new_truck f9_gives_a_change_up; do
  if "$test"; then echo "PASS $test"; else echo "FAIL $test"; status=1; fi
done
exit $status
