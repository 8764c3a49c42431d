#!/usr/bin/env bash
# Signals at many moments of every save, in a real terminal (tmux): the
# program is driven up to a saving key, the key is sent, and SIGTERM, SIGHUP
# or SIGINT follows after a chosen delay (none, a millisecond, a few, or once
# the save is surely over), twice in a row (the second one ends the process
# at once, wherever it is), or SIGKILL. Afterwards every file must be whole:
# trucknum.dat, config.dat and del.dat byte for byte as before the key or as
# a run without a signal leaves them, so never a part of a record, of the
# colour record or of a line. A signal that ends the run on the colour
# screen takes the visit's work files (count.dat, CONFIG.BAK) with it. After
# every run, the next start finishes or undoes what was cut short: the files
# are still before or after, and no work file of any kind is left. The paths
# run side by side, each in a tmux server of its own.
#
# Usage: signal_files_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

FIXTURE=$LW_ROOT/fixture
REFERENCE=$LW_ROOT/reference
DATA_FILES=(trucknum.dat config.dat del.dat)

# 300 trucks (A1, T100 as record 2, Z9, then P4 to P300), so that a purge
# has some work to do, and the default colours.
make_fixture() {
  mkdir -p "$FIXTURE"
  python3 - "$FIXTURE" <<'PY'
import struct, sys
folder = sys.argv[1]
def record(number):
    figures = [1.1, 0.5, 40000, 2000, 5, 1.25, 0, 0.1, 0.05, 0, 100, 0, 0, 50, 10,
               1000, 500, 1200, 550, 100, 20, 1600, 400, 3000, 0.1, 0, 26000]
    return number.ljust(10).encode("ascii") + struct.pack("<27f", *figures)
numbers = ["A1", "T100", "Z9"] + ["P%d" % n for n in range(4, 301)]
with open(folder + "/trucknum.dat", "wb") as f:
    f.write(b"".join(record(n) for n in numbers))
with open(folder + "/config.dat", "wb") as f:
    f.write(struct.pack("<10h", 1, 7, 0, 3, 0, 7, 14, 1, 15, 0))
PY
}

# The 26 answers of a new truck, as tmux key names.
NEW_TRUCK_ANSWERS=(2000 Enter 1.25 Enter 5 Enter 0 Enter .1 Enter .05 Enter 0 Enter 100 Enter 0 Enter
  0 Enter 50 Enter 10 Enter 1000 Enter 500 Enter 1200 Enter 550 Enter 100 Enter 20 Enter
  1600 Enter 400 Enter 3000 Enter .1 Enter 0 Enter 1.1 Enter .5 Enter 40000 Enter)

lw_wait_gone() {
  local text=$1 deadline=$((SECONDS + 10))
  while ((SECONDS <= deadline)); do
    lw_screen | grep -qF -- "$text" || return 0
    sleep 0.02
  done
  lw_fail "'$text' stayed on the screen"
  return 1
}

# Brings a fresh run up to the saving key of a path. Paths:
#   new-f10 new-f8 change-f10 change-f8 colour-prompt colour-accept
#   colour-f10 colour-f9 marking purge
drive_to_key() {
  local path=$1
  lw_wait_for "MAIN MENU" || return 1
  case $path in
    new-*)
      lw_keys 1 Enter
      lw_wait_for "Enter a truck number or F10 to quit:" || return 1
      lw_keys NEW1 Enter "${NEW_TRUCK_ANSWERS[@]}"
      lw_wait_for "Select a choice from below" || return 1 ;;
    change-*)
      lw_keys 2 Enter
      lw_wait_for "Enter a truck number or F10 to quit:" || return 1
      lw_keys T100 Enter
      lw_wait_for "Press F6 to change a field" || return 1
      lw_keys F6
      lw_wait_for "Type the hilighted leter of the field to change:" || return 1
      lw_keys p Enter
      lw_wait_for "Enter average fuel price per gallon" || return 1
      lw_keys 2 Enter
      lw_wait_for "Press F6 to change a field" || return 1 ;;
    colour-*)
      lw_keys 3 Enter
      lw_wait_for "Color Options Screen" || return 1
      lw_keys 2
      [[ $path == colour-prompt ]] && return 0
      lw_keys Enter
      lw_wait_for "Enter the highlighted letter of the color you prefer:" || return 1
      lw_keys w
      [[ $path == colour-accept ]] && return 0
      lw_keys Enter
      lw_wait_gone "Enter the highlighted letter of the color you prefer:" || return 1 ;;
    marking)
      lw_keys 4 Enter
      lw_wait_for "THIS IS A PERMANENT DELETION" || return 1
      lw_wait_for "Enter a truck number or F10 to quit:" || return 1
      lw_keys T100 ;;
    purge)
      lw_keys 5 Enter
      lw_wait_for "Delete marked records (y/n)" || return 1 ;;
  esac
}

