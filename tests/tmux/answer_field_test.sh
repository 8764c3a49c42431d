#!/usr/bin/env bash
# Typing into the answer field at a figure prompt in a real terminal (tmux),
# for several terminal types: overtyping after Left and Backspace, Home and
# End (ignored), Delete, an answer longer than the field, Escape, F9 and back
# to the prompt, and a resize half-way through an answer. After each step the
# field holds the text the editor keeps and the cursor stands after it, and
# the screen as drawn key by key is the same, cell for cell and colour for
# colour, as the whole screen drawn again after a resize: what the terminal
# shows never drifts from the program's picture of it.
#
# Usage: answer_field_test.sh [path/to/lodewise]   (default: $LODEWISE_BINARY)
# Exits 77 (skipped) when tmux or python3 is not installed.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
lw_setup "${1:-}" || exit 1

PROMPT="Enter miles per week:"

# The cells of the screen, one line per row, each cell its character with the
# colours and attributes it shows, and the cursor, once two looks 0.2 s apart
# agree (the program has finished drawing). A blank's foreground is left out:
# it cannot be seen, and a terminal that erases a stretch gives it its own.
settled_screen() {
  local last="" now deadline=$((SECONDS + 10))
  while ((SECONDS <= deadline)); do
    now="$(lw_screen -e | python3 -c "$CELLS")
cursor $(lw_cursor)"
    [[ -n "$last" && "$now" == "$last" ]] && { printf '%s\n' "$now"; return 0; }
    last=$now
    sleep 0.2
  done
  lw_fail "the screen does not settle"
  return 1
}

readonly CELLS='
import re, sys
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
def cells(line, state):
    out, at = [], 0
    for m in SGR.finditer(line + "\x1b[m"):
        for ch in line[at:m.start()]:
            fg, bg, attrs = state["fg"], state["bg"], frozenset(state["attrs"])
            if ch == " " and "reverse" not in attrs:
                fg = "-"
            out.append("%s/%s/%s/%s" % (ch, fg, bg, ",".join(sorted(attrs))))
        at = m.end()
        if m.end() > len(line):
            break
        params = [int(p) if p else 0 for p in m.group(1).replace(":", ";").split(";")]
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                state.update(fg="d", bg="d", attrs=set())
            elif p in (38, 48) and i + 1 < len(params):
                n = 3 if params[i + 1] == 5 else 5
                state["fg" if p == 38 else "bg"] = ":".join(map(str, params[i + 1:i + n]))
                i += n - 1
            elif 30 <= p <= 37 or 90 <= p <= 97:
                state["fg"] = str(p)
            elif 40 <= p <= 47 or 100 <= p <= 107:
                state["bg"] = str(p)
            elif p == 39:
                state["fg"] = "d"
            elif p == 49:
                state["bg"] = "d"
            elif p in (1, 5, 7):
                state["attrs"].add({1: "bold", 5: "blink", 7: "reverse"}[p])
            elif p in (22, 25, 27):
                state["attrs"].discard({22: "bold", 25: "blink", 27: "reverse"}[p])
            i += 1
    blank = " /-/d/"
    return out + [blank] * (80 - len(out))
state = dict(fg="d", bg="d", attrs=set())
for line in sys.stdin.read().split("\n")[:25]:
    print(" ".join(cells(line, state)))
'

# field_is TEXT COLUMN: the ten cells of the answer field (row 2, columns
# 69-78) hold TEXT padded with blanks, and the cursor is on row 2, COLUMN.
field_is() {
  local want=$1 column=$2 deadline=$((SECONDS + 10)) field cursor
  while ((SECONDS <= deadline)); do
    field=$(lw_screen | python3 -c 'import sys; print("[%s]" % sys.stdin.read().split("\n")[1][68:78])')
    cursor=$(lw_cursor)
    [[ "$field" == "[$(printf '%-10s' "$want")]" && "$cursor" == "$((column - 1)),1,1" ]] && return 0
    sleep 0.05
  done
  lw_fail "the field shows $field with the cursor at $cursor; wanted [$want] and column $column"
  lw_screen >&2
  return 1
}

# The screen drawn key by key against the same screen drawn whole: the
# terminal made too small (the program shows its notice) and large again.
same_as_redrawn() {
  local label=$1 typed redrawn
  typed=$(settled_screen) || return 1
  lw_resize 79x25 || return 1
  lw_wait_for "needs a terminal of at least 80 x 25" || return 1
  lw_resize 80x25 || return 1
  lw_wait_for "$PROMPT" || return 1
  redrawn=$(settled_screen) || return 1
  if [[ "$typed" != "$redrawn" ]]; then
    lw_fail "$label: the screen drawn key by key differs from the screen drawn again:"
    diff <(printf '%s\n' "$typed" | cat -v) <(printf '%s\n' "$redrawn" | cat -v) >&2
    return 1
  fi
}

type_into_a_figure_prompt() {
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 1 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T1 Enter
  lw_wait_for "$PROMPT" || return 1
  field_is "" 69 || return 1

  # Overtyping after Left and Backspace (which only moves the cursor); Home
  # and End change nothing; Delete takes out the 3.
  lw_keys 1 2 3 Left BSpace 9
  field_is "193" 71 || return 1
  lw_keys Home End DC
  field_is "19" 71 || return 1
  same_as_redrawn "overtype after Left and Backspace, Delete" || return 1

  # Escape is ignored; F9 asks, and n comes back to the answer as it was.
  lw_keys Escape
  lw_keys F9
  lw_wait_for "Leave without saving this truck (y/n)" || return 1
  lw_keys n
  lw_wait_for "$PROMPT" || return 1
  field_is "19" 71 || return 1

  # A resize half-way through the answer, then the rest of it.
  lw_keys 0
  field_is "190" 72 || return 1
  lw_resize 60x20 || return 1
  lw_wait_for "needs a terminal of at least 80 x 25" || return 1
  lw_resize 80x25 || return 1
  lw_wait_for "$PROMPT" || return 1
  lw_keys 0
  field_is "1900" 73 || return 1
  same_as_redrawn "typing after a resize" || return 1
  lw_keys Enter
  lw_wait_for "Enter average fuel price per gallon i.e. 1.07:" || return 1
  lw_wait_for "Miles per week: 1900" || return 1

  # More than the field holds: each character past the tenth replaces the
  # tenth; then overtyping back in the field.
  lw_keys 4 5 6 7 8 9 0 1 2 3 4
  field_is "4567890124" 79 || return 1
  lw_keys Left Left X
  field_is "4567890X24" 77 || return 1
  PROMPT="Enter average fuel price per gallon i.e. 1.07:" same_as_redrawn "a too-long answer" || return 1

  lw_keys F9
  lw_wait_for "Leave without saving this truck (y/n)" || return 1
  lw_keys y
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
  lw_terminal_restored || return 1
}

failures=0
# tmux's own type (no erase in the background colour), an xterm (which has
# it), and an eight-colour type.
for term in tmux-256color xterm-256color screen; do
  if LW_TERM=$term type_into_a_figure_prompt; then
    echo "PASS TERM=$term: the answer field as typed"
  else
    echo "FAIL TERM=$term: the answer field as typed"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
