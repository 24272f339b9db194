#!/usr/bin/env bash
# Runs one protocol case in a fresh temporary directory and compares what comes out.
#
# A case folder holds:
#   args            command-line arguments, one line (default: -R prot.par)
#   stdin           standard input (default: none)
#   status          expected exit status (default: 0)
#   clock           fixed clock for the run, "YYYY-MM-DD HH:MM:SS.cc" (default below)
#   test-programs   marker: run the executable that has the test-only programs
#   expected/NAME   each file NAME that the run must leave, byte for byte
#                   (expected/stdout is the console output)
#   expected/absent names of files that must not exist after the run, one a line
#   mask.sed        optional sed script applied to the outputs before comparing
#   same            pairs of outputs that must be byte for byte alike, "A B" a line (the
#                   same analysis of a table in other units)
#   limit           seconds the whole run may take (default: 120)
#   devices         devices the case writes to, one a line: the case is skipped (status 77)
#                   unless each is a character device, so that nothing is made in their place
#   anything else   copied into the run directory as input
#
# With ZEVAN_EXPECTED=write in the environment (make expected), the run writes each file named
# in expected/ (the console as expected/stdout, masked by mask.sed) from what it left, and the
# exit status into status when it is not 0; an output it did not leave is reported. Make a new
# case's expected/ as empty files of the names to keep, write them so, and review the result
# with `git diff` before committing it.
set -u
zevan=$1; zevan_test=$2; case_dir=$3
exe=$zevan
[ -e "$case_dir/test-programs" ] && exe=$zevan_test
if [ -f "$case_dir/devices" ]; then
  while IFS= read -r dev; do
    [ -z "$dev" ] || [ -c "$dev" ] || { echo "skipped: $dev is not a character device"; exit 77; }
  done <"$case_dir/devices"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/case_inputs.sh"
copy_case_inputs "$case_dir" "$work"

args="-R prot.par"
[ -f "$case_dir/args" ] && args=$(head -n 1 "$case_dir/args")
clock="2026-01-02 10:20:30.40"
[ -f "$case_dir/clock" ] && clock=$(head -n 1 "$case_dir/clock")
want_status=0
limit=120
[ -f "$case_dir/limit" ] && limit=$(head -n 1 "$case_dir/limit")
[ -f "$case_dir/status" ] && want_status=$(head -n 1 "$case_dir/status")

cd "$work"
if [ -f "$case_dir/stdin" ]; then
  ZEVAN_CLOCK="$clock" timeout "$limit" "$exe" $args <"$case_dir/stdin" >stdout 2>stderr
else
  ZEVAN_CLOCK="$clock" timeout "$limit" "$exe" $args </dev/null >stdout 2>stderr
fi
got_status=$?

if [ "${ZEVAN_EXPECTED:-}" = write ]; then
  fail=0
  if [ "$got_status" != "$want_status" ]; then
    if [ "$got_status" = 0 ]; then rm -f "$case_dir/status"; else echo "$got_status" >"$case_dir/status"; fi
  fi
  for e in "$case_dir"/expected/*; do
    [ -e "$e" ] || continue
    name=$(basename "$e")
    [ "$name" = absent ] && continue
    if [ ! -f "$work/$name" ]; then
      echo "missing output: $name"; fail=1; continue
    fi
    if [ -f "$case_dir/mask.sed" ]; then sed -f "$case_dir/mask.sed" "$work/$name" >"$e"; else cp "$work/$name" "$e"; fi
  done
  exit $fail
fi

fail=0
if [ "$got_status" != "$want_status" ]; then
  echo "exit status $got_status, expected $want_status"
  fail=1
fi
if [ -d "$case_dir/expected" ]; then
  for e in "$case_dir"/expected/*; do
    name=$(basename "$e")
    [ "$name" = absent ] && continue
    if [ ! -f "$work/$name" ]; then
      echo "missing output: $name"; fail=1; continue
    fi
    got="$work/$name"
    if [ -f "$case_dir/mask.sed" ]; then
      sed -f "$case_dir/mask.sed" "$got" >"$work/.masked"; got="$work/.masked"
    fi
    if ! cmp -s "$e" "$got"; then
      echo "differs: $name"; diff "$e" "$got" | head -n 40; fail=1
    fi
  done
  if [ -f "$case_dir/expected/absent" ]; then
    while IFS= read -r name; do
      [ -n "$name" ] && [ -e "$work/$name" ] && { echo "should not exist: $name"; fail=1; }
    done <"$case_dir/expected/absent"
  fi
fi
if [ -f "$case_dir/same" ]; then
  while read -r a b; do
    [ -n "$a" ] || continue
    if ! cmp -s "$work/$a" "$work/$b"; then
      echo "differs from $a: $b"; diff "$work/$a" "$work/$b" | head -n 40; fail=1
    fi
  done <"$case_dir/same"
fi
if [ $fail -ne 0 ]; then
  echo "--- stderr"; head -n 20 "$work/stderr"
fi
exit $fail
