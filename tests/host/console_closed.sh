#!/usr/bin/env bash
# The console into a reader that goes away (`| head -1`): the run is not ended by SIGPIPE
# between two steps without a word; the error output says the console is closed, every
# step still runs, and the run ends with status 1. A step whose listing is lost, on that
# console ($PRT=CON:) or on a named pipe whose reader went away, ends on an error as any
# step with a write lost: its outputs keep their old content and the run's last line names
# it; a step whose listing is a file writes it and its outputs. The run's end, which the
# console no longer takes, goes to the error output, and a run log says why the status is 1.
# A standard output closed from the start is such a console, and no file takes its place.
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
ancorr() {  # $1 listing (- for none: the console), $2 row factors
  printf '%s\n' '$RUN ANCORR' $([ "$1" = - ] || echo "\$PRT=$1") '$F11=wide.dat' "\$F21=$2" '$PAR=.' 'TITRE large;' \
    'PARAM NI=2000 NJ=4 NF=3 STFI=1;' 'OPTIONS IOUT=1 IMPVP=3 IMPFI=3 IMPFJ=3;' \
    'LISTE IDEN(1,4) A(5,8) B(13,8) C(21,8) D(29,8);'
}
{ ancorr CON: a.fac; ancorr CON: b.fac; ancorr c.lis c.fac; echo '$END'; } >three.par
# The same steps, the second without $PRT=: its listing goes to the console all the same.
{ ancorr CON: a.fac; ancorr - b.fac; ancorr c.lis c.fac; echo '$END'; } >nolog.par
# With a run log, which takes the console's lines, the listings are kept there: every step
# ends normally.
timeout 60 "$zevan" -R -L=run.log three.par 2>err | head -n 1 >/dev/null
st=${PIPESTATUS[0]}
[ "$st" = 1 ] || bad "status $st"
grep -q "la console (sortie standard) ne prend plus rien" err || bad "not said: $(cat err)"
[ "$(grep -c "la console" err)" = 1 ] || bad "said more than once: $(cat err)"
for f in a.fac b.fac c.fac c.lis; do [ -s $f ] || bad "$f not written: a step did not run"; done
[ "$(grep -c "FIN NORMALE DU PROGRAMME ANCORR" run.log)" = 2 ] || bad "the run log lost a listing"
[ "$(tail -n 2 run.log | head -n 1)" = "Execution terminee a \$END." ] &&
  grep -q "ne prenait plus rien" <(tail -n 1 run.log) || bad "the run log ends on: $(tail -n 2 run.log)"
# Without one, the listings on the console are lost with it.
for f in a b c; do echo old >$f.fac; done
rm c.lis
timeout 60 "$zevan" -R nolog.par 2>err | head -n 1 >/dev/null
st=${PIPESTATUS[0]}
[ "$st" = 1 ] || bad "no log: status $st"
for f in a.fac b.fac; do [ "$(cat $f)" = old ] || bad "no log: $f replaced: its listing was lost"; done
[ -s c.lis ] && [ "$(cat c.fac)" != old ] || bad "no log: c.fac or c.lis not written"
[ "$(tail -n 1 err)" = "Etapes terminees sur une erreur: ANCORR (etape 1), ANCORR (etape 2)." ] ||
  bad "no log: the error output ends on: $(tail -n 1 err)"

# A console that goes away once the step is over (a reader of one line, a listing that fits
# in the pipe): whatever the moment, the step's outputs and the run's last line agree. Named
# as failed, it kept its old outputs; not named, it wrote them.
printf '%s\n' '$RUN ANCORR' '$PRT=CON:' '$F11=haireye.dat' '$F21=r.fac' '$F23=c.fac' '$PAR=.' \
  'TITRE Court;' 'PARAM NI=4 NJ=4 NF=3 STFI=1 STFJ=1;' 'OPTIONS IOUT=1;' \
  'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);' '$END' >short.par
