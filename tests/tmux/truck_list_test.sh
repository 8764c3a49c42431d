#!/usr/bin/env bash
# The truck list in a real terminal (tmux): the hint of an ignored function
# key, F2 at the look-up prompt with the trucks' figures and the fleet's
# sums, Escape back to the prompt exactly as it was (cells, colours, cursor)
# with the answer typed on after it, and at the deletion prompt Escape 2 for
# F2, a truck found by typing and taken with Enter, its sign in the list
# afterwards, and F10 back.
#
# Usage: truck_list_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

# Three 118-byte records: Z9 and T100 are the worked example (revenue 108040,
# expenses 70870), A1 pays 2 a gallon for its fuel (expenses 86470).
write_truck_file() { lw_write_trucks "$LW_FOLDER/trucknum.dat" Z9 T100 A1:2; }
screen_has() {
  lw_screen | grep -qF -- "$1" || { lw_fail "'$1' is not on the screen:"; lw_screen >&2; return 1; }
}

# Waits until the screen, with its colours, and the cursor are exactly as saved.
wait_for_screen() {
  local screen=$1 cursor=$2 deadline=$((SECONDS + 10))
  while ((SECONDS <= deadline)); do
    [[ "$(lw_screen -e)" == "$screen" && "$(lw_cursor)" == "$cursor" ]] && return 0
    sleep 0.05
  done
  lw_fail "the prompt did not come back as it was; the screen:"
  diff <(echo "$screen") <(lw_screen -e) >&2
  echo "cursor $(lw_cursor), was $cursor" >&2
  return 1
}

list_at_both_prompts() {
  write_truck_file || { lw_fail "could not write the truck file"; return 1; }
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys Down
  lw_wait_for "┤F2 shows a list of the stored trucks├" || return 1
  lw_keys T1
  lw_wait_for "────────────────────────────────────────────" || return 1
  local before cursor
  before=$(lw_screen -e)
  cursor=$(lw_cursor)

  lw_keys F2
  lw_wait_for "╡ STORED TRUCKS ╞" || return 1
  screen_has "║ A1                  108040         86470         21570   .8314423   .8407452 ║" || return 1
  screen_has "║ T100                108040         70870         37170   .6814423   .6532452 ║" || return 1
  screen_has "║ Z9                  108040         70870         37170   .6814423   .6532452 ║" || return 1
  screen_has "║ 3 trucks            324120        228210         95910   .7314423            ║" || return 1
  lw_keys End PageUp Escape
  wait_for_screen "$before" "$cursor" || return 1
  lw_keys 00 Enter
  lw_wait_for "Press F6 to change a field" || return 1
  screen_has "Truck Number:T100" || return 1
  lw_keys F9
  lw_wait_for "MAIN MENU" || return 1

  lw_keys 4 Enter
  lw_wait_for "THIS IS A PERMANENT DELETION" || return 1
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys Escape 2
  lw_wait_for "╡ STORED TRUCKS ╞" || return 1
  lw_keys Z
  lw_wait_for "╡ Find: Z" || return 1
  lw_keys Enter
  lw_wait_for "Truck Z9         Marked for deletion upon exit of program." || return 1
  [[ "$(cat "$LW_FOLDER/del.dat")" == $'1\r' ]] || { lw_fail "del.dat holds '$(cat -A "$LW_FOLDER/del.dat")'"; return 1; }
  lw_keys F2
  lw_wait_for "║ Z9         ■" || return 1
  lw_keys F10
  lw_wait_for "Truck Z9         Marked for deletion upon exit of program." || return 1
  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_for "Delete marked records (y/n)" || return 1
  lw_keys n
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
  lw_terminal_restored
}

if list_at_both_prompts; then
  echo "PASS truck list at the look-up and deletion prompts"
else
  echo "FAIL truck list at the look-up and deletion prompts"
  exit 1
fi
