#!/usr/bin/env bash
# The README's examples run as it shows them: the sample protocol, then the program text
# prepared (-+) and prepared and run (-++) through the front end, each in a fresh copy of
# examples/.
set -u
zevan=$(realpath "$1"); examples=$(cd "$(dirname "$0")/../../examples" && pwd)
fail=0
run() {  # run NAME ARGS...: in a fresh copy of examples/, exit 0 expected
  local name=$1; shift
  work=$(mktemp -d)
  cp -r "$examples"/. "$work"/
  (cd "$work" && timeout 60 "$zevan" "$@" </dev/null >stdout 2>stderr)
  local rc=$?
  if [ "$rc" != 0 ]; then echo "$name: exit status $rc"; fail=1; fi
}
check() {  # check NAME FILE TEXT: the file of the last run holds the text
  grep -qF -- "$3" "$work/$2" || { echo "$1: $2 lacks: $3"; fail=1; }
}

run demo -R demo.par
check demo stdout " FIN NORMALE DU PROGRAMME ANCORR"
for f in haireye_rows.fac haireye_cols.fac; do [ -s "$work/$f" ] || { echo "demo: no $f"; fail=1; }; done
rm -rf "$work"

run prepare -+ -R haireye.sas
for f in '$$$$$001.zvn' '$$$$$001.5' '$$$$$001.L1' '$$$$$$.BAT'; do
  [ -s "$work/$f" ] || { echo "prepare: no $f"; fail=1; }
done
check prepare '$$$$$001.zvn' '$run ANCORR'
rm -rf "$work"

run prepare_and_run -++ -R haireye.sas
check prepare_and_run stdout " FIN NORMALE DU PROGRAMME ANCORR"
rm -rf "$work"

run integrated -++ -R -9 -A haireye.sas
check integrated stdout " FIN NORMALE DU PROGRAMME ZVSXPT"
rm -rf "$work"

[ $fail = 0 ] && echo "README examples: 4 passed, 0 failed"
exit $fail
