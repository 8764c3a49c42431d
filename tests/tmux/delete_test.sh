#!/usr/bin/env bash
# Deleting trucks in a real terminal (tmux): two trucks marked through menu
# choice 4, the exit with 5, Enter and Y, and the truck file checked
# afterwards byte for byte; then a second run whose marks are kept by N.
#
# Usage: delete_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

# Five 118-byte records T100 to T500: the number padded to 10 bytes, then
# 27 little-endian singles that differ from truck to truck.
write_truck_file() {
  python3 - "$LW_FOLDER/trucknum.dat" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    for n in range(1, 6):
        f.write(("T%d00" % n).ljust(10).encode("ascii") + struct.pack("<27f", *[n * 100 + i for i in range(27)]))
PY
}

# Records (from 1) of a file, as hex, one per line.
records_of() {
  python3 - "$1" "${@:2}" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
for n in sys.argv[2:]:
    n = int(n)
    print(data[(n - 1) * 118:n * 118].hex())
PY
}

exits_cleanly() {
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
  lw_terminal_restored
}

mark_two_and_purge() {
  write_truck_file || { lw_fail "could not write the truck file"; return 1; }
  cp "$LW_FOLDER/trucknum.dat" "$LW_STATE/before.dat"
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 4 Enter
  lw_wait_for "THIS IS A PERMANENT DELETION" || return 1
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T200 Enter
  lw_wait_for "Marked for deletion upon exit of program." || return 1
  lw_keys T900 Enter
  lw_wait_for "Truck not found enter another number" || return 1
  lw_keys T400 Enter
  lw_wait_for "T400       Marked for deletion upon exit of program." || return 1
  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1
  [[ "$(cat "$LW_FOLDER/del.dat")" == $'2\r\n4\r' ]] ||
    { lw_fail "del.dat holds $(od -c "$LW_FOLDER/del.dat")"; return 1; }
  lw_keys 5 Enter
  lw_wait_for "Delete marked records (y/n)" || return 1
  lw_keys Y
  exits_cleanly || return 1

  local size
  size=$(stat -c %s "$LW_FOLDER/trucknum.dat")
  [[ "$size" == 354 ]] || { lw_fail "trucknum.dat is $size bytes, wanted 3 records (354)"; return 1; }
  [[ "$(records_of "$LW_FOLDER/trucknum.dat" 1 2 3)" == "$(records_of "$LW_STATE/before.dat" 1 3 5)" ]] ||
    { lw_fail "the records left are not T100, T300 and T500 as they were"; return 1; }
  for leftover in del.dat del.bak trucknum.bak; do
    [[ ! -e "$LW_FOLDER/$leftover" ]] || { lw_fail "$leftover is left behind"; return 1; }
  done
}

# N discards the marks: the file stays, del.dat goes, the next exit asks nothing.
mark_and_answer_no() {
  cp "$LW_FOLDER/trucknum.dat" "$LW_STATE/before.dat"
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 4 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T300 Enter
  lw_wait_for "Marked for deletion upon exit of program." || return 1
  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_for "Delete marked records (y/n)" || return 1
  # Other keys leave the question waiting; they must not count as a yes.
  lw_keys Enter x Down
  lw_keys n
  exits_cleanly || return 1
  cmp -s "$LW_FOLDER/trucknum.dat" "$LW_STATE/before.dat" || { lw_fail "trucknum.dat changed"; return 1; }
  [[ ! -e "$LW_FOLDER/del.dat" ]] || { lw_fail "del.dat is left behind"; return 1; }
}

status=0
for t in mark_two_and_purge mark_and_answer_no; do
  if $t; then echo "PASS $t"; else echo "FAIL $t"; status=1; fi
done
exit $status