printf '%s\n' 'BLAC      68      20      15       5' 'BROW     119      84      54      29' \
  'RED       26      17      14      14' 'BLON       7      94      10      16' >haireye.dat
for try in 1 2 3 4 5 6; do
  echo old >r.fac; echo old >c.fac
  timeout 60 "$zevan" -R short.par 2>err | head -n 1 >/dev/null
  if grep -q "ANCORR (etape 1)" err; then
    [ "$(cat r.fac)" = old ] && [ "$(cat c.fac)" = old ] || bad "short, try $try: named failed, outputs replaced"
  else
    [ "$(cat r.fac)" != old ] && [ "$(cat c.fac)" != old ] || bad "short, try $try: not named, outputs kept"
  fi
done

# A standard output closed from the start is a console that is gone, as `| true` is: the
# run log keeps its own lines (no file takes descriptor 1), the step is judged as there, and
# the run ends with status 1. Closed standard input and error take no file either.
printf '%s\n' '$RUN ANCORR' '$F11=haireye.dat' '$F21=r.fac' '$PAR=.' 'TITRE Ferme;' \
  'PARAM NI=4 NJ=4 NF=3 STFI=1;' 'OPTIONS IOUT=1;' \
  'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);' '$END' >one.par
for how in closed true; do
  echo old >r.fac; rm -f run.log
  if [ $how = closed ]; then
    timeout 60 "$zevan" -R -L=run.log one.par 2>err >&-; st=$?
  else
    timeout 60 "$zevan" -R -L=run.log one.par 2>err | true; st=${PIPESTATUS[0]}
  fi
  [ "$st" = 1 ] || bad "$how: status $st"
  grep -q "la console (sortie standard) ne prend plus rien" err || bad "$how: not said: $(cat err)"
  grep -q "appel de ANCORR" run.log && grep -q "TITRE Ferme" run.log || bad "$how: the run log lost its own lines"
  [ "$(grep -c 'Execution terminee a \$END.' run.log)" = 1 ] || bad "$how: the run log's end: $(tail -n 3 run.log)"
  eval "fac_$how=\$(cat r.fac)"
  eval "end_$how=\$(tail -n 1 err)"
done
[ "$fac_closed" = "$fac_true" ] && [ "$end_closed" = "$end_true" ] ||
  bad "closed and | true differ: '$end_closed' / '$end_true'"
echo 'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);' >cards.txt
printf '%s\n' '$RUN ANCORR' '$PRT=in.lis' '$F11=haireye.dat' '$F21=in.fac' '$PAR=.' \
  'TITRE Sans entree;' 'PARAM NI=4 NJ=4 NF=3 STFI=1;' 'OPTIONS IOUT=1;' \
  'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);' '$END' >in.par
timeout 60 "$zevan" -R in.par <&- 2>&- >in.out
[ $? = 0 ] && grep -q "FIN NORMALE DU PROGRAMME ANCORR" in.lis && [ -s in.fac ] ||
  bad "closed input and error: $(tail -n 2 in.out)"

# The same rule for a listing on a named pipe whose reader goes away.
mkfifo l.fifo
{ ancorr l.fifo d.fac; ancorr e.lis e.fac; echo '$END'; } >fifo.par
echo old >d.fac
timeout 30 head -c 10 l.fifo >/dev/null &
timeout 60 "$zevan" -R -L=fifo.log fifo.par >fifo.out 2>&1
st=$?
[ "$st" = 1 ] || bad "pipe: status $st"
[ "$(cat d.fac)" = old ] || bad "pipe: d.fac replaced: its step's listing was lost"
[ -s e.lis ] && [ -s e.fac ] || bad "pipe: the next step did not run"
[ "$(tail -n 1 fifo.log)" = "Etape terminee sur une erreur: ANCORR (etape 1)." ] ||
  bad "pipe: the run log's last line: $(tail -n 1 fifo.log)"
exit $fail
