#!/usr/bin/env bash
# The command line in a real terminal (tmux): the full-screen program on the
# folder given with -C; while it runs, import refused as a second copy is,
# and the readers working; the fleet table on a terminal, fitted to its
# width, losses in red, no colour under NO_COLOR, ASCII bars outside UTF-8.
#
# Usage: command_line_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux, python3 or script is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

for tool in tmux python3 script; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
lw_setup "${1:-}" || exit 1

data=$LW_ROOT/data
mkdir -p "$data"
# The worked example T-100 (net 37170) and T-7 at fuel 4.25 and loaded pay
# .6 (a loss of 66830): the number padded to 10 bytes, 27 little-endian singles.
python3 - "$data/trucknum.dat" <<'PY'
import struct, sys
def record(number, fuel_price, loaded_pay):
    figures = [loaded_pay, 0.5, 40000, 2000, 5, fuel_price, 0, 0.1, 0.05, 0, 100, 0, 0, 50, 10,
               1000, 500, 1200, 550, 100, 20, 1600, 400, 3000, 0.1, 0, 104000 / 5 * fuel_price]
    return number.ljust(10).encode("ascii") + struct.pack("<27f", *figures)
with open(sys.argv[1], "wb") as f:
    f.write(record("T-100", 1.25, 1.1) + record("T-7", 4.25, 0.6))
PY
before=$(sha256sum "$data/trucknum.dat")
"$LW_BINARY" -C "$data" export > "$LW_ROOT/new.csv" || { lw_fail "export"; exit 1; }
sed -i '3d; s/^T-100,/N-1,/' "$LW_ROOT/new.csv"

# --- the full-screen program on the folder of -C, started elsewhere ---------
LW_ARGS="-C '$data'" lw_start || exit 1
lw_wait_for "MAIN MENU" || exit 1
lw_keys 2 Enter
lw_wait_for "Enter a truck number or F10 to quit:" || exit 1
lw_keys T - 1 0 0 Enter
lw_wait_for "37170" || exit 1
[[ ! -e "$LW_FOLDER/trucknum.dat" ]] || { lw_fail "the program made trucknum.dat where it was started"; exit 1; }

# --- while it runs ----------------------------------------------------------
"$LW_BINARY" -C "$data" import "$LW_ROOT/new.csv" > "$LW_ROOT/import.out" 2> "$LW_ROOT/import.err"
status=$?
[[ $status -eq 3 ]] || { lw_fail "import while the program runs: status $status"; cat "$LW_ROOT/import.err" >&2; exit 1; }
# A second full-screen copy, in a terminal of its own, says the same.
script -qec "'$LW_BINARY' -C '$data' 2> '$LW_ROOT/second.err'" /dev/null < /dev/null > /dev/null
status=$?
[[ $status -eq 3 ]] || { lw_fail "a second copy: status $status"; exit 1; }
cmp -s "$LW_ROOT/import.err" "$LW_ROOT/second.err" || {
  lw_fail "import and a second copy say different things:"; cat "$LW_ROOT/import.err" "$LW_ROOT/second.err" >&2; exit 1; }
grep -qx "lodewise: already running in this folder or on its data files; only one copy can use its files at a time" "$LW_ROOT/import.err" || { lw_fail "no reason given"; exit 1; }
[[ "$(sha256sum "$data/trucknum.dat")" == "$before" ]] || { lw_fail "import changed trucknum.dat"; exit 1; }
"$LW_BINARY" -C "$data" fleet --format csv > /dev/null || { lw_fail "fleet while the program runs"; exit 1; }
"$LW_BINARY" -C "$data" report T-7 > /dev/null || { lw_fail "report while the program runs"; exit 1; }
lw_kill

# Once the program has gone (the tmux server's end hangs it up), the import goes in.
deadline=$((SECONDS + 10))
while :; do
  "$LW_BINARY" -C "$data" import "$LW_ROOT/new.csv" > /dev/null 2>&1
  status=$?
  [[ $status -eq 3 && $SECONDS -le $deadline ]] || break
  sleep 0.05
done
[[ $status -eq 0 ]] || { lw_fail "import after the program ended: status $status"; exit 1; }
[[ $(stat -c %s "$data/trucknum.dat") -eq 354 ]] || { lw_fail "import did not add its truck"; exit 1; }

# --- the fleet table on a terminal ------------------------------------------
# tmux may start the pane at its default size and resize it a moment later:
# the table is printed once the terminal has the width asked for (2 s at most).
real_binary=$LW_BINARY
LW_BINARY=$LW_ROOT/at-width.sh
cat > "$LW_BINARY" <<WRAPPER
#!/usr/bin/env bash
for i in \$(seq 200); do [[ \$(stty size | cut -d' ' -f2) == \$WANTED_WIDTH ]] && break; sleep 0.01; done
exec '$real_binary' "\$@"
WRAPPER
chmod +x "$LW_BINARY"
# Lines of the screen (and of what scrolled off it) wider than the terminal:
# there must be none.
widest_line() { lw_screen -S - | python3 -c 'import sys; print(max(len(l.rstrip("\n")) for l in sys.stdin))'; }

for width in 60 100; do
  LW_ENV="WANTED_WIDTH=$width" LW_ARGS="-C '$data' fleet" lw_start "${width}x25" || exit 1
  lw_wait_for "Fleet cost per mile" || exit 1
  [[ $(widest_line) -le $width ]] || { lw_fail "the table is wider than $width columns:"; lw_screen >&2; exit 1; }
  lw_screen | grep -q "█" || { lw_fail "no bars at width $width:"; lw_screen >&2; exit 1; }
  loss=$(lw_screen -e | grep "T-7")
  [[ "$loss" == *$'\e[31m-66830'* ]] || { lw_fail "the loss is not red: $loss"; exit 1; }
  gain=$(lw_screen -e | grep "T-100")
  [[ "$gain" != *$'\e[31m'* ]] || { lw_fail "a gain is red: $gain"; exit 1; }
done
# At 60 columns the least needed columns are left out; at 100 they are there.
LW_ENV="WANTED_WIDTH=100" LW_ARGS="-C '$data' fleet" lw_start 100x25 && lw_wait_for "Fleet cost per mile" || exit 1
lw_screen -S - | grep -q "Miles/year" || { lw_fail "a wide terminal lacks columns"; lw_screen >&2; exit 1; }
LW_ENV="WANTED_WIDTH=60" LW_ARGS="-C '$data' fleet" lw_start 60x25 && lw_wait_for "Fleet cost per mile" || exit 1
! lw_screen -S - | grep -q "Miles/year" || { lw_fail "a narrow terminal kept every column"; exit 1; }

LW_ENV="WANTED_WIDTH=100 NO_COLOR=1" LW_ARGS="-C '$data' fleet" lw_start 100x25 && lw_wait_for "Fleet cost per mile" || exit 1
! lw_screen -e | grep -q $'\e\[31m' || { lw_fail "colour with NO_COLOR set"; exit 1; }

LW_LOCALE=C LW_ENV="WANTED_WIDTH=100" LW_ARGS="-C '$data' fleet" lw_start 100x25 && lw_wait_for "Fleet cost per mile" || exit 1
lw_screen | grep "T-7" | grep -q "#|" || { lw_fail "no ASCII bars outside UTF-8:"; lw_screen >&2; exit 1; }
! lw_screen | grep -q "█" || { lw_fail "block characters outside UTF-8"; exit 1; }

echo "command line in a terminal: ok"
