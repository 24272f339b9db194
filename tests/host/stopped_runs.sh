#!/usr/bin/env bash
# A run stopped from outside (a scheduler's SIGTERM, a Ctrl-C, a closed terminal, the
# out-of-memory killer's SIGKILL): what the user reads afterwards. The record of the run up
# to the stop is in its files, the message names the outputs replaced and those kept, and
# what a killed run left beside its outputs is cleared by the next run, never a live one's.
set -u
zevan=$1; zevan_test=$2
cases=$(cd "$(dirname "$0")/../protocols" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cd "$work"
export ZEVAN_CLOCK="2026-01-02 10:20:30.40"
fail=0
bad() { echo "$*"; fail=1; }
root=0; [ "$(id -u)" = 0 ] && root=1
leftovers() { ls -A "${1:-.}" | grep -E '\.zevan-[0-9]+-[A-Za-z0-9]{6}$|\.zevan-lock$|^zevan-' ; }
# Waits (up to 10 s) until the shell test $1 holds.
await() { for _ in $(seq 100); do eval "$1" && return 0; sleep 0.1; done; return 1; }

cp "$cases/ancorr_listing/haireye.dat" "$cases/exchange_export_library/haireye.xpt" .
# The lines of an ANCORR step on haireye.dat: listing $1, row factors $2.
ancorr() {
  printf '%s\n' '$RUN ANCORR' "\$PRT=$1" '$F11=haireye.dat' "\$F21=$2" '$PAR=.' \
    'TITRE Couleur des cheveux et des yeux;' 'PARAM NI=4 NJ=4 NF=3 STFI=1;' 'OPTIONS;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);'
}
# A step that writes its output $1 and its listing $2, then waits on a pipe never written.
waiting_step() {
  printf '%s\n' '$RUN TSTSTP' '$PAR=.' 'OUVRE ECRI 1' 'ECRIRE ECRI 1 nouveau' 'OUVRE LECT 1' \
    'LIRE LECT 1' 'FIN' "\$F21=$1" '$F11=never.fifo' "\$PRT=$2"
}
# A ZVSXPT step adding the row factors of ref.fac to library $1 as member $2.
export_step() {
  printf '%s\n' '$RUN ZVSXPT' '$PRT=xpt.lis' '$PAR=.' "'file' '$1'" "'engine' 'SASV5XPT'" \
    "'table' '$2'" "'infile' 'ref.fac'" "'nva' 1" "'nvf' 5" "'format' '(a4,255(5E15.0/))'" \
    "'noms'" "'_NOM    ' 1 8 0 '_INER   ' 0 8 2 '_POID   ' 0 8 2 '_F1     ' 0 8 2" \
    "'_F2     ' 0 8 2 '_F3     ' 0 8 2"
}
mkfifo never.fifo

# What a whole step 1 gives, to compare with.
{ ancorr ref.lis ref.fac; echo '$END'; } >ref.par
"$zevan" -R ref.par >/dev/null 2>&1 || bad "reference run failed"

# 1. The record of a run stopped in its second step: the console (sent to a file), the
# trace, the run log and step 1's listing hold all of step 1, whatever the signal; a stop
# signal also writes what step 2 had said so far, and names the output it keeps.
{ echo '$TRA=trace.txt'; ancorr step1.lis rows.fac; waiting_step kept.txt step2.lis; echo '$END'; } >two.par
for sig in TERM INT HUP KILL; do
  rm -f console.out trace.txt run.log step1.lis step2.lis
  echo old >kept.txt
  env --default-signal=INT "$zevan_test" -R -L=run.log two.par >console.out 2>err &
  pid=$!
  await 'ls -A | grep -q -E "^\.kept\.txt\.zevan-"' || bad "record, $sig: step 2 did not start"
  kill -$sig $pid; { wait $pid; } 2>/dev/null; st=$?
  [ $st -gt 128 ] || bad "record, $sig: status $st"
  sed 's/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/TIME/' step1.lis >got.lis
  sed 's/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/TIME/' ref.lis >want.lis
  cmp -s got.lis want.lis || bad "record, $sig: step 1's listing is not whole"
  grep -q "trace transferee a: run.log" console.out || bad "record, $sig: the console file lost its lines"
  grep -q "ANCORR termine" run.log || bad "record, $sig: the run log lost step 1's end"
  grep -q "21 > rows.fac" trace.txt || bad "record, $sig: the trace lost step 1"
  [ "$(cat kept.txt)" = old ] || bad "record, $sig: the output changed"
  if [ $sig != KILL ]; then
    grep -q "appel de TSTSTP" run.log || bad "record, $sig: the run log lost step 2's start"
    grep -q "11 < never.fifo" trace.txt || bad "record, $sig: the trace lost step 2's lines"
    grep -q "CARTE: OUVRE LECT 1" step2.lis || bad "record, $sig: step 2's listing lost its lines"
    grep -q "garde son contenu precedent: kept.txt" err || bad "record, $sig: the output kept is not named"
    [ -z "$(leftovers)" ] || bad "record, $sig: left behind: $(leftovers)"
  fi
done

# 3. What the killed run left (the output's new content, the run's folder) is there; a run
# started meanwhile and still going keeps its own, while a third run writing in the folder
# clears the dead one's.
dead=$(leftovers)
[ -n "$(echo "$dead" | grep '^\.kept\.txt\.zevan-')" ] && [ -n "$(echo "$dead" | grep '^zevan-')" ] ||
  bad "killed run: nothing left to clear ($dead)"
{ waiting_step live.txt live.lis; echo '$END'; } >live.par
"$zevan_test" -R live.par >/dev/null 2>&1 & live=$!
await 'ls -A | grep -q -E "^\.live\.txt\.zevan-"' || bad "live run: did not start"
mine=$(leftovers | grep -v -x -F "$dead")
"$zevan" -R ref.par >/dev/null 2>&1 || bad "clearing run: status $?"
now=$(leftovers)
for f in $dead; do echo "$now" | grep -q -x -F "$f" && bad "killed run: $f not cleared"; done
for f in $mine; do echo "$now" | grep -q -x -F "$f" || bad "live run: its $f was removed"; done
kill -TERM $live; wait $live
[ -z "$(leftovers)" ] || bad "live run, stopped: left behind: $(leftovers)"

# A new library killed while it is made leaves nothing under its name; the next export
# there clears what it left and makes the library whole.
mkfifo xtable.fifo
{ export_step new.xpt NEWM | sed "s/'ref.fac'/'xtable.fifo'/"; echo '$END'; } >xkill.par
sleep 60 >xtable.fifo & holder=$!
"$zevan" -R xkill.par >/dev/null 2>&1 & pid=$!
await 'ls -A | grep -q -E "^\.new\.xpt\.zevan-[0-9]+-[A-Za-z0-9]{6}\$"' || bad "new library: the export did not start"
kill -KILL $pid; wait $pid 2>/dev/null
kill $holder 2>/dev/null; wait $holder 2>/dev/null
[ ! -e new.xpt ] || bad "new library, killed: a file under its name ($(stat -c %s new.xpt) bytes)"
{ export_step new.xpt NEWM; echo '$END'; } >xnew.par
"$zevan" -R xnew.par >/dev/null 2>&1 || bad "new library after a kill: status $?"
grep -a -q "SAS     NEWM    " new.xpt || bad "new library after a kill: no member"
[ -z "$(leftovers)" ] || bad "new library after a kill: left behind: $(leftovers)"

# 2. A signal after a step put its outputs in place names them as replaced, while the run
# goes on (the next step waits for its lines on the protocol, a pipe): a factor file, and
# a library with its new member.
cp haireye.xpt lib.xpt
mkfifo protocol.fifo
for what in factors library; do
  echo old >placed.fac
  "$zevan" -R protocol.fifo >out 2>err & pid=$!
  exec 3>protocol.fifo
  if [ $what = factors ]; then ancorr placed.lis placed.fac >&3; name=placed.fac
  else export_step lib.xpt PLACED >&3; name=lib.xpt; fi
  echo '$RUN ANCORR' >&3
  if [ $what = factors ]; then await 'cmp -s placed.fac ref.fac'
  else await 'grep -a -q "SAS     PLACED  " lib.xpt'; fi || bad "placed $what: not put in place"
  sleep 0.3  # the step ends and the run reads the pipe
  kill -TERM $pid; wait $pid; st=$?
  exec 3>&-
  [ $st = 143 ] || bad "placed $what: status $st"
  grep -q "deja remplace par son nouveau contenu: $name" err || bad "placed $what: not named as replaced"
  grep -q "^les fichiers de resultats de l'etape gardent" err && bad "placed $what: said to keep its content"
done

# 5. Refusals that say why. A name reached through a link whose target's name is near 255
# characters is replaced in place, whole, the link kept; so is a new one.
long=$(printf 'f%.0s' $(seq 250)).fac
echo old >"$long"; ln -s "$long" short.fac; ln -s "n$long" shortnew.fac
for link in short.fac shortnew.fac; do
  { ancorr long.lis $link; echo '$END'; } >long.par
  "$zevan" -R long.par >out 2>&1 || bad "long target via $link: status $?"
  [ -L $link ] && cmp -s $link ref.fac || bad "long target via $link: not replaced through the link"
done
[ -z "$(leftovers)" ] || bad "long target: left behind: $(leftovers)"

# A write-protected output of the user's own is refused when its unit is opened, saying so.
# (Root writes any file: then as another user, when there is one.)
as_user() { if [ $root = 1 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi; }
if [ $root = 0 ] || setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$zevan" 2>/dev/null; then
  mkdir own; cp haireye.dat own/; [ $root = 1 ] && chown -R 65534:65534 own
  { ancorr prot.lis prot.fac; echo '$END'; } >own/prot.par
  as_user sh -c 'cd own && echo old >prot.fac && chmod 444 prot.fac'
  (cd own && as_user "$zevan" -R prot.par >out 2>&1); st=$?
  [ $st = 1 ] && [ "$(cat own/prot.fac)" = old ] || bad "protected output: status $st"
  grep -q "protege en ecriture: prot.fac" own/prot.lis own/out || bad "protected output: not said"
  grep -q "VALEURS PROPRES" own/prot.lis && bad "protected output: refused only after the computation"
else
  echo "skipped: a protected output (root, and no other user to run as)"
fi

# What only looks like a leftover is the user's and stays: a run clears only what has the
# exact shape the program makes, the user's own, of a dead run (its process gone, its lock
# free), a lock only beside the file it locks, a folder only with the program's mark and
# work files. Beside them, real leftovers of a dead run (process 999999999 never lives) go.
host=$(hostname)
mkdir -p user; cp haireye.dat user/; (cd user && { ancorr u.lis ref.fac; echo '$END'; } >u.par)
(
  cd user
  echo old >ref.fac
  for f in zevan-new-result zevan-new-999999999-abcdef .ref.fac.zevan-backup \
      .ref.fac.zevan-1a-abcdef .survey.zevan-lock; do echo keep >$f; done
  echo "keep" >.ref.fac.zevan-$$-abcdef   # a live process's
  echo "notes" >.ref.fac.zevan-lock        # not empty: not a lock of the program's
  mkdir myzevan-backup xzevan-abcdef yzevan-ABC123 zzevan-x1y2z3
  echo notes >myzevan-backup/.zevan-run
  printf 'zevan run 999999999 %s\n' "$host" >xzevan-abcdef/.zevan-run
  echo mine >xzevan-abcdef/notes.txt       # a file the monitor never makes there
  printf 'zevan run 999999999 elsewhere\n' >yzevan-ABC123/.zevan-run  # another host's
  echo dead >.ref.fac.zevan-999999999-Ab12Cd
  printf 'zevan run 999999999 %s\n' "$host" >zzevan-x1y2z3/.zevan-run
  echo work >zzevan-x1y2z3/TRAV16.AAA; echo work >'zzevan-x1y2z3/$$.DON'
)
if [ $root = 1 ]; then
  echo x >user/.ref.fac.zevan-999999999-NoBody; chown 65534 user/.ref.fac.zevan-999999999-NoBody
fi
(cd user && "$zevan" -R u.par >/dev/null 2>&1) || bad "user files: status $?"
for f in zevan-new-result zevan-new-999999999-abcdef .ref.fac.zevan-backup .ref.fac.zevan-1a-abcdef \
    .survey.zevan-lock .ref.fac.zevan-$$-abcdef .ref.fac.zevan-lock myzevan-backup/.zevan-run \
    xzevan-abcdef/notes.txt xzevan-abcdef/.zevan-run yzevan-ABC123/.zevan-run; do
  [ -e "user/$f" ] || bad "user files: $f removed"
done
[ $root = 1 ] && { [ -e user/.ref.fac.zevan-999999999-NoBody ] || bad "user files: another user's removed"; }
[ -e user/.ref.fac.zevan-999999999-Ab12Cd ] && bad "user files: a dead run's new content kept"
[ -e user/zzevan-x1y2z3 ] && bad "user files: a dead run's folder kept"
cmp -s user/ref.fac ref.fac || bad "user files: the output not replaced"

# The console on a pipe whose reader does not read: a stop signal ends the run at once,
# what is held going only where it can. With a slow reader the text it gets is the
# console's own, never a piece twice.
# Four steps of 50 KB of console text each, written in pieces larger than a pipe takes whole.
awk 'BEGIN { srand(7); for (i = 1; i <= 400; i++) printf "R%03d%8d%8d%8d%8d\n", i,
  1 + int(rand() * 50), 1 + int(rand() * 50), 1 + int(rand() * 50), 1 + int(rand() * 50) }' >wide.dat
for _ in 1 2 3 4; do
  printf '%s\n' '$RUN ANCORR' '$PRT=CON:' '$F11=wide.dat' '$F21=wide.fac' '$PAR=.' 'TITRE large;' \
    'PARAM NI=400 NJ=4 NF=3 STFI=1;' 'OPTIONS IOUT=1 IMPVP=3 IMPFI=3 IMPFJ=3;' \
    'LISTE IDEN(1,4) A(5,8) B(13,8) C(21,8) D(29,8);'
done >many.par
echo '$END' >>many.par
"$zevan" -R many.par >many.ref 2>/dev/null || bad "console reference: status $?"
[ "$(stat -c %s many.ref)" -gt 150000 ] || bad "console reference: too short to fill a pipe"
mkfifo console.fifo
exec 5<>console.fifo  # a reader that never reads
"$zevan" -R many.par >console.fifo 2>err & pid=$!
sleep 1
kill -TERM $pid
for _ in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { bad "unread pipe: SIGTERM did not end the run within 2 s"; kill -KILL $pid; }
wait $pid; st=$?
exec 5<&-
[ $st = 143 ] || bad "unread pipe: status $st"
for delay in 0.1 0.3; do
  { "$zevan" -R many.par 2>/dev/null & echo $! >pid.txt; wait; } |
    { while dd bs=4096 count=1 status=none >chunk && [ -s chunk ]; do cat chunk; sleep 0.01; done; } >got.out &
  reader=$!
  sleep $delay; kill -TERM "$(cat pid.txt)" 2>/dev/null; wait $reader
  head -c "$(stat -c %s got.out)" many.ref | cmp -s - got.out ||
    bad "slow reader, stop after $delay s: the console text is not the run's own"
done

exit $fail
