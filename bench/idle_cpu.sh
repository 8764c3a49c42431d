#!/usr/bin/env bash
# Idle CPU of lodewise: a program that waits for a key must use no processor.
#
# Usage: bench/idle_cpu.sh [path/to/lodewise]   (default: build/lodewise)
#        IDLE_SECONDS=3 MAX_TICKS=2 bench/idle_cpu.sh ...
#
# Starts lodewise in tmux at 80 x 25 in a temporary folder, waits for the main
# menu, then reads the process's CPU time (utime + stime from /proc/PID/stat,
# in clock ticks) over IDLE_SECONDS and prints it. With "--prompt" it first
# goes to the truck look-up and measures at its truck-number prompt, where
# the answer field waits with its cursor shown. Fails (exit 1) when more than
# MAX_TICKS ticks were used.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../tests/tmux/tmux_lib.sh"

at_prompt=false
if [[ "${1:-}" == --prompt ]]; then
  at_prompt=true
  shift
fi
binary=${1:-$here/../build/lodewise}
seconds=${IDLE_SECONDS:-3}
max_ticks=${MAX_TICKS:-2}

command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }
lw_setup "$binary" || exit 2
lw_start 80x25 || exit 2
lw_wait_for "MAIN MENU" || exit 2
where="the main menu"
if $at_prompt; then
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || exit 2
  where="the truck-number prompt"
fi

pid=$(lw_pid)
[[ -n "$pid" && -r /proc/$pid/stat ]] || { echo "no lodewise process" >&2; exit 2; }
cpu_ticks() {
  # Fields 14 and 15; the command name (field 2) may hold blanks, so count
  # from the closing parenthesis.
  local stat
  stat=$(<"/proc/$pid/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

start=$(cpu_ticks)
sleep "$seconds"  # the measurement window; the program's state was waited for above
used=$(( $(cpu_ticks) - start ))
tick_hz=$(getconf CLK_TCK)

echo "lodewise idle at $where: $used clock ticks (1/$tick_hz s) of CPU in ${seconds} s"
if ((used > max_ticks)); then
  echo "FAIL: more than $max_ticks ticks" >&2
  exit 1
fi
echo "ok"
