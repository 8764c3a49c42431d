#!/usr/bin/env bash
# Looking up a truck in a real terminal (tmux): a truck file written byte by
# byte, the truck found and shown with its totals, one figure changed with
# F6 and saved with F10, and the file checked afterwards.
#
# Usage: look_up_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

# Two 118-byte records: the number padded to 10 bytes, then 27 little-endian
# singles in file order. T100 is the worked example (variable expenses 49920,
# fixed 20950, revenue 108040).
write_truck_file() { lw_write_trucks "$LW_FOLDER/trucknum.dat" A1:2 T100; }
# Prints the figures of record n of the file, one per line, after its number.
record_figures() {
  python3 - "$LW_FOLDER/trucknum.dat" "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
n = int(sys.argv[2])
rec = data[(n - 1) * 118:n * 118]
print(rec[:10].decode("ascii").rstrip())
for value in struct.unpack("<27f", rec[10:]):
    print(repr(value))
PY
}

screen_has() {
  lw_screen | grep -qF -- "$1" || { lw_fail "'$1' is not on the screen:"; lw_screen >&2; return 1; }
}

look_up_change_and_save() {
  write_truck_file || { lw_fail "could not write the truck file"; return 1; }
  local first_before
  first_before=$(head -c 118 "$LW_FOLDER/trucknum.dat" | od -An -tx1) || return 1
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T200 Enter
  lw_wait_for "Truck not found enter another number" || return 1
  lw_keys T100 Enter
  lw_wait_for "Press F6 to change a field" || return 1
  screen_has "Truck Number:T100" || return 1
  screen_has "Total Variable Expenses: 49920" || return 1
  screen_has "Total Fixed Expense: 20950" || return 1
  lw_keys F6
  lw_wait_for "Type the hilighted leter of the field to change:" || return 1
  lw_keys p Enter
  lw_wait_for "Enter average fuel price per gallon i.e. 1.07:" || return 1
  lw_keys 3.75 Enter
  # Fuel 104000 / 5 * 3.75 = 78000 raises the variable expenses to 101920.
  lw_wait_for "Total Variable Expenses: 101920" || return 1
  screen_has "Press F6 to change a field" || return 1
  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1

  local size
  size=$(stat -c %s "$LW_FOLDER/trucknum.dat")
  [[ "$size" == 236 ]] || { lw_fail "trucknum.dat is $size bytes, wanted 236"; return 1; }
  [[ "$(head -c 118 "$LW_FOLDER/trucknum.dat" | od -An -tx1)" == "$first_before" ]] ||
    { lw_fail "record 1 changed"; return 1; }
  local figures
  mapfile -t figures < <(record_figures 2)
  [[ "${figures[0]}" == T100 ]] || { lw_fail "record 2 is truck '${figures[0]}'"; return 1; }
  [[ "${figures[6]}" == 3.75 ]] || { lw_fail "fuel price saved as ${figures[6]}"; return 1; }
  [[ "${figures[27]}" == 78000.0 ]] || { lw_fail "annual fuel cost saved as ${figures[27]}"; return 1; }

  # Found again in the same run with the saved figure; F9 leaves it as it is.
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  lw_wait_for "Total Variable Expenses: 101920" || return 1
  lw_keys F9
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
}

if look_up_change_and_save; then
  echo "PASS look up, change and save"
else
  echo "FAIL look up, change and save"
  exit 1
fi
