#!/usr/bin/env bash
# Smoke tests of lodewise in a real terminal (tmux): the screen it draws, the
# keys it reads, the colours it shows, the notice of a too-small terminal, and
# the terminal given back after a normal end and after SIGTERM.
#
# Usage: smoke_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

wait_until_styles_differ() {
  local first=$1 second=$2 deadline=$((SECONDS + 5))
  while ((SECONDS <= deadline)); do
    [[ "$(lw_style_of "$first")" != "$(lw_style_of "$second")" ]] && return 0
    sleep 0.05
  done
  lw_fail "'$first' and '$second' stayed in the same colours ($(lw_style_of "$first")):"
  lw_screen -e >&2
  return 1
}

exits_with() {
  local expected=$1
  lw_wait_exit || return 1
  [[ "$(lw_status)" == "$expected" ]] || { lw_fail "exit status $(lw_status), wanted $expected"; return 1; }
  lw_terminal_restored
}

# The menu box, the bar moved by a digit and by Down, and the exit by 5 Enter.
menu_and_exit() {
  lw_start || return 1
  lw_wait_for "ZOL LODEWISE ANALYSIS VER 1.1" || return 1
  lw_wait_for "MAIN MENU" || return 1
  if [[ "${LW_LOCALE:-C.UTF-8}" == C.UTF-8 ]]; then
    lw_screen | grep -qF "╔═══" || { lw_fail "no double-line frame:"; lw_screen >&2; return 1; }
  else
    # Without UTF-8 the frame is line drawing of the terminal, never '?'.
    lw_screen | sed -n 6p | grep -q '?' && { lw_fail "frame drawn as '?':"; lw_screen >&2; return 1; }
  fi
  wait_until_styles_differ "1.Add new truck" "2.Look up truck" || return 1
  # The cursor stays where the menu left it: after the highlighted caption.
  [[ "$(lw_cursor)" == "45,11,1" ]] || { lw_fail "cursor at $(lw_cursor), wanted 45,11,1"; return 1; }
  # Moving the bar sends the changed cells, not the whole screen again: four
  # captions with their cursor moves and colours, each update ending with the
  # colours put back (171 bytes with tmux's TERM, 191 with 8 colours, 129
  # without colour; the whole menu is over 1700).
  lw_record_output
  lw_keys 3 Down
  wait_until_styles_differ "4.Delete a truck" "5.Exit program" || return 1
  [[ "$(lw_style_of "1.Add new truck")" == "$(lw_style_of "5.Exit program")" ]] ||
    { lw_fail "option 1 still highlighted after 3 and Down"; lw_screen -e >&2; return 1; }
  local sent
  sent=$(lw_recorded_bytes)
  ((sent > 0 && sent <= 230)) || { lw_fail "$sent bytes sent to move the bar twice"; return 1; }
  lw_keys 5 Enter
  exits_with 0
}

# SIGNAL EXPECTED_STATUS: the signal sent at the main menu ends the program
# with that status and the terminal in its usual modes.
signal_restores_the_terminal() {
  local signal=$1 expected=$2
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  local pid
  pid=$(lw_pid)
  [[ -n "$pid" ]] || { lw_fail "no lodewise process"; return 1; }
  kill -"$signal" "$pid"
  exits_with "$expected"
}

# A crash: the terminal is given back before the process dies of the signal
# (whose status a sanitizer's handler may change, so only a death is required).
crash_restores_the_terminal() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  kill -SEGV "$(lw_pid)"
  lw_wait_exit || return 1
  (($(lw_status) > 128)) || { lw_fail "exit status $(lw_status) after SIGSEGV"; return 1; }
  lw_terminal_restored
}

# Raw keyboard: Ctrl-C and Ctrl-Z are keys the program ignores, not signals.
control_keys_are_ignored() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys C-c C-z 'C-\' 2
  wait_until_styles_differ "2.Look up truck" "1.Add new truck" || return 1
  [[ -f "$LW_STATE/status" ]] && { lw_fail "the program ended on a control key"; return 1; }
  lw_keys 5 Enter
  exits_with 0
}

