#!/usr/bin/env bash
# Printer retries in a real terminal (tmux): F7 on a looked-up truck while the
# print server takes connections and never answers. Every retry shows
# "Printing please wait"; keys typed while the program tries again (an Escape
# among them) are dropped, so the message that follows waits for a key of
# its own, and Escape there gives the report up at once.
#
# Usage: printer_retry_tmux_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../tmux/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

# A print server that accepts every connection and never says a word. It
# writes its port to a file, then one line per connection taken.
listener_pid=""
start_silent_server() {
  python3 - "$LW_STATE/port" "$LW_STATE/connections" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
kept = []
log = open(sys.argv[2], "a", buffering=1)
while True:
    connection, _ = server.accept()
    kept.append(connection)  # held open, never answered
    log.write("connection\n")
PY
  listener_pid=$!
  local deadline=$((SECONDS + 10))
  until [[ -s "$LW_STATE/port" ]]; do
    ((SECONDS <= deadline)) || { lw_fail "the silent server did not start"; return 1; }
    sleep 0.05
  done
}
trap '[[ -n "$listener_pid" ]] && kill "$listener_pid" 2>/dev/null; lw_kill; rm -rf "$LW_ROOT"' EXIT

connections() { [[ -f "$LW_STATE/connections" ]] && wc -l < "$LW_STATE/connections" || echo 0; }

# Waits until the server has taken at least n connections.
wait_for_connections() {
  local n=$1 deadline=$((SECONDS + 15))
  until (($(connections) >= n)); do
    ((SECONDS <= deadline)) || { lw_fail "only $(connections) connection(s), wanted $n"; return 1; }
    sleep 0.05
  done
}

screen_lacks() {
  if lw_screen | grep -qF -- "$1"; then lw_fail "'$1' is still on the screen:"; lw_screen >&2; return 1; fi
}

readonly timeout_message="Time out error. Is printer on? (press any key to continue)"

retries_with_keys_typed_meanwhile() {
  start_silent_server || return 1
  lw_write_worked_example || { lw_fail "could not write the truck file"; return 1; }
  export CUPS_SERVER="127.0.0.1:$(cat "$LW_STATE/port")"
  export HOME="$LW_STATE"  # no lpoptions of the caller's
  unset PRINTER LPDEST

  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  lw_wait_for "Press F6 to change a field" || return 1

  lw_keys F7
  lw_wait_for "Printing please wait" || return 1
  lw_wait_for "$timeout_message" 20 || return 1
  local per_attempt
  per_attempt=$(connections)
  ((per_attempt >= 1)) || { lw_fail "the first attempt reached no server"; return 1; }

  # A key tries again: the printing message is back while it does. The keys
  # typed now must neither answer the next message nor give the report up:
  # the last is an Escape, which a terminal cannot tell from the start of a
  # key sequence until a moment has passed.
  lw_keys x
  lw_wait_for "Printing please wait" 3 || return 1
  screen_lacks "Time out error" || return 1
  wait_for_connections $((2 * per_attempt)) || return 1
  lw_keys a b c Escape
  lw_wait_for "$timeout_message" 20 || return 1

  # This message waits for a key of its own: one more attempt follows it.
  lw_keys z
  lw_wait_for "Printing please wait" 3 || return 1
  wait_for_connections $((3 * per_attempt)) || return 1
  lw_wait_for "$timeout_message" 20 || return 1

  # Escape gives the report up at once, after exactly the three attempts,
  # and the truck's screen comes back.
  lw_keys Escape
  lw_wait_for "Press F6 to change a field" 20 || return 1
  screen_lacks "Printing please wait" || return 1
  [[ $(connections) == $((3 * per_attempt)) ]] ||
    { lw_fail "$(connections) connections for three attempts of $per_attempt"; return 1; }

  lw_keys F9
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
}

if retries_with_keys_typed_meanwhile; then
  echo "PASS printer retries with keys typed meanwhile"
else
  echo "FAIL printer retries with keys typed meanwhile"
  exit 1
fi
