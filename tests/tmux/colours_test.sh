#!/usr/bin/env bash
# The colour options screen in a real terminal (tmux): the background is
# changed to Brown and kept with F10, then changed to Green and dropped with
# F9; config.dat, the work files and the colours the terminal shows are
# checked after each step.
#
# Usage: colours_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

# The terminal's background colour (0-7) where TEXT starts, from the SGR
# escapes in force there; empty for the terminal's default.
background_of() {
  local style re='ESC\[([0-9;]*)m' background="" params part
  style=$(lw_style_of "$1")
  while [[ $style =~ $re ]]; do
    params=${BASH_REMATCH[1]}
    style=${style#*"${BASH_REMATCH[0]}"}
    IFS=';' read -ra parts <<<"$params"
    for part in "${parts[@]}"; do
      if [[ $part =~ ^4([0-7])$ ]]; then background=${BASH_REMATCH[1]}; fi
      if [[ $part == 49 || $part == 0 || -z $part ]]; then background=""; fi
    done
  done
  echo "$background"
}

# The display's Blue, Brown and Green are the terminal's 4, 3 and 2.
readonly BLUE=4 BROWN=3 GREEN=2

wait_for_background() {
  local text=$1 wanted=$2 deadline=$((SECONDS + 10))
  while ((SECONDS <= deadline)); do
    [[ "$(background_of "$text")" == "$wanted" ]] && return 0
    sleep 0.05
  done
  lw_fail "'$text' is on background '$(background_of "$text")', wanted $wanted; the screen:"
  lw_screen -e | cat -v >&2
  return 1
}

first_two_bytes() { od -An -tx1 -N2 "$LW_FOLDER/config.dat" | tr -d ' '; }

expect_work_files() {
  [[ -f "$LW_FOLDER/CONFIG.BAK" ]] || { lw_fail "no CONFIG.BAK while the screen is open"; return 1; }
  [[ "$(od -An -c "$LW_FOLDER/count.dat" | tr -s ' ')" == " 1 \r \n" ]] ||
    { lw_fail "count.dat holds '$(od -An -c "$LW_FOLDER/count.dat")'"; return 1; }
}

expect_no_work_files() {
  [[ ! -e "$LW_FOLDER/CONFIG.BAK" ]] || { lw_fail "CONFIG.BAK left behind"; return 1; }
  [[ ! -e "$LW_FOLDER/count.dat" ]] || { lw_fail "count.dat left behind"; return 1; }
}

change_background() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  wait_for_background "MAIN MENU" "$BLUE" || return 1

  # Brown, kept with F10.
  lw_keys 3 Enter
  lw_wait_for "Color Options Screen" || return 1
  wait_for_background "Color Options Screen" "$BLUE" || return 1
  expect_work_files || return 1
  local backup
  backup=$(od -An -tx1 "$LW_FOLDER/CONFIG.BAK")
  lw_keys 2 Enter
  lw_wait_for "Enter the highlighted letter of the color you prefer:" || return 1
  lw_keys w Enter
  wait_for_background "Color Options Screen" "$BROWN" || return 1
  wait_for_background "0.Answer field background" "$BROWN" || return 1
  [[ "$(first_two_bytes)" == 0600 ]] || { lw_fail "config.dat starts with $(first_two_bytes)"; return 1; }
  [[ "$(stat -c %s "$LW_FOLDER/config.dat")" == 20 ]] || { lw_fail "config.dat is not one record"; return 1; }
  [[ "$(od -An -tx1 "$LW_FOLDER/CONFIG.BAK")" == "$backup" ]] || { lw_fail "CONFIG.BAK changed"; return 1; }
  # The key line keeps the option bar's colours (black on white by default).
  [[ "$(background_of "F9 to exit with no save")" == 7 ]] || { lw_fail "the key line is not on white"; return 1; }
  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1
  wait_for_background "MAIN MENU" "$BROWN" || return 1
  expect_no_work_files || return 1
  [[ "$(first_two_bytes)" == 0600 ]] || { lw_fail "F10 left config.dat starting with $(first_two_bytes)"; return 1; }

  # Green, dropped with F9: back to Brown, the file as it was.
  local kept
  kept=$(od -An -tx1 "$LW_FOLDER/config.dat")
  lw_keys 3 Enter
  lw_wait_for "Color Options Screen" || return 1
  wait_for_background "Color Options Screen" "$BROWN" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter the highlighted letter of the color you prefer:" || return 1
  lw_keys n Enter
  wait_for_background "Color Options Screen" "$GREEN" || return 1
  [[ "$(first_two_bytes)" == 0200 ]] || { lw_fail "config.dat starts with $(first_two_bytes)"; return 1; }
  lw_keys F9
  lw_wait_for "MAIN MENU" || return 1
  wait_for_background "MAIN MENU" "$BROWN" || return 1
  [[ "$(od -An -tx1 "$LW_FOLDER/config.dat")" == "$kept" ]] || { lw_fail "F9 did not give back config.dat"; return 1; }
  expect_no_work_files || return 1

  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }

  # The next run starts in the colours stored.
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  wait_for_background "MAIN MENU" "$BROWN" || return 1
}

if change_background; then
  echo "PASS change the background"
else
  echo "FAIL change the background"
  exit 1
fi
