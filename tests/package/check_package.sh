#!/usr/bin/env bash
# Checks a built lodewise package as the person who installs it meets it:
# lintian finds no error or warning; the control data names the version of
# the project, the architecture of this machine, the libraries the binary
# links (libcups only recommended: it is opened at the first report); the
# package holds exactly the program's files; and, unpacked into a throwaway
# root (dpkg -x), the installed binary prints its version, runs a session
# in tmux against a temporary folder and its commands against another, its manual page formats without a
# warning and, with the README, says what the binary does, and its
# completion registers with bash and completes what it should.
#
# Usage: check_package.sh path/to/lodewise_<version>_<arch>.deb
# Exits 77 (skipped) when a tool it needs is missing.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../tmux/tmux_lib.sh"

deb=${1:-}
[[ -f "$deb" ]] || { echo "usage: check_package.sh path/to/lodewise_<version>_<arch>.deb" >&2; exit 2; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
for tool in apt-get dpkg-deb lintian man tmux python3 readelf; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

# The version lives in the project() call of the top CMakeLists.txt.
version=$(sed -n 's/^project(lodewise VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
[[ -n "$version" ]] || { echo "no version in the top CMakeLists.txt" >&2; exit 1; }
architecture=$(dpkg --print-architecture)

# Every file of the package, as dpkg-deb -c names it; the directories are
# only those that lead to them.
expected_files=(
  ./usr/bin/lodewise
  ./usr/share/bash-completion/completions/lodewise
  ./usr/share/doc/lodewise/README.md
  ./usr/share/doc/lodewise/changelog.gz
  ./usr/share/doc/lodewise/copyright
  ./usr/share/man/man1/lodewise.1.gz
)

work=$(mktemp -d "${TMPDIR:-/tmp}/lodewise-package.XXXXXX")
root=$work/root
trap 'rm -rf "$work"' EXIT

field() { dpkg-deb -f "$deb" "$1"; }

file_name_and_control() {
  [[ "$(basename "$deb")" == "lodewise_${version}_${architecture}.deb" ]] ||
    { lw_fail "file name $(basename "$deb"), wanted lodewise_${version}_${architecture}.deb"; return 1; }
  local name want
  while IFS='=' read -r name want; do
    [[ "$(field "$name")" == "$want" ]] || { lw_fail "$name: '$(field "$name")', wanted '$want'"; return 1; }
  done <<EOT
Package=lodewise
Version=$version
Architecture=$architecture
Section=utils
Priority=optional
Recommends=libcups2
EOT
  field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+\.[^>]+>$' ||
    { lw_fail "Maintainer '$(field Maintainer)' is not a name and an address"; return 1; }
  field Description | sed -n 1p | grep -q . || { lw_fail "no Description"; return 1; }
}

# Depends is what dpkg-shlibdeps found in the binary: a package for every
# library the binary needs, and none for libcups, which it does not link.
dependencies_from_the_binary() {
  local depends needed
  depends=$(field Depends)
  needed=$(readelf -d "$root/usr/bin/lodewise" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [[ -n "$needed" ]] || { lw_fail "readelf found no needed library"; return 1; }
  grep -q libcups <<<"$needed" && { lw_fail "the binary links libcups: $needed"; return 1; }
  grep -q libcups <<<"$depends" && { lw_fail "Depends names libcups: $depends"; return 1; }
  local names resolved library path package
  names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
  resolved=$(ldd "$root/usr/bin/lodewise")
  for library in $needed; do
    # A library found through the search path prints as "name => path"; the
    # dynamic loader, which a binary with the C++ runtime linked in names
    # itself, as its own path.
    path=$(awk -v lib="$library" '$1 == lib && $2 == "=>" { print $3 }
                                  $1 ~ "/" lib "$" { print $1 }' <<<"$resolved")
    [[ -n "$path" ]] || { lw_fail "ldd does not find $library"; return 1; }
    # With /usr merged, dpkg may know the library under /lib or /usr/lib.
    package=$(dpkg -S "$path" "/usr${path#/usr}" "${path#/usr}" 2>/dev/null | sed -n '1s/:.*//p')
    [[ -n "$package" ]] || { lw_fail "no package holds $library"; return 1; }
    grep -qxF "$package" <<<"$names" ||
      { lw_fail "Depends '$depends' lacks $package, which holds $library"; return 1; }
  done
}

lintian_clean() {
  local report status
  report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'running with root privileges')
  status=${PIPESTATUS[0]}
  [[ -n "$report" ]] && echo "$report"
  grep -qE '^[EW]: ' <<<"$report" && { lw_fail "lintian reports errors or warnings"; return 1; }
  ((status == 0)) || { lw_fail "lintian ended with status $status"; return 1; }
}

exactly_the_program_files() {
  local listing
  listing=$(dpkg-deb -c "$deb") || { lw_fail "dpkg-deb -c"; return 1; }
  local files wanted
  files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
  wanted=$(printf '%s\n' "${expected_files[@]}" | sort)
  [[ "$files" == "$wanted" ]] ||
    { lw_fail "the package holds other files:"; diff <(echo "$wanted") <(echo "$files") >&2; return 1; }
  local directories parents
  directories=$(awk '$1 ~ /^d/ { sub("/$", "", $6); print $6 }' <<<"$listing" | sort)
  parents=$(for f in "${expected_files[@]}"; do
              d=$(dirname "$f"); while [[ "$d" != . ]]; do echo "$d"; d=$(dirname "$d"); done
            done | sort -u)
  [[ "$directories" == "$parents" ]] ||
    { lw_fail "the package has other directories:"; diff <(echo "$parents") <(echo "$directories") >&2; return 1; }
  # root owns everything; the program is executable, the rest only readable.
  awk '$2 != "root/root" { bad = 1; print "owner of " $6 ": " $2 > "/dev/stderr" }
       $6 == "./usr/bin/lodewise" && $1 != "-rwxr-xr-x" { bad = 1; print "mode of " $6 ": " $1 > "/dev/stderr" }
       $1 !~ /^d/ && $6 != "./usr/bin/lodewise" && $1 != "-rw-r--r--" { bad = 1; print "mode of " $6 ": " $1 > "/dev/stderr" }
       END { exit bad }' <<<"$listing" || { lw_fail "owners or modes"; return 1; }
}

# apt would install it: its dependencies are there or to be had.
apt_would_install() {
  local plan
  plan=$(apt-get install --simulate "$deb" 2>&1) || { lw_fail "apt-get install --simulate:"; echo "$plan" >&2; return 1; }
  grep -q "^Inst lodewise ($version " <<<"$plan" || { lw_fail "apt would not install it:"; echo "$plan" >&2; return 1; }
}

unpack() {
  mkdir -p "$root" && dpkg -x "$deb" "$root" || { lw_fail "dpkg -x"; return 1; }
}

prints_its_version() {
  local out status
  out=$("$root/usr/bin/lodewise" --version 2>&1)
  status=$?
  ((status == 0)) || { lw_fail "--version ended with status $status: $out"; return 1; }
  grep -qE "^lodewise $version\$" <<<"$(sed -n 1p <<<"$out")" ||
    { lw_fail "--version printed '$out', wanted 'lodewise $version' first"; return 1; }
}

# The installed binary's commands, from another folder with -C: the worked
# example's net and break-even pay, and its export read back by import into
# an empty folder as the same bytes.
command_line() {
  local folder=$work/fleet copy=$work/copy out
  mkdir -p "$folder" "$copy" && lw_write_worked_example "$folder" || return 1
  out=$(cd / && "$root/usr/bin/lodewise" -C "$folder" show T100) || { lw_fail "show T100: $out"; return 1; }
  grep -qE "^ *Net pre-tax earnings +37170$" <<<"$out" || { lw_fail "show T100 printed:"; echo "$out" >&2; return 1; }
  grep -qE "^ *Break-even pay per loaded mile +\.6532452$" <<<"$out" ||
    { lw_fail "show T100 printed:"; echo "$out" >&2; return 1; }
  (cd / && "$root/usr/bin/lodewise" --dir="$folder" export -o "$work/fleet.csv" &&
           "$root/usr/bin/lodewise" -C "$copy" import "$work/fleet.csv" >/dev/null) ||
    { lw_fail "export, then import"; return 1; }
  cmp -s "$folder/trucknum.dat" "$copy/trucknum.dat" || { lw_fail "import did not give the exported trucks back"; return 1; }
}

# A truck file with the worked example as T100, looked up through menu
# choice 2 in the installed binary, left with F9 and the program ended by
# choice 5: status 0, the terminal given back, the truck file unchanged.
session_in_tmux() {
  lw_setup "$root/usr/bin/lodewise" || return 1
  trap 'lw_kill; rm -rf "$LW_ROOT" "$work"' EXIT
  lw_write_worked_example || return 1
  local before
  before=$(md5sum < "$LW_FOLDER/trucknum.dat")
  lw_start || return 1
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 2 Enter
  lw_wait_for "Enter a truck number or F10 to quit:" || return 1
  lw_keys T100 Enter
  lw_wait_for "Net Pre-Tax Earnings: 37170" || return 1
  lw_keys F9
  lw_wait_for "MAIN MENU" || return 1
  lw_keys 5 Enter
  lw_wait_exit || return 1
  [[ "$(lw_status)" == 0 ]] || { lw_fail "exit status $(lw_status)"; return 1; }
  lw_terminal_restored || return 1
  [[ "$(md5sum < "$LW_FOLDER/trucknum.dat")" == "$before" ]] || { lw_fail "trucknum.dat changed"; return 1; }
  [[ -f "$LW_FOLDER/config.dat" ]] || { lw_fail "config.dat was not created in the folder"; return 1; }
}

manual_page_formats_cleanly() {
  local page=$root/usr/share/man/man1/lodewise.1.gz warnings text
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || { lw_fail "man --warnings:"; echo "$warnings" >&2; return 1; }
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
  local section
  for section in NAME SYNOPSIS DESCRIPTION KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    grep -qx "$section" <<<"$text" || { lw_fail "the manual page has no section $section"; return 1; }
  done
  grep -q "lodewise $version" <<<"$text" || { lw_fail "the manual page does not name version $version"; return 1; }
}

# The installed completion registers itself with bash and completes the
# installed program's commands, options and values and the user's trucks.
installed_completion() {
  local script=$root/usr/share/bash-completion/completions/lodewise registered
  registered=$(bash -c 'source /usr/share/bash-completion/bash_completion 2>/dev/null
                        source "$1" && complete -p lodewise' _ "$script" 2>&1)
  grep -q -- "-F _lodewise lodewise\$" <<<"$registered" ||
    { lw_fail "the completion does not register for lodewise: $registered"; return 1; }
  python3 "$here/completion_test.py" "$root/usr/bin/lodewise" "$script"
}

# The installed manual page and README say what the installed program does.
installed_documents_agree() {
  zcat "$root/usr/share/man/man1/lodewise.1.gz" > "$work/lodewise.1" || return 1
  python3 "$here/agreement_test.py" "$root/usr/bin/lodewise" "$work/lodewise.1" \
    "$root/usr/share/doc/lodewise/README.md"
}

changelog_and_copyright() {
  local doc=$root/usr/share/doc/lodewise
  zcat "$doc/changelog.gz" | sed -n 1p | grep -q "^lodewise ($version) " ||
    { lw_fail "changelog.gz does not begin with version $version"; return 1; }
  grep -q "^Copyright: " "$doc/copyright" || { lw_fail "copyright has no Copyright line"; return 1; }
}

failed=0
check() {
  if "$@"; then echo "PASS $*"; else echo "FAIL $*"; failed=1; fi
}
check file_name_and_control
check lintian_clean
check exactly_the_program_files
check apt_would_install
if unpack; then
  check dependencies_from_the_binary
  check prints_its_version
  check session_in_tmux
  check command_line
  check manual_page_formats_cleanly
  check installed_completion
  check installed_documents_agree
  check changelog_and_copyright
else
  failed=1
fi
exit "$failed"