saving_key() {
  case $1 in
    *-f10) echo F10 ;;
    *-f8) echo F8 ;;
    *-f9) echo F9 ;;
    colour-prompt | colour-accept | marking) echo Enter ;;
    purge) echo y ;;
  esac
}

# Waits until the save of a run without signals is over.
wait_saved() {
  case $1 in
    new-f10 | change-f10 | colour-f10 | colour-f9) lw_wait_for "MAIN MENU" ;;
    new-f8) lw_wait_gone "Select a choice from below" ;;
    change-f8) lw_wait_gone "Press F6 to change a field" ;;
    colour-prompt) lw_wait_for "Enter the highlighted letter of the color you prefer:" ;;
    colour-accept) lw_wait_gone "Enter the highlighted letter of the color you prefer:" ;;
    marking) lw_wait_for "Marked for deletion upon exit of program." ;;
    purge) lw_wait_exit ;;
  esac
}

fresh_folder() {
  rm -rf "$LW_FOLDER"
  mkdir -p "$LW_FOLDER"
  cp "$FIXTURE"/* "$LW_FOLDER"/
  # Marking adds to an earlier mark; the purge removes truck T100.
  case $1 in
    marking) printf '3\r\n' > "$LW_FOLDER/del.dat" ;;
    purge) printf '2\r\n' > "$LW_FOLDER/del.dat" ;;
  esac
}

# The files of a path as a run without signals leaves them.
make_reference() {
  local path=$1
  fresh_folder "$path"
  mkdir -p "$REFERENCE/$path/before" "$REFERENCE/$path/after"
  lw_start || return 1
  drive_to_key "$path" || return 1
  cp "$LW_FOLDER"/* "$REFERENCE/$path/before/" 2>/dev/null
  lw_keys "$(saving_key "$path")"
  wait_saved "$path" || return 1
  cp "$LW_FOLDER"/* "$REFERENCE/$path/after/" 2>/dev/null
  lw_kill
  if diff -rq "$REFERENCE/$path/before" "$REFERENCE/$path/after" >/dev/null; then
    lw_fail "$path: the save changed no file"
    return 1
  fi
}

# Same bytes, or both absent.
same_file() {
  if [[ -e $1 ]]; then [[ -e $2 ]] && cmp -s "$1" "$2"; else [[ ! -e $2 ]]; fi
}

describe_file() {
  if [[ -e $1 ]]; then echo "$(stat -c %s "$1") bytes"; else echo "absent"; fi
}

# Every data file as before or as after; the shape of each checked on its own
# too, so that a failure says what is broken.
check_files() {
  local path=$1 what=$2 f ok=0
  for f in "${DATA_FILES[@]}"; do
    local now=$LW_FOLDER/$f before=$REFERENCE/$path/before/$f after=$REFERENCE/$path/after/$f
    if ! same_file "$now" "$before" && ! same_file "$now" "$after"; then
      lw_fail "$path, $what: $f is $(describe_file "$now"), neither as before ($(describe_file "$before")) nor as after ($(describe_file "$after"))"
      ok=1
    fi
  done
  local size
  size=$(stat -c %s "$LW_FOLDER/trucknum.dat" 2>/dev/null || echo missing)
  [[ $size != missing ]] && ((size % 118 == 0)) || { lw_fail "$path, $what: trucknum.dat is $size bytes"; ok=1; }
  size=$(stat -c %s "$LW_FOLDER/config.dat" 2>/dev/null || echo missing)
  [[ $size == 20 ]] || { lw_fail "$path, $what: config.dat is $size bytes"; ok=1; }
  if [[ -e $LW_FOLDER/del.dat ]] && ! python3 -c '
import re, sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if re.fullmatch(rb"([0-9]+\r\n)*", data) else 1)' "$LW_FOLDER/del.dat"; then
    lw_fail "$path, $what: del.dat has a broken line: $(od -An -c "$LW_FOLDER/del.dat")"
    ok=1
  fi
  return $ok
}

declare -A SIGNAL_NUMBER=([TERM]=15 [HUP]=1 [INT]=2 [KILL]=9)
declare -A LEFT_BEHIND=()
# The file each path saves, and how many runs ended with it saved or not.
declare -A MAIN_FILE=([new-f10]=trucknum.dat [new-f8]=trucknum.dat [change-f10]=trucknum.dat
  [change-f8]=trucknum.dat [colour-prompt]=count.dat [colour-accept]=config.dat [colour-f10]=CONFIG.BAK
  [colour-f9]=config.dat [marking]=del.dat [purge]=trucknum.dat)
declare -A SAVED=() UNSAVED=()

send_signal() {
  local n
  for ((n = 0; n < $3; n++)); do kill -s "$2" "$1" 2>/dev/null; done
}

# Holds every fsync of the process for a while (strace's fault injection),
# so that a save is surely still going on when the signal comes.
slow_down_syncs() {
  local pid=$1
  strace -qq -f -p "$pid" -e trace=fsync,fdatasync -e inject=fsync:delay_enter=150000 \
    -e inject=fdatasync:delay_enter=150000 -o /dev/null &
  local deadline=$((SECONDS + 5))
  while ((SECONDS <= deadline)); do
    [[ $(awk '/^TracerPid:/ {print $2}' "/proc/$pid/status" 2>/dev/null) != 0 ]] && return 0
    sleep 0.01
  done
  lw_fail "strace did not attach to $pid"
  return 1
}

# One run: up to the key, the key, a delay, the signal (or two), the end. A
# negative delay sends the signal that long before the key. "slow" holds
# the save's syncs, so the signal comes in the middle of the save.
signal_run() {
  local path=$1 signal=$2 delay=$3 times=${4:-1} slow=${5:-}
  local what="SIG$signal x$times ${delay}s after $(saving_key "$path")${slow:+ in a slowed-down save}"
  fresh_folder "$path"
  if [[ -n $slow ]]; then
    # LeakSanitizer stops the threads with ptrace at the end, which it cannot
    # do while strace holds the process.
    ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" lw_start || return 1
  else
    lw_start || return 1
  fi
  drive_to_key "$path" || return 1
  local pid
  pid=$(lw_pid) || { lw_fail "$path: no process"; return 1; }
  [[ -n $slow ]] && { slow_down_syncs "$pid" || return 1; }
  local key
  key=$(saving_key "$path")
  if [[ $delay == -* ]]; then
    # The signal first, the key a moment later.
    send_signal "$pid" "$signal" "$times"
    sleep "${delay#-}"
    lw_keys "$key"
  else
    # The signal from another process while the key goes in, so that it can
    # come before the key is read, while it is acted on, or after.
    (
      [[ $delay != 0 ]] && sleep "$delay"
      send_signal "$pid" "$signal" "$times"
    ) &
    lw_keys "$key"
    wait
  fi
  lw_wait_exit 10 || return 1
  local status
  status=$(lw_status)
  # The purge ends the program by itself once it is done.
  if [[ $status != $((128 + SIGNAL_NUMBER[$signal])) && ! ($path == purge && $status == 0) ]]; then
    lw_fail "$path, $what: exit status $status"
    return 1
  fi
  if [[ $signal != KILL ]]; then lw_terminal_restored || { lw_fail "$path, $what: terminal not restored"; return 1; }; fi
  check_files "$path" "$what" || return 1
    # One signal never cuts a save short: the save that had begun is finished
  # (the count of the colour prompts is no save: it goes with the visit).
  if [[ -n $slow && $times == 1 && ${MAIN_FILE[$path]} != count.dat ]] &&
    ! same_file "$LW_FOLDER/${MAIN_FILE[$path]}" "$REFERENCE/$path/after/${MAIN_FILE[$path]}"; then
    lw_fail "$path, $what: the save that had begun was not finished"
    return 1
  fi
  if same_file "$LW_FOLDER/${MAIN_FILE[$path]}" "$REFERENCE/$path/after/${MAIN_FILE[$path]}"; then
    SAVED[$path]=$((${SAVED[$path]:-0} + 1))
  else
    UNSAVED[$path]=$((${UNSAVED[$path]:-0} + 1))
  fi
  local f
  for f in $(work_files); do LEFT_BEHIND[$f]=1; done
  # (A second signal, like SIGKILL, ends the process there and then: the next start removes them.)
  if [[ $signal != KILL && $times == 1 && $path == colour-* ]]; then
    for f in count.dat CONFIG.BAK; do
      [[ -e $LW_FOLDER/$f ]] && { lw_fail "$path, $what: $f left by a run a signal ended"; return 1; }
    done
  fi
  # The next start puts right what the run left.
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  check_files "$path" "$what, then a new start" || return 1
  local left
  left=$(work_files)
  [[ -z $left ]] || { lw_fail "$path, $what: the next start left $left"; return 1; }
  kill -s TERM "$(lw_pid)" 2>/dev/null
  lw_wait_exit 10 || return 1
  lw_kill
}

# The work files in the folder: the colour screen's, the purge's, journals,
# the work files of whole-file writes.
work_files() {
  local f
  for f in CONFIG.BAK count.dat trucknum.bak del.bak trucknum.dat-journal config.dat-journal "$LW_FOLDER"/.*.new; do
    f=$(basename "$f")
    [[ -e $LW_FOLDER/$f ]] && echo "$f"
  done
}

make_fixture || { lw_fail "could not write the fixture"; exit 1; }

# The check itself must see a cut record and a cut line.
fresh_folder marking
mkdir -p "$REFERENCE/self/before" "$REFERENCE/self/after"
cp "$LW_FOLDER"/* "$REFERENCE/self/before/"
cp "$LW_FOLDER"/* "$REFERENCE/self/after/"
truncate -s -50 "$LW_FOLDER/trucknum.dat"
if check_files self "a cut record" 2>/dev/null; then lw_fail "a cut trucknum.dat passed the check"; exit 1; fi
fresh_folder marking
printf '3\r\n2' > "$LW_FOLDER/del.dat"
cp "$LW_FOLDER/del.dat" "$REFERENCE/self/after/del.dat"
if check_files self "a cut line" 2>/dev/null; then lw_fail "a cut del.dat line passed the check"; exit 1; fi

PATHS=(new-f10 new-f8 change-f10 change-f8 colour-prompt colour-accept colour-f10 colour-f9 marking purge)
# Each signal at several moments: just before the key, with it, a fraction
# of a millisecond or a few later (while the key is acted on), and once the
# save is over.
MOMENTS=("TERM -0.001" "HUP 0" "INT 0.0003" "TERM 0.001" "HUP 0.002" "INT 0.2"
  "TERM 0 2" "INT 0.001 2" "KILL 0" "KILL 0.0005" "KILL 0.001")
# And inside a save held up at its syncs: one signal, or two (the second
# ends the process there and then).
if command -v strace >/dev/null; then
  MOMENTS+=("TERM 0.05 1 slow" "INT 0.05 1 slow" "HUP 0.05 2 slow")
else
  echo "strace is not installed: no signals inside slowed-down saves"
fi

# All the runs of one path, in a tmux server and folders of its own; the
# last line counts them.
path_runs() {
  local path=$1 failures=0 runs=0 moment
  lw_setup "$LW_BINARY" || { echo "runs: 0 0 1"; return; }
  REFERENCE=$LW_ROOT/reference
  make_reference "$path" || { echo "runs: 0 0 1"; return; }
  for moment in "${MOMENTS[@]}"; do
    # shellcheck disable=SC2086
    signal_run "$path" $moment || failures=$((failures + 1))
    runs=$((runs + 1))
  done
  local left=${!LEFT_BEHIND[*]}
  echo "$path: ${SAVED[$path]:-0} runs ended saved, ${UNSAVED[$path]:-0} before the save; left behind: ${left:-nothing}"
  echo "runs: $runs $failures 0"
}

# The paths side by side, as many at a time as there are processors.
LOGS=$LW_ROOT/logs
mkdir -p "$LOGS"
width=$(nproc 2>/dev/null || echo 2)
for path in "${PATHS[@]}"; do
  while (($(jobs -rp | wc -l) >= width)); do wait -n; done
  (path_runs "$path" > "$LOGS/$path" 2>&1) &
done
wait

failures=0
runs=0
for path in "${PATHS[@]}"; do
  grep -v '^runs:' "$LOGS/$path"
  read -r _ n failed broken < <(grep '^runs:' "$LOGS/$path" || echo "runs: 0 0 1")
  runs=$((runs + n))
  failures=$((failures + failed + broken))
done
echo "signal_files: $((runs - failures)) passed, $failures failed"
((failures == 0))
