# Helpers for driving lodewise in a real terminal: a detached tmux session on
# a private server. Source this file, then:
#
#   lw_setup                     temporary folders, private socket, cleanup on exit
#   lw_start [COLSxROWS]         starts the binary ($LODEWISE_BINARY, or the path
#                                given to lw_setup) in $LW_FOLDER, 80x25 by default
#   lw_keys KEY...               tmux send-keys (names such as Down, Enter, F10)
#   lw_wait_for TEXT [SECONDS]   waits until TEXT is on the screen (default 10 s)
#   lw_screen [-e]               the screen's text (-e: with colour escapes)
#   lw_style_of TEXT             the colour escapes in force where TEXT starts
#   lw_cursor                    the cursor as "column,row,visible" (from 0)
#   lw_record_output / lw_recorded_bytes
#                                record what the program writes to the terminal
#                                from now on / stop and count the bytes
#   lw_pid                       the process id of the running lodewise
#   lw_wait_exit [SECONDS]       waits for the program to end
#   lw_status                    its exit status
#   lw_terminal_restored         true when the terminal was back in its usual
#                                modes (icanon, echo) after the program ended
#   lw_resize COLSxROWS          resizes the session's window
#   lw_kill                      ends the tmux server
#   lw_write_worked_example [DIR] a trucknum.dat in DIR ($LW_FOLDER by default)
#                                holding the worked example as truck T100
#   lw_write_trucks FILE NUMBER[:FUEL_PRICE]...
#                                a truck file of worked-example trucks
#
# LW_TERM, when set, is the TERM the program runs with (tmux's own otherwise);
# LW_LOCALE its LC_ALL (C.UTF-8 by default); LW_ARGS its arguments and LW_ENV
# more of its environment (NAME=VALUE words), when set.
#
# Every wait polls the state it expects with a deadline; none sleeps blindly.

LW_SESSION=lw

lw_fail() {
  echo "FAIL: $*" >&2
  return 1
}

lw_tmux() { tmux -L "$LW_SOCKET" -f "$LW_STATE/tmux.conf" "$@"; }

lw_setup() {
  LW_BINARY=${1:-${LODEWISE_BINARY:-}}
  [[ -n "$LW_BINARY" && -x "$LW_BINARY" ]] || { lw_fail "no lodewise binary (got '$LW_BINARY')"; return 1; }
  LW_BINARY=$(cd "$(dirname "$LW_BINARY")" && pwd)/$(basename "$LW_BINARY")
  LW_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/lodewise-tmux.XXXXXX")
  LW_FOLDER=$LW_ROOT/run
  LW_STATE=$LW_ROOT/state
  mkdir -p "$LW_FOLDER" "$LW_STATE"
  # The pane stays after the program ends, so its last screen can be read.
  echo 'set -g remain-on-exit on' > "$LW_STATE/tmux.conf"
  LW_SOCKET=lodewise-$$-$RANDOM
  trap 'lw_kill; rm -rf "$LW_ROOT"' EXIT
}

# The program runs under a small shell that afterwards records its exit
# status and the terminal's modes, as the user's shell would find them.
lw_start() {
  local size=${1:-80x25}
  rm -f "$LW_STATE/status" "$LW_STATE/stty"
  cat > "$LW_STATE/run.sh" <<EOF
cd '$LW_FOLDER' || exit 99
${LW_TERM:+export TERM='$LW_TERM'}
${LW_ENV:+env $LW_ENV} '$LW_BINARY' ${LW_ARGS:-}
status=\$?
stty -a > '$LW_STATE/stty.tmp' 2>&1
mv '$LW_STATE/stty.tmp' '$LW_STATE/stty'
echo \$status > '$LW_STATE/status.tmp'
mv '$LW_STATE/status.tmp' '$LW_STATE/status'
EOF
  # A server being killed can still answer for a moment ("duplicate
  # session"): wait until it is gone, and try the start again if it was not.
  local attempt
  for attempt in 1 2 3; do
    lw_tmux kill-server 2>/dev/null
    local deadline=$((SECONDS + 5))
    while lw_tmux has-session 2>/dev/null && ((SECONDS <= deadline)); do sleep 0.01; done
    LC_ALL=C.UTF-8 lw_tmux new-session -d -s "$LW_SESSION" -x "${size%x*}" -y "${size#*x}" \
      "env LC_ALL=${LW_LOCALE:-C.UTF-8} bash '$LW_STATE/run.sh'" 2>/dev/null && return 0
  done
  lw_fail "tmux new-session"
  return 1
}

lw_keys() { lw_tmux send-keys -t "$LW_SESSION" "$@"; }

