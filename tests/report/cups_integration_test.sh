#!/usr/bin/env bash
# Prints the known truck's report through a private CUPS server and checks
# what reached the printer, and how the printer's conditions come back.
#
#   cups_integration_test.sh PATH/TO/cups_report_check
#
# The server runs from a temporary folder on a port of its own, with queues
# whose backend (private_cupsd.sh) keeps every job's data and
# options in files: a raw queue, which shows the bytes of the job, and a
# queue with cups-filters' Generic PDF driver, which turns the text into
# pages as an office printer's driver does (texttopdf), so the pages can be
# counted (pdfinfo) and their text rebuilt (pdf_page_text.py). Needs root
# (cupsd drops to user lp for backends) and the Debian packages cups-daemon
# and cups-client, exits 77 (skipped) without them; the page checks need
# cups-filters, poppler-utils, fonts-dejavu-core and python3-fonttools.
set -euo pipefail

check="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/private_cupsd.sh"
pc_require

dir="$(mktemp -d /tmp/lodewise-cups.XXXXXX)"
cleanup() {
  pc_stop
  rm -rf "$dir"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP
# A command that ends the script says so (set -e alone ends it silently).
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" failed" >&2' ERR

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Waits up to 10 s for a command to succeed.
wait_for() {
  local deadline=$((SECONDS + 10))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then return 1; fi
    sleep 0.1
  done
}

# The client side sees only this server, and no lpoptions of the caller.
pc_start "$dir" || { echo "FAIL: the private cupsd did not start" >&2; exit 1; }

expect() {  # expect WHAT MODE EXPECTED-LINE [DESTINATION]
  local what="$1" mode="$2" want="$3" got
  got="$("$check" "$mode" ${4:+"$4"} 2>"$dir/check.err" | tail -n 1)" || true
  if [ "$got" = "$want" ]; then pass "$what: $got"; else fail "$what: got '$got', want '$want' ($(cat "$dir/check.err"))"; fi
}

# Makes a queue; lpadmin's warning that drivers are deprecated is kept quiet.
add_queue() {
  if ! lpadmin "$@" 2>"$dir/lpadmin.err"; then
    echo "FAIL: lpadmin $*: $(cat "$dir/lpadmin.err")" >&2
    exit 1
  fi
}

# --- no default destination ------------------------------------------------
add_queue -p lwtest -E -v "lodewisecapture:$dir/out" -m raw
expect "a queue but no default destination" begin "error 68"
mkdir -p "$HOME/.cups"
echo "Default lwtest" >"$HOME/.cups/lpoptions"
expect "the caller's lpoptions name the default" begin "ready"
rm "$HOME/.cups/lpoptions"

# --- a report through a raw queue ------------------------------------------
lpadmin -d lwtest
expect "the default destination is ready" begin "ready"
expect "the report is printed" print "printed"
if wait_for sh -c "ls '$dir'/out | grep -q '^job-[0-9]*\$'"; then
  job="$(ls "$dir"/out/job-* | grep -E '/job-[0-9]+$' | head -n 1)"
  "$check" expected >"$dir/expected.txt"
  if cmp -s "$job" "$dir/expected.txt"; then
    pass "the queue received the report as UTF-8 text, line for line"
  else
    fail "the queue received other text:"; diff "$dir/expected.txt" "$job" >&2 || true
  fi
else
  fail "no job reached the backend"; cat "$dir/log/error_log" >&2 || true
fi

# --- the printer's conditions ------------------------------------------------
cupsdisable lwtest
expect "a stopped queue is off line" begin "error 25"
cupsenable lwtest
expect "enabled again" begin "ready"

cupsreject lwtest
expect "a queue that rejects jobs is off line" begin "error 25"
cupsaccept lwtest

# A queue that stops taking jobs between the beginning and the hand-over.
coproc paused { "$check" print-paused 2>"$dir/paused.err"; }
paused_pid=$paused_PID
read -r -t 10 first <&"${paused[0]}" || first=""
if [ "$first" = "begun" ]; then
  cupsreject lwtest
  echo go >&"${paused[1]}"
  read -r -t 10 result <&"${paused[0]}" || result=""
  if [ "$result" = "error 57" ]; then pass "a job the spooler refuses: $result"
  else fail "a job the spooler refuses: got '$result', want 'error 57' ($(cat "$dir/paused.err"))"; fi
  cupsaccept lwtest
else
  fail "print-paused did not begin: '$first' ($(cat "$dir/paused.err"))"
fi
wait "$paused_pid" 2>/dev/null || true

# A printer that runs out of paper: its backend says so and stops the queue.
add_queue -p lwpaper -E -v "lodewisecapture:$dir/out?nopaper" -m raw
lpadmin -d lwpaper
expect "a report to the printer that will run out of paper" print "printed"
if wait_for sh -c "lpstat -p lwpaper | grep -q disabled"; then
  expect "a printer out of paper" begin "error 27"
else
  fail "the queue out of paper did not stop: $(lpstat -l -p lwpaper)"
fi
lpadmin -d lwtest

# --- the report on pages -----------------------------------------------------
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
pages_ready=yes
for need in "$ppd" /usr/lib/cups/filter/texttopdf /usr/bin/pdfinfo; do
  if [ ! -e "$need" ]; then fail "$need is missing (scripts/install-deps.sh installs it)"; pages_ready=no; fi
done
if ! /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
  fail "python3-fonttools is missing (scripts/install-deps.sh installs it)"; pages_ready=no
fi

"$check" expected | sed 's/ *$//' | awk 'NF { for (; blank > 0; blank--) print ""; print; seen = 1; next }
                                         seen { blank++ }' >"$dir/paper.txt"

# Prints the report to the PDF queue and leaves the job's PDF in
# $dir/job.pdf and its options in $dir/job.options.
pdf_jobs=0
print_to_pdf_queue() {  # print_to_pdf_queue WHAT
  expect "$1: the report is printed" print "printed" lwpdf
  pdf_jobs=$((pdf_jobs + 1))
  if ! wait_for sh -c "[ \$(ls '$dir'/pdf | grep -c '^job-[0-9]*\$') -ge $pdf_jobs ]"; then
    fail "$1: no PDF reached the backend"; cat "$dir/log/error_log" >&2 || true; return 1
  fi
  local job
  job="$dir/pdf/$(ls "$dir"/pdf | grep -E '^job-[0-9]+$' | sort -t- -k2 -n | tail -n 1)"
  cp "$job.options" "$dir/job.options"
  local start
  start="$(grep -abo '%PDF' "$job" | head -n 1 | cut -d: -f1)"
  tail -c +"$((start + 1))" "$job" >"$dir/job.pdf"
  cp "$job" "$dir/job.raw"
}

has_option() { tr ' ' '\n' <"$dir/job.options" | grep -qx "$1"; }

if [ "$pages_ready" = yes ]; then
  add_queue -p lwpdf -E -v "lodewisecapture:$dir/pdf" -P "$ppd"
  for paper in Letter A4; do
    lpadmin -p lwpdf -o PageSize="$paper"
    print_to_pdf_queue "$paper" || continue
    info="$(pdfinfo "$dir/job.pdf")"
    pages="$(echo "$info" | awk '/^Pages:/ { print $2 }')"
    if [ "$pages" = 1 ]; then pass "$paper: one page"; else fail "$paper: $pages pages"; fi
    if echo "$info" | grep -qi "^Page size:.*($paper)"; then pass "$paper: on $paper paper"
    else fail "$paper: $(echo "$info" | grep '^Page size')"; fi
    if has_option cpi=11 && has_option lpi=7; then pass "$paper: the job asks for 11 cpi and 7 lpi"
    else fail "$paper: the job's options: $(cat "$dir/job.options")"; fi
    # Character for character, row for row: a line too long for the page
    # would show as a piece on a row of its own.
    /usr/bin/python3 "$here/pdf_page_text.py" "$dir/job.raw" >"$dir/page.txt" 2>"$dir/page.err" || true
    if cmp -s "$dir/paper.txt" "$dir/page.txt"; then pass "$paper: the page holds the report, no line wrapped"
    else fail "$paper: the page holds other text: $(cat "$dir/page.err")"; diff "$dir/paper.txt" "$dir/page.txt" >&2 || true; fi
  done

  # The user's own setting reaches the job, as with lp, and wins over the
  # program's: at 6 lines per inch the report takes two pages. (lpoptions
  # writes the caller's ~/.cups/lpoptions; the server root named keeps it
  # away from the machine's own, whoever runs it.)
  CUPS_SERVERROOT="$dir/conf" lpoptions -p lwpdf -o lpi=6
  grep -q "lpi=6" "$HOME/.cups/lpoptions" || fail "lpoptions wrote no ~/.cups/lpoptions"
  lpadmin -p lwpdf -o PageSize=Letter
  if print_to_pdf_queue "the user's lpoptions lpi=6"; then
    if has_option lpi=6 && ! has_option lpi=7 && has_option cpi=11; then
      pass "the user's lpi=6 reached the job, with the program's cpi=11"
    else
      fail "the user's lpoptions: the job's options: $(cat "$dir/job.options")"
    fi
    pages="$(pdfinfo "$dir/job.pdf" | awk '/^Pages:/ { print $2 }')"
    if [ "$pages" = 2 ]; then pass "at the user's 6 lines per inch: two pages"; else fail "at 6 lpi: $pages pages"; fi
  fi
  rm "$HOME/.cups/lpoptions"

  # So does a default the administrator set for the queue.
  lpadmin -p lwpdf -o cpi-default=12
  if print_to_pdf_queue "the queue's cpi-default=12"; then
    if has_option cpi=12 && ! has_option cpi=11 && has_option lpi=7; then pass "the queue's cpi=12 reached the job"
    else fail "the queue's default: the job's options: $(cat "$dir/job.options")"; fi
  fi
  lpadmin -p lwpdf -R cpi-default
fi

# --- servers that are not there ----------------------------------------------
closed="$("$check" free-port)"
CUPS_SERVER="127.0.0.1:$closed" expect "nothing listens on the port" begin "error 68"
expect "a server that never answers" silent-server "error 24"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
echo "all spooler checks passed"
