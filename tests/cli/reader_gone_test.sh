#!/usr/bin/env bash
# A command whose reader goes away before the end of its output
# (lodewise fleet | head -1) ends as other Unix tools end: by SIGPIPE, status
# 141 to the shell, with nothing on standard error; and the lists of exit
# statuses that a user reads (--help, the manual page, the README) say so.
#
# Usage: reader_gone_test.sh path/to/lodewise path/to/lodewise.1 SOURCE_FOLDER

set -u
binary=$1 manual=$2 source_dir=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/lodewise-reader-gone.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# 1000 trucks, through import: their table is far more than a pipe holds.
{
  printf 'truck_number,miles_per_week,fuel_price,fuel_mileage,addl_fuel_tax_per_mile,maintenance_per_mile,'
  printf 'tire_per_mile,workers_comp_per_mile,meal_per_week,co_driver_pay_per_week,helper_per_week,'
  printf 'lodging_per_week,misc_per_week,tractor_payment_per_month,tractor_insurance_per_month,'
  printf 'base_plates_per_year,highway_tax_per_year,misc_other_per_month,stop_charges_per_week,'
  printf 'loaded_miles_per_week,empty_miles_per_week,fuel_surcharge_per_year,handling_per_100_lb,'
  printf 'accessorials_per_week,loaded_pay_per_mile,empty_pay_per_mile,pounds_per_week\n'
  for ((n = 1; n <= 1000; n++)); do
    printf 'T%d,2000,1.25,5,0,.1,.05,0,100,0,0,50,10,1000,500,1200,550,100,20,1600,400,3000,.1,0,1.1,.5,40000\n' "$n"
  done
} >"$work/fleet.csv"
mkdir "$work/data"
"$binary" -C "$work/data" import "$work/fleet.csv" >/dev/null || { echo "FAIL: the import of 1000 trucks" >&2; exit 1; }

# Whatever the caller left SIGPIPE at, the command starts with it as a
# shell leaves it for a pipeline.
for command in fleet export; do
  env --default-signal=PIPE "$binary" -C "$work/data" "$command" 2>"$work/err" | head -c 10 >/dev/null
  status=${PIPESTATUS[0]}
  [[ $status == 141 ]] || fail "$command | head: status $status, wanted 141 (128 + SIGPIPE)"
  [[ ! -s "$work/err" ]] || fail "$command | head wrote to standard error: $(cat "$work/err")"
done

# The exit statuses as the user reads them.
"$binary" --help | sed -n '/^Exit status/,$p' | grep -q "SIGPIPE, 141" || fail "--help's exit statuses do not name SIGPIPE"
grep -q "SIGPIPE (status 141)" "$manual" || fail "the manual page's EXIT STATUS does not name SIGPIPE"
grep -q "by SIGPIPE, with status 141" "$source_dir/README.md" || fail "the README's exit statuses do not name SIGPIPE"

((failures == 0)) && echo "PASS a reader that goes away ends the command by SIGPIPE, as its exit statuses say"
exit $((failures > 0))
