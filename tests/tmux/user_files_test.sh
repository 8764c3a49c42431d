#!/usr/bin/env bash
# The user's files through the real binary in a real terminal:
# - a second copy on the same data is refused before it touches its
#   terminal: all it writes there is the message (no screen switched to and
#   back, no colours, no cursor moves);
# - a file-size limit (ulimit -f) makes a save fail as a full disk does: the
#   program says so, goes on, changes nothing and gives the terminal back.
#
# Usage: user_files_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux, python3 or script is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

for tool in tmux python3 script; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
lw_setup "${1:-}" || exit 1
binary=$LW_BINARY

# Eight trucks: 944 bytes, so that one more goes past a limit of 1 kB.
lw_write_trucks "$LW_FOLDER/trucknum.dat" T1 T2 T3 T4 T5 T6 T7 T8
before=$(sha256sum < "$LW_FOLDER/trucknum.dat")

# --- a second copy, through a link from another folder ----------------------
lw_start || exit 1
lw_wait_for "MAIN MENU" || exit 1
other=$LW_ROOT/other
mkdir -p "$other"
ln -s "$LW_FOLDER/trucknum.dat" "$other/trucknum.dat"
script -qec "cd '$other' && '$binary'" "$LW_ROOT/second.typescript" < /dev/null > /dev/null
status=$?
[[ $status -eq 3 ]] || { lw_fail "the second copy ended with status $status"; exit 1; }
# What the terminal of the second copy got, without script's own header and footer lines.
written=$(python3 - "$LW_ROOT/second.typescript" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\n")
body = b"\n".join(l for l in lines if not l.startswith(b"Script ")).strip(b"\r\n")
sys.stdout.write(repr(body))
PY
)
expected="b'lodewise: already running in this folder or on its data files; only one copy can use its files at a time'"
[[ $written == "$expected" ]] || { lw_fail "the refused copy wrote to its terminal: $written"; exit 1; }
[[ ! -e $other/config.dat ]] || { lw_fail "the refused copy made config.dat"; exit 1; }
lw_keys 5 Enter
lw_wait_exit || exit 1
lw_kill

# --- a save past a file-size limit ---------------------------------------
limited=$LW_ROOT/limited.sh
printf '#!/usr/bin/env bash\nulimit -f 1\nexec %q "$@"\n' "$binary" > "$limited"
chmod +x "$limited"
LW_BINARY=$limited
lw_start || exit 1
lw_wait_for "MAIN MENU" || exit 1
lw_keys 1 Enter
lw_wait_for "Enter a truck number or F10 to quit:" || exit 1
lw_keys NEW1 Enter 2000 Enter 1.25 Enter 5 Enter 0 Enter .1 Enter .05 Enter 0 Enter 100 Enter 0 Enter \
  0 Enter 50 Enter 10 Enter 1000 Enter 500 Enter 1200 Enter 550 Enter 100 Enter 20 Enter \
  1600 Enter 400 Enter 3000 Enter .1 Enter 0 Enter 1.1 Enter .5 Enter 40000 Enter
lw_wait_for "Select a choice from below" || exit 1
lw_keys F10
lw_wait_for "Save failed: trucknum.dat: Disk full (press any key)" || exit 1
[[ $(sha256sum < "$LW_FOLDER/trucknum.dat") == "$before" ]] || { lw_fail "the limited save changed trucknum.dat"; exit 1; }
lw_keys Space
lw_wait_for "Select a choice from below" || exit 1
lw_keys F9
lw_wait_for "MAIN MENU" || exit 1
lw_keys 5 Enter
lw_wait_exit || exit 1
[[ $(lw_status) == 0 ]] || { lw_fail "exit status $(lw_status) after a save past the limit"; exit 1; }
lw_terminal_restored || exit 1
[[ $(sha256sum < "$LW_FOLDER/trucknum.dat") == "$before" ]] || { lw_fail "trucknum.dat changed"; exit 1; }
for f in "$LW_FOLDER"/trucknum.dat-journal "$LW_FOLDER"/.*.new; do
  [[ -e $f ]] && { lw_fail "$(basename "$f") left behind"; exit 1; }
done
echo "user_files: passed"