lw_screen() { lw_tmux capture-pane -p -t "$LW_SESSION" "$@" 2>/dev/null; }

lw_wait_for() {
  local text=$1 seconds=${2:-10}
  local deadline=$((SECONDS + seconds))
  while ((SECONDS <= deadline)); do
    if lw_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  lw_fail "'$text' did not appear within ${seconds}s; the screen:"
  lw_screen >&2
  return 1
}

# The SGR escapes that are in force where TEXT starts on its line, as one
# string: the escapes of a line accumulate, and capture-pane -e writes one
# whenever the colours change.
lw_style_of() {
  local text=$1
  lw_screen -e | awk -v text="$text" '
    index($0, text) {
      before = substr($0, 1, index($0, text) - 1)
      style = ""
      while (match(before, /\033\[[0-9;]*m/)) {
        seq = substr(before, RSTART, RLENGTH)
        style = (seq == "\033[0m" || seq == "\033[m") ? "" : style seq
        before = substr(before, RSTART + RLENGTH)
      }
      gsub(/\033/, "ESC", style)
      print style
      exit
    }'
}

lw_cursor() { lw_tmux display-message -p -t "$LW_SESSION" '#{cursor_x},#{cursor_y},#{cursor_flag}'; }

lw_record_output() {
  lw_tmux pipe-pane -t "$LW_SESSION"  # closes an earlier pipe
  : > "$LW_STATE/output"
  lw_tmux pipe-pane -t "$LW_SESSION" "cat >> '$LW_STATE/output'"
}

# Stops recording and gives the number of bytes once the pipe has drained
# (the count no longer grows).
lw_recorded_bytes() {
  lw_tmux pipe-pane -t "$LW_SESSION"
  local last=-1 now deadline=$((SECONDS + 5))
  while ((SECONDS <= deadline)); do
    now=$(wc -c < "$LW_STATE/output")
    ((now > 0 && now == last)) && break
    last=$now
    sleep 0.1
  done
  echo "$now"
}

lw_pid() {
  local shell
  shell=$(lw_tmux display-message -p -t "$LW_SESSION" '#{pane_pid}') || return 1
  pgrep -P "$shell" -f "$LW_BINARY" | head -n 1
}

lw_wait_exit() {
  local seconds=${1:-10}
  local deadline=$((SECONDS + seconds))
  while ((SECONDS <= deadline)); do
    [[ -f "$LW_STATE/status" ]] && return 0
    sleep 0.05
  done
  lw_fail "the program did not end within ${seconds}s; the screen:"
  lw_screen >&2
  return 1
}

lw_status() { cat "$LW_STATE/status"; }

lw_terminal_restored() {
  local modes
  modes=$(cat "$LW_STATE/stty" 2>/dev/null) || { lw_fail "no terminal modes recorded"; return 1; }
  local mode
  for mode in icanon echo isig icrnl opost; do
    if ! grep -qE "(^|[ ;])$mode([ ;]|$)" <<<"$modes"; then
      lw_fail "terminal left without '$mode':"
      echo "$modes" >&2
      return 1
    fi
  done
}

lw_resize() {
  local size=$1
  lw_tmux resize-window -t "$LW_SESSION" -x "${size%x*}" -y "${size#*x}"
}

lw_kill() {
  [[ -n "${LW_SOCKET:-}" ]] && lw_tmux kill-server 2>/dev/null
  return 0
}

# The worked example (variable expenses 49920, fixed 20950, revenue 108040,
# net 37170) as the one record of trucknum.dat: the number padded to 10
# bytes, then its 27 little-endian singles in file order.
lw_write_worked_example() { lw_write_trucks "${1:-$LW_FOLDER}/trucknum.dat" T100; }

# lw_write_trucks FILE NUMBER[:FUEL_PRICE]...: a truck file of worked-example
# trucks in that order, each at its fuel price (1.25 when none is given),
# its fuel cost worked out as the program saves it.
lw_write_trucks() {
  python3 - "$@" <<'PY'
import struct, sys
def record(truck):
    number, _, price = truck.partition(":")
    price = float(price) if price else 1.25
    figures = [1.1, 0.5, 40000, 2000, 5, price, 0, 0.1, 0.05, 0, 100, 0, 0, 50, 10,
               1000, 500, 1200, 550, 100, 20, 1600, 400, 3000, 0.1, 0, 104000 / 5 * price]
    return number.ljust(10).encode("ascii") + struct.pack("<27f", *figures)
open(sys.argv[1], "wb").write(b"".join(record(truck) for truck in sys.argv[2:]))
PY
}