#!/usr/bin/env bash
# An extended key pressed at a printer message belongs to that report only,
# in a real terminal (tmux) against a private print server: F1 at "Printer
# is not turned on or is not online" lets the report print once the queue
# is enabled again; the next report's first message must then wait for a
# key of its own instead of being answered by what is left of F1.
#
# Usage: printer_later_report_tmux_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) without root, the CUPS tools, tmux or python3.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../tmux/tmux_lib.sh"
source "$here/private_cupsd.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
pc_require
lw_setup "${1:-}" || exit 1

# The server's folder must be open to user lp, the test's is not.
cups_dir=$(mktemp -d /tmp/lodewise-cups.XXXXXX)
relay_pid=""
trap '[[ -n "$relay_pid" ]] && kill "$relay_pid" 2>/dev/null; pc_stop; lw_kill; rm -rf "$LW_ROOT" "$cups_dir"' EXIT

# Passes the program's connections on to the server and writes one line per
# connection, so the test can count the program's attempts.
start_relay() {
  python3 - "${CUPS_SERVER##*:}" "$LW_STATE/relay-port" "$LW_STATE/connections" <<'PY' &
import os, socket, sys, threading
target = int(sys.argv[1])
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
log = open(sys.argv[3], "a", buffering=1)

def pump(source, sink):
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

while True:
    client, _ = server.accept()
    log.write("connection\n")
    upstream = socket.create_connection(("127.0.0.1", target))
    threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
PY
  relay_pid=$!
  local deadline=$((SECONDS + 10))
  until [[ -s "$LW_STATE/relay-port" ]]; do
    ((SECONDS <= deadline)) || { lw_fail "the relay did not start"; return 1; }
    sleep 0.05
  done
}

connections() { [[ -f "$LW_STATE/connections" ]] && wc -l < "$LW_STATE/connections" || echo 0; }

jobs_printed() { ls "$cups_dir/out" | grep -cE '^job-[0-9]+$'; }

wait_until() {  # wait_until WHAT COMMAND...
  local what=$1 deadline=$((SECONDS + 15))
  shift
  until "$@"; do
    ((SECONDS <= deadline)) || { lw_fail "$what did not happen within 15 s"; return 1; }
    sleep 0.05
  done
}

readonly off_line="Printer is not turned on or is not online (press any key to continue)"

scan_code_stays_with_its_report() {
  pc_start "$cups_dir" || { lw_fail "the private cupsd did not start"; return 1; }
  lpadmin -p lwtest -E -v "lodewisecapture:$cups_dir/out" -m raw 2>/dev/null || return 1
  lpadmin -d lwtest || return 1
  start_relay || return 1
  # The test's own requests go to the server; only the program's pass the relay.
  local direct=$CUPS_SERVER
  export CUPS_SERVER="127.0.0.1:$(cat "$LW_STATE/relay-port")"
  admin() { CUPS_SERVER=$direct "$@"; }
  lw_write_worked_example || { lw_fail "could not write the truck file"; return 1; }

  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  lw_wait_for "Press F6 to change a field" || return 1

  # The first report: F1 at the message, with the queue enabled meanwhile.
  admin cupsdisable lwtest || return 1
  lw_keys F7
  lw_wait_for "$off_line" || return 1
  local per_attempt
  per_attempt=$(connections)
  admin cupsenable lwtest || return 1
  lw_keys F1
  wait_until "the first report's job" eval '(( $(jobs_printed) == 1 ))' || return 1
  lw_wait_for "Press F6 to change a field" || return 1

  # The second report's first message waits: Escape there ends the report
  # after its one attempt.
  admin cupsdisable lwtest || return 1
  local before
  before=$(connections)
  lw_keys F7
  lw_wait_for "$off_line" || return 1
  lw_keys Escape
  lw_wait_for "Press F6 to change a field" 20 || return 1
  (($(connections) - before == per_attempt)) ||
    { lw_fail "$(($(connections) - before)) connections for one attempt of $per_attempt"; return 1; }
  (($(jobs_printed) == 1)) || { lw_fail "$(jobs_printed) jobs printed, wanted 1"; return 1; }

  lw_keys F9
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
}

if scan_code_stays_with_its_report; then
  echo "PASS an extended key's scan code stays with its report"
else
  echo "FAIL an extended key's scan code stays with its report"
  exit 1
fi
