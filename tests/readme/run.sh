#!/usr/bin/env bash
# The README's examples run as it shows them, each in a fresh copy of examples/: the sample
# protocol, then the program text prepared (-+), a prepared step run by the monitor,
# prepared and run (-++), and run without the statistics system (-++ -9 -A). Standard input
# is left open, as a terminal leaves it: a run that waits for a key fails on its time limit.
set -u
zevan=$(realpath "$1"); examples=$(cd "$(dirname "$0")/../../examples" && pwd)
fail=0
# A pipe that never ends: a fifo held open for writing by this script.
fifo=$(mktemp -u); mkfifo "$fifo"; exec 3<>"$fifo"; rm -f "$fifo"
fresh() { work=$(mktemp -d); cp -r "$examples"/. "$work"/; }
run() {  # run NAME ARGS...: in the current copy of examples/, exit 0 expected
  local name=$1; shift
  (cd "$work" && timeout 30 "$zevan" "$@" <&3 >stdout 2>stderr)
  local rc=$?
  if [ "$rc" != 0 ]; then echo "$name: exit status $rc"; fail=1; fi
}
check() {  # check NAME FILE TEXT: the file of the last run holds the text
  grep -qF -- "$3" "$work/$2" || { echo "$1: $2 lacks: $3"; fail=1; }
}

fresh
run demo -R demo.par
check demo stdout " FIN NORMALE DU PROGRAMME ANCORR"
for f in haireye_rows.fac haireye_cols.fac; do [ -s "$work/$f" ] || { echo "demo: no $f"; fail=1; }; done
rm -rf "$work"

fresh
run prepare -R -+ haireye.sas
for f in '$$$$$001.zvn' '$$$$$001.5' '$$$$$001.L1' '$$$$$001.SAS' '$$$$$$.BAT'; do
  [ -s "$work/$f" ] || { echo "prepare: no $f"; fail=1; }
done
check prepare '$$$$$001.zvn' '$run ANCORR'
run prepared_step -R '$$$$$001.zvn'
check prepared_step stdout " FIN NORMALE DU PROGRAMME ANCORR"
[ -s "$work/\$\$\$\$\$001.E1" ] || { echo "prepared_step: no \$\$\$\$\$001.E1"; fail=1; }
rm -rf "$work"

fresh
run prepare_and_run -R -++ haireye.sas
check prepare_and_run stdout " FIN NORMALE DU PROGRAMME ANCORR"
rm -rf "$work"

fresh
run integrated -R -++ -9 -A haireye.sas
check integrated stdout " FIN NORMALE DU PROGRAMME ZVSXPT"
rm -rf "$work"

exec 3>&-
[ $fail = 0 ] && echo "README examples: all passed"
exit $fail
