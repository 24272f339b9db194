#!/usr/bin/env bash
# The console into a reader that goes away (`| head -1`): the run is not ended by SIGPIPE
# between two steps without a word; the error output says the console is closed, every
# step still runs and writes its listing and outputs, and the run ends with status 1.
set -u
zevan=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export ZEVAN_CLOCK="2026-01-02 10:20:30.40"
fail=0
bad() { echo "$*"; fail=1; }
# 2000 rows whose factors fill more than a pipe holds: the run meets the closed console
# whatever the moment the reader goes.
awk 'BEGIN { srand(7); for (i = 1; i <= 2000; i++) printf "R%03d%8d%8d%8d%8d\n", i % 1000,
  1 + int(rand() * 50), 1 + int(rand() * 50), 1 + int(rand() * 50), 1 + int(rand() * 50) }' >wide.dat
ancorr() {  # $1 listing, $2 row factors
  printf '%s\n' '$RUN ANCORR' "\$PRT=$1" '$F11=wide.dat' "\$F21=$2" '$PAR=.' 'TITRE large;' \
    'PARAM NI=2000 NJ=4 NF=3 STFI=1;' 'OPTIONS IOUT=1 IMPVP=3 IMPFI=3 IMPFJ=3;' \
    'LISTE IDEN(1,4) A(5,8) B(13,8) C(21,8) D(29,8);'
}
{ ancorr CON: a.fac; ancorr CON: b.fac; ancorr c.lis c.fac; echo '$END'; } >three.par
timeout 60 "$zevan" -R -L=run.log three.par 2>err | head -n 1 >/dev/null
st=${PIPESTATUS[0]}
[ "$st" = 1 ] || bad "status $st"
grep -q "la console (sortie standard) ne prend plus rien" err || bad "not said: $(cat err)"
[ "$(grep -c "la console" err)" = 1 ] || bad "said more than once: $(cat err)"
for f in a.fac b.fac c.fac c.lis; do [ -s $f ] || bad "$f not written: a step did not run"; done
grep -q "Execution terminee a \$END" run.log || bad "the run log does not reach the end"
exit $fail