# The terminal going away (the pane killed): the program ends by itself.
hang_up_ends_the_program() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  local pid deadline=$((SECONDS + 10))
  pid=$(lw_pid)
  lw_tmux kill-server
  while [[ -d /proc/$pid ]] && ((SECONDS <= deadline)); do sleep 0.05; done
  [[ ! -d /proc/$pid ]] || { lw_fail "lodewise still running after its terminal went away"; kill -KILL "$pid"; return 1; }
}

# Too small: the notice, keys dropped while it shows; made larger: the menu.
too_small_then_resized() {
  lw_start 70x20 || return 1
  lw_wait_for "lodewise needs a terminal of at least 80 x 25; this one is 70 x 20." || return 1
  lw_wait_for "Make it larger to go on." || return 1
  lw_keys 5 Enter
  lw_resize 80x25 || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_screen | grep -qF "this one is" && { lw_fail "notice left on the screen"; lw_screen >&2; return 1; }
  [[ -f "$LW_STATE/status" ]] && { lw_fail "a key typed while too small was acted on"; return 1; }
  # Smaller again while running, then back: the whole menu is drawn again.
  lw_resize 79x25 || return 1
  lw_wait_for "this one is 79 x 25." || return 1
  lw_resize 100x30 || return 1
  lw_wait_for "5.Exit program" || return 1
  lw_wait_for "ZOL LODEWISE ANALYSIS VER 1.1" || return 1
  lw_keys 5 Enter
  exits_with 0
}

# F10 as the terminal sends it, and as Escape 0 for terminals that keep F10,
# leaves the look-up prompt for the main menu.
f10_leaves_the_look_up_prompt() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  local key
  for key in F10 "Escape 0"; do
    lw_keys 2 Enter
    lw_wait_for "Enter a truck number or F10 to quit:" || return 1
    lw_screen | grep -qF "MAIN MENU" && { lw_fail "the menu is still on the screen"; return 1; }
    # shellcheck disable=SC2086  # "Escape 0" is two keys
    lw_keys $key
    lw_wait_for "MAIN MENU" || { lw_fail "$key did not leave the prompt"; return 1; }
  done
  lw_keys 5 Enter
  exits_with 0
}

# Not in a terminal: a clear message and status 2, before anything is drawn.
not_a_terminal() {
  local message status
  message=$(cd "$LW_FOLDER" && "$LW_BINARY" < /dev/null 2>&1 > /dev/null)
  status=$?
  [[ $status == 2 ]] || { lw_fail "exit status $status without a terminal"; return 1; }
  [[ "$message" == "lodewise: must be run in a terminal" ]] || { lw_fail "message '$message'"; return 1; }
}

failures=0
run() {
  local name=$1
  shift
  if "$@"; then
    echo "PASS $name"
  else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
  lw_kill
}

run "menu and exit (tmux's TERM)" menu_and_exit
LW_TERM=screen run "menu and exit (TERM=screen, 8 colours)" menu_and_exit
LW_TERM=xterm-256color run "menu and exit (TERM=xterm-256color)" menu_and_exit
LW_TERM=vt100 run "menu and exit (TERM=vt100, no colours)" menu_and_exit
LW_LOCALE=C run "menu and exit (no UTF-8 locale)" menu_and_exit
run "not in a terminal" not_a_terminal
run "F10 and Escape 0 leave the look-up prompt" f10_leaves_the_look_up_prompt
LW_TERM=screen run "F10 and Escape 0 leave the look-up prompt (TERM=screen)" f10_leaves_the_look_up_prompt
run "SIGTERM restores the terminal" signal_restores_the_terminal TERM 143
run "SIGINT restores the terminal" signal_restores_the_terminal INT 130
run "SIGHUP restores the terminal" signal_restores_the_terminal HUP 129
run "a crash restores the terminal" crash_restores_the_terminal
run "Ctrl-C, Ctrl-Z and Ctrl-\\ are ignored keys" control_keys_are_ignored
run "the terminal going away ends the program" hang_up_ends_the_program
run "too small, then resized" too_small_then_resized

((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all passed"
