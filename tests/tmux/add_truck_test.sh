#!/usr/bin/env bash
# Adding a truck in a real terminal (tmux): the worked example typed prompt by
# prompt through menu choice 1, its analysis read off the screen, F10 to save,
# the 118-byte record checked figure by figure, and the saved number refused
# as a duplicate in the same run.
#
# Usage: add_truck_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

# The prompts in the order they come, each with the worked example's answer.
prompts_and_answers=(
  "Enter miles per week:" 2000
  "Enter average fuel price per gallon i.e. 1.07:" 1.25
  "Enter the average fuel mileage i.e 5.3:" 5
  "Enter any additional fuel tax (per mile):" 0
  "Enter maintenance expense (per mile) ex. .21:" .1
  "Enter tire expense (per mile) ex. .21:" .05
  "Enter workers comp. expense (per mile) ex. .21:" 0
  "Enter meal expense (per week) ex. 128.17:" 100
  "Enter co-driver pay per week:" 0
  "Enter helper expense per week:" 0
  "Enter lodging cost per week:" 50
  "Enter miscelaneous expense per week:" 10
  "Enter monthly tractor payment:" 1000
  "Enter tractor insurance per month:" 500
  "Enter base plates and permit expenses per annum:" 1200
  "Enter hi-way use tax per annum:" 550
  "Enter miscelaneous other expenses per month:" 100
  "Enter stop charges per week:" 20
  "Enter loaded miles per week:" 1600
  "Enter empty miles per week:" 400
  "Enter fuel surcharge per annum:" 3000
  "Enter handling charge per 100 pounds:" .1
  "Enter accessorials paid per week:" 0
  "Enter average loaded pay per mile:" 1.1
  "Enter average empty pay per mile:" .5
  "Enter pounds of freight handled per week:" 40000
)

screen_has() {
  lw_screen | grep -qF -- "$1" || { lw_fail "'$1' is not on the screen:"; lw_screen >&2; return 1; }
}

# Checks record n against a number and 27 figures in file order: the bytes
# must be exactly those of the figures rounded to single precision.
check_record() {
  python3 - "$LW_FOLDER/trucknum.dat" "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
n = int(sys.argv[2])
number = sys.argv[3].ljust(10).encode("ascii")
expected = [float(x) for x in sys.argv[4:]]
rec = data[(n - 1) * 118:n * 118]
if rec[:10] != number:
    sys.exit("record %d has the number %r" % (n, rec[:10]))
got = struct.unpack("<27f", rec[10:])
want = struct.unpack("<27f", struct.pack("<27f", *expected))
for i, (g, w) in enumerate(zip(got, want)):
    if struct.pack("<f", g) != struct.pack("<f", w):
        sys.exit("figure %d of record %d is %r, wanted %r" % (i + 1, n, g, w))
PY
}

add_worked_example() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 1 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  local i
  for ((i = 0; i < ${#prompts_and_answers[@]}; i += 2)); do
    lw_wait_for "${prompts_and_answers[i]}" || return 1
    lw_keys "${prompts_and_answers[i + 1]}" Enter
  done
  lw_wait_for "Select a choice from below" || return 1
  screen_has "Truck Number:T100" || return 1
  local total
  for total in "Total Fixed Expense: 20950" "Total Variable Expenses: 49920" "Total income: 108040" \
    "Total revenue: 108040" "Average cost per mile: .6814423" "Average cost per month: 5905.833" \
    "Net Pre-Tax Earnings: 37170" "Miles per week: 2000" "Freight handled: 40000"; do
    screen_has "$total" || return 1
  done
  [[ ! -s "$LW_FOLDER/trucknum.dat" ]] || { lw_fail "saved before F10"; return 1; }

  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1
  local size
  size=$(stat -c %s "$LW_FOLDER/trucknum.dat")
  [[ "$size" == 118 ]] || { lw_fail "trucknum.dat is $size bytes, wanted 118"; return 1; }
  # File order: loaded pay, empty pay, pounds, miles, fuel mileage, fuel price,
  # ... accessorials, then the annual fuel cost.
  check_record 1 T100 1.1 0.5 40000 2000 5 1.25 0 0.1 0.05 0 100 0 0 50 10 \
    1000 500 1200 550 100 20 1600 400 3000 0.1 0 26000 || { lw_fail "record 1 is not the truck typed"; return 1; }

  # The saved truck is in the index at once.
  lw_keys 1 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  lw_wait_for "┤Truck found enter another number├" || return 1
  lw_keys F10
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
  size=$(stat -c %s "$LW_FOLDER/trucknum.dat")
  [[ "$size" == 118 ]] || { lw_fail "trucknum.dat is $size bytes after the exit"; return 1; }
}

if add_worked_example; then
  echo "PASS add the worked example"
else
  echo "FAIL add the worked example"
  exit 1
fi
