#!/usr/bin/env bash
# A step reads each of its inputs through one open: a table, cards or a protocol given as a
# named pipe that another process feeds once, a step that starts again with more memory, and
# what a stop leaves of such a step. Every wait is bounded: a run that waits on a pipe for a
# writer gone fails the test instead of hanging it.
set -u
zevan=$1; zevan_test=$2
cases=$(cd "$(dirname "$0")/../protocols" && pwd)
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d)
feeders=()
trap 'for p in "${feeders[@]}"; do kill $p 2>/dev/null; done; rm -rf "$work"' EXIT
cd "$work"
export ZEVAN_CLOCK="2026-01-02 10:20:30.40"
fail=0
bad() { echo "$*"; fail=1; }
# Waits (up to 10 s) until the shell test $1 holds.
await() { for _ in $(seq 100); do eval "$1" && return 0; sleep 0.1; done; return 1; }
# Feeds the named pipe $2 with the file $1 from another process, once (for 30 s at most).
feed() { timeout 30 sh -c 'cat "$1" >"$2"' sh "$1" "$2" & feeders+=($!); }
# The same listing, whatever the name of the table's file.
same_listing() { cmp -s <(sed "s/$3/TABLE/g" "$1") <(sed "s/$4/TABLE/g" "$2"); }

# 1. A step that starts again with more memory (CAHVOR on 3000 rows asks for it after its
# first reading) reads its table and its cards again from the pipes it opened once.
awk 'BEGIN { srand(3); for (i = 1; i <= 3000; i++) { printf "%04d", i % 10000;
  for (j = 0; j < 10; j++) printf "%8.3f", rand() * 100; printf "\n" } }' >big.dat
cahvor() {  # $1 table, $2 cards, $3 listing, $4 output
  printf '%s\n' '$RUN CAHVOR' "\$PRT=$3" "\$F11=$1" "\$F21=$4" "\$PAR=$2" '$END'
}
printf '%s\n' 'TITRE Grand tableau;' 'PARAM NI=3000 NJ=10 IOPT=3 STCAH=1;' 'OPTIONS;' \
  'LISTE IDEN(1,4) A(5,8) B(13,8) C(21,8) D(29,8) E(37,8)' \
  'F(45,8) G(53,8) H(61,8) I(69,8) J(77,8);' >cards.txt
cahvor big.dat cards.txt ref.lis ref.cah >ref.par
"$zevan" -R ref.par >ref.out 2>&1 || bad "restarted step, files: status $?"
grep -q "NOUVELLE EXECUTION AVEC MEMOIR=" ref.out || bad "restarted step: the step did not start again"
mkfifo table.fifo cards.fifo
cahvor table.fifo cards.fifo pipe.lis pipe.cah >pipe.par
feed big.dat table.fifo; feed cards.txt cards.fifo
timeout 60 "$zevan" -R pipe.par >pipe.out 2>&1 || bad "restarted step, pipes: status $?"
cmp -s pipe.cah ref.cah || bad "restarted step, pipes: the tree differs"
same_listing pipe.lis ref.lis table.fifo big.dat || bad "restarted step, pipes: the listing differs"
grep -q "NOUVELLE EXECUTION AVEC MEMOIR=" pipe.out || bad "restarted step, pipes: not started again"
[ -z "$(ls -A | grep '^zevan-')" ] || bad "restarted step, pipes: the work folder is left"

# A stop during the second run of a restarted step: its new output is left absent and said
# so, its table (a pipe) was read twice, and its listing is the second run's so far.
printf '%s\n' '$RUN TSTSTP' '$PAR=.' 'OUVRE LECT 1' 'LIRE LECT 1' 'OUVRE ECRI 1' \
  'ECRIRE ECRI 1 nouveau' 'MEMOIRE 30000' 'OUVRE LECT 2' 'LIRE LECT 2' 'FIN' \
  '$F11=rows.fifo' '$F12=never.fifo' '$F21=new.txt' '$PRT=stop.lis' '$END' >stop.par
mkfifo rows.fifo never.fifo
printf 'ligne 1\nligne 2\n' >rows.txt
feed rows.txt rows.fifo
"$zevan_test" -R stop.par >stop.out 2>stop.err & pid=$!
await 'ls -A | grep -q -E "^\.new\.txt\.zevan-"' || bad "stop: the step did not begin"
sleep 0.5  # the second run then waits for a writer of never.fifo
kill -TERM $pid; wait $pid; st=$?
grep -q "CARTE: OUVRE LECT 2" stop.lis || bad "stop: the second run did not begin"
[ $st = 143 ] || bad "stop: status $st"
[ -e new.txt ] && bad "stop: the new output was left ($(stat -c %s new.txt) bytes)"
grep -q "pas cree: new.txt" stop.err || bad "stop: the output left absent is not said: $(cat stop.err)"
grep -q "garde son contenu precedent" stop.err && bad "stop: said to keep a content it never had"
[ "$(grep -c '\[ligne 2\]' stop.lis)" = 1 ] || bad "stop: the table was not read again in the second run"
grep -q "ABANDON" stop.lis && bad "stop: the listing mixes the first run's lines in"
[ -z "$(ls -A | grep -E '^zevan-|\.zevan-')" ] || bad "stop: left behind: $(ls -A | grep zevan)"
# Killed outright there, the listing keeps the first run's lines, which the second run's
# lines, still held, have not yet replaced: never a listing emptied.
feed rows.txt rows.fifo
"$zevan_test" -R stop.par >stop.out 2>stop.err & pid=$!
await 'grep -q "NOUVELLE EXECUTION" stop.lis' || bad "killed: the listing never held the first run with its restart line"
sleep 0.5
kill -KILL $pid; wait $pid 2>/dev/null
grep -q "NOUVELLE EXECUTION AVEC MEMOIR=" stop.lis && grep -q "CARTE: MEMOIRE 30000" stop.lis ||
  bad "killed: the listing lost the first run's lines ($(stat -c %s stop.lis) bytes)"
rm -rf .new.txt.zevan-* zevan-*

# 2. A tab-text table read from a pipe, as a compressed export is read: its heading by lines,
# then the whole file by bytes for its decimal mark and its rows. The list cards' reader
# (EXCELLISTE) through a named pipe and through a process's descriptor, then the front end's.
cp "$examples/haireye_tab.txt" .
"$zevan" -R "$examples/tab_text.par" >tab.ref 2>&1 || bad "tab text, file: status $?"
gzip -c haireye_tab.txt >tab.gz
mkfifo tab.fifo
sed 's/haireye_tab.txt/tab.fifo/' "$examples/tab_text.par" >tab_fifo.par
timeout 30 sh -c 'gzip -dc tab.gz >tab.fifo' & feeders+=($!)
timeout 60 "$zevan" -R tab_fifo.par >tab.fifo.out 2>&1 || bad "tab text, named pipe: status $?"
same_listing tab.fifo.out tab.ref tab.fifo haireye_tab.txt ||
  bad "tab text, named pipe: $(diff tab.fifo.out tab.ref | head -5)"
sed 's|haireye_tab.txt|/dev/fd/3|' "$examples/tab_text.par" >tab_fd.par
timeout 60 "$zevan" -R tab_fd.par >tab.fd.out 2>&1 3< <(gzip -dc tab.gz) ||
  bad "tab text, descriptor: status $?"
same_listing tab.fd.out tab.ref '\/dev\/fd\/3' haireye_tab.txt ||
  bad "tab text, descriptor: $(diff tab.fd.out tab.ref | head -5)"
front=$cases/interface_contributions
mkdir front front.ref
printf '%s\n' "LIBNAME C ZEVANXCL 'children.txt';" "LIBNAME T ZEVANXCL 'chitree.txt';" \
  'PROC ZEVAN MEMBER1=CNCACR DATA=C.TAB DATACAH=T.TREE;' 'OPTIONS PRT=CCR;' \
  "TITRE 'Children';" 'PARAM NNS=4;' 'VAR UNQU CEP BEPC HIGH UNIV; IDEN ID;' 'RUN;' >front/one.sas
cp front/one.sas "$front/children.txt" "$front/chitree.txt" front.ref/
cp "$front/chitree.txt" front/
mkfifo front/children.txt
(cd front.ref && "$zevan" -++ -R one.sas >out 2>&1) || bad "front end, file: status $?"
feed "$front/children.txt" front/children.txt
(cd front && timeout 60 "$zevan" -++ -R one.sas >out 2>&1) || bad "front end, named pipe: status $?"
listing='$$$$$CCR.OUT'
[ -s "front.ref/$listing" ] || bad "front end: no listing"
cmp -s "front/$listing" "front.ref/$listing" || bad "front end, named pipe: the listing differs"

# A tab-text table of many buffers (40000 rows of varied length) decompressed into a named
# pipe by a writer that pauses between pieces, run, writer and a busy loop on one core: the
# factors and the listing are the plain file's, for NI the table's rows and for NI past them
# (the short table said).
awk 'BEGIN { srand(8); print "ID\tC1\tC2\tC3"; for (i = 1; i <= 40000; i++)
  printf "K%d\t%.*f\t%d\t%.2f\n", i, int(rand() * 4), 10 + rand() * 80, int(rand() * 1000),
    rand() * 90 + 1 }' >many.txt
split -b 40000 many.txt many.piece.
mkfifo many.fifo
core=$(taskset -cp $$ | sed 's/.*: *//; s/[,-].*//')
taskset -c "$core" sh -c 'while :; do :; done' & busy=$!; feeders+=($busy)
for ni in 40000 40010; do
  many() {  # $1 table
    printf '%s\n' '$RUN ANCORR' '$PRT=many.lis' "\$F11=$1" '$F21=many.fac' '$PAR=.' 'TITRE T;' \
      "PARAM NI=$ni NJ=3 NF=2 STFI=1;" 'OPTIONS;' 'EXCELLISTE ID C1 C2 C3;' '$END'
  }
  many many.txt >many.par
  "$zevan" -R many.par >/dev/null 2>&1
  mv many.lis many.ref.lis; mv many.fac many.ref.fac
  [ $ni = 40010 ] && ! grep -q "ON A LU 40000 LIGNES SUR LES 40010" many.ref.lis &&
    bad "many buffers: the short table is not said"
  many many.fifo >many.par
  for run in 1 2 3; do
    rm -f many.fac
    taskset -c "$core" timeout 30 sh -c 'for p in many.piece.*; do cat "$p"; sleep 0.002; done' \
      >many.fifo & feeders+=($!)
    taskset -c "$core" timeout 60 "$zevan" -R many.par >/dev/null 2>&1
    cmp -s many.fac many.ref.fac && same_listing many.lis many.ref.lis many.fifo many.txt ||
      bad "many buffers through a pipe, NI=$ni, run $run: $(grep -h 'ATTENTION : ON\|ligne [0-9]' many.lis | head -1)"
  done
done
kill $busy

# 3. A protocol on a named pipe: a $TRA= line is checked against the files the protocol
# names by reading it again through the run's copy, and so is a log (-L=); a trace that
# would empty one of them is still refused.
cp "$cases/ancorr_listing/haireye.dat" .
protocol() {  # $1 trace
  printf '%s\n' "\$TRA=$1" '$RUN ANCORR' '$PRT=p.lis' '$F11=haireye.dat' '$F21=p.fac' '$PAR=.' \
    'TITRE Couleur des cheveux et des yeux;' 'PARAM NI=4 NJ=4 NF=3 STFI=1;' 'OPTIONS;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);' '$END'
}
mkfifo prot.fifo
protocol trace.txt >prot.txt
feed prot.txt prot.fifo
timeout 60 "$zevan" -R prot.fifo >prot.out 2>&1 || bad "protocol pipe: status $?"
grep -q "ANCORR termine" trace.txt prot.out || bad "protocol pipe: the step did not run"
[ -s p.fac ] || bad "protocol pipe: no factors"
feed prot.txt prot.fifo
timeout 60 "$zevan" -R -L=run.log prot.fifo >prot.out 2>&1 || bad "protocol pipe, log: status $?"
grep -q "Execution terminee a \$END" run.log || bad "protocol pipe, log: the run did not end"
# CR line ends through a pipe: the last line, ended by CR, is handed over when the writer
# closes the pipe (while it keeps it open, the reader waits for the byte after the CR).
tr '\n' '\r' <prot.txt >protcr.txt
rm -f p.fac
feed protcr.txt prot.fifo
timeout 60 "$zevan" -R prot.fifo >prot.out 2>&1 || bad "protocol pipe, CR: status $?"
grep -q "Execution terminee a \$END" prot.out trace.txt 2>/dev/null ||
  bad "protocol pipe, CR: the run did not end: $(tail -2 prot.out)"
[ -s p.fac ] || bad "protocol pipe, CR: no factors"
cp haireye.dat keep.dat
protocol p.fac >prot.txt
feed prot.txt prot.fifo
timeout 60 "$zevan" -R prot.fifo >prot.out 2>&1 && bad "protocol pipe, trace on an output: not refused"
grep -q "la trace ecraserait un fichier du protocole: p.fac" prot.out ||
  bad "protocol pipe, trace on an output: $(tail -2 prot.out)"
cmp -s haireye.dat keep.dat || bad "protocol pipe: the table changed"

# 4. A value that cannot be read, in a table read through a pipe: the line of detail names
# its line of the file, as from the file itself (line 30 of the Swiss provinces; line 250000
# of 500000 rows).
regqox() {  # $1 table, $2 rows
  printf '%s\n' '$RUN REGQOX' '$PRT=r.lis' "\$F11=$1" '$PAR=.' 'TITRE Fecondite;' \
    "PARAM NI=$2 NIB=$2 NJ=6 NUM=1;" 'OPTIONS;' \
    'LISTE IDEN(1,4) FERT(5,10) AGRI(15,10) EXAM(25,10) EDUC(35,10) CATH(45,10)' \
    '  INFA(55,10);' '$END'
}
sed '30s/^\(.\{16\}\)./\1x/' "$cases/regqox_constrained/swiss.txt" >swiss.txt
awk 'BEGIN { srand(5); for (i = 1; i <= 500000; i++) { printf "S%03d", i % 1000;
  if (i == 250000) printf "%10s", "x"; else printf "%10.2f", rand() * 100;
  for (j = 0; j < 5; j++) printf "%10.2f", rand() * 100; printf "\n" } }' >rows500k.txt
mkfifo rows.pipe
for t in "swiss.txt 47 30" "rows500k.txt 500000 250000"; do
  set -- $t
  regqox "$1" $2 >r.par
  "$zevan" -R r.par >/dev/null 2>&1
  want=$(grep "illisible" r.lis)
  echo "$want" | grep -q "ligne *$3 du fichier" || bad "REGQOX, $1 as a file: $want"
  regqox rows.pipe $2 >r.par
  feed "$1" rows.pipe
  timeout 60 "$zevan" -R r.par >/dev/null 2>&1
  got=$(grep "illisible" r.lis)
  [ -n "$want" ] && [ "$got" = "$want" ] || bad "REGQOX, $1 through a pipe: '$got', not '$want'"
done
# A bad row in an endless stream (five good rows, a bad one, then `yes`) is refused when it
# is read, with its line: the rest of the stream is not read first.
step_bad() {
  printf '%s\n' '$RUN ANCORR' '$PRT=e.lis' '$F11=/dev/stdin' '$F21=e.fac' '$PAR=.' \
    'TITRE Flot sans fin;' 'PARAM NI=1000000000 NJ=4 NF=2 STFI=1;' 'OPTIONS IOUT=0;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);' '$END'
}
step_bad >endless.par
{ cat "$examples/haireye.dat"; echo 'ROUG      12       x      14      15'; yes 'ROWS      10      20      30      40'; } |
  timeout 30 "$zevan" -R endless.par >endless.out 2>&1
st=${PIPESTATUS[1]}
[ "$st" = 1 ] || bad "bad row in an endless stream: status $st"
grep -q 'ligne     5 du fichier, individu ROUG, valeur    2 illisible: "x"' e.lis ||
  bad "bad row in an endless stream: $(grep -i illisible e.lis)"

# 5. Two steps that name one named pipe, each fed by its own writer: the second writer comes
# once the first step is over (its factor file in place). Each step reads what its writer
# gave (the copy of a pipe goes with its step), never the other's data.
cp "$examples/haireye.dat" h1.dat
awk '{ if (NR == 1) $0 = substr($0, 1, 4) sprintf("%8d", substr($0, 5, 8) + 40) substr($0, 13); print }' \
  h1.dat >h2.dat
mkfifo twice.fifo
step() {  # $1 factor file, $2 table
  printf '%s\n' '$RUN ANCORR' "\$PRT=$1.lis" "\$F11=$2" "\$F21=$1.fac" '$PAR=.' \
    'TITRE Deux lectures;' 'PARAM NI=4 NJ=4 NF=2 STFI=1;' 'OPTIONS IOUT=0;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);'
}
{ step s1 twice.fifo; step s2 twice.fifo; echo '$END'; } >twice.par
{ step r2 h2.dat; echo '$END'; } >r2.par
feed h1.dat twice.fifo
timeout 30 sh -c 'while [ ! -s s1.fac ]; do sleep 0.1; done; sleep 0.5; cat h2.dat >twice.fifo' &
feeders+=($!)
timeout 60 "$zevan" -R twice.par >twice.out 2>&1 || bad "two steps, one pipe: status $?"
"$zevan" -R r2.par >/dev/null 2>&1 || bad "two steps, file: status $?"
[ -s s2.fac ] && cmp -s s2.fac r2.fac || bad "two steps, one pipe: the second step did not read its writer"
cmp -s s1.fac s2.fac && bad "two steps, one pipe: the second step read the first's data"

# The same with the second writer coming a moment after the first has gone, the first table
# of exactly NI rows (its end never asked for) and long enough for the step to take a while
# after its reading: the first step lets the pipe go as soon as its writer is gone, so the
# second writer waits for the second step instead of writing into the first, which would
# drop its data at its end.
awk 'BEGIN { srand(2); for (i = 1; i <= 20000; i++) printf "R%03d%8d%8d%8d%8d\n", i % 1000,
  1 + int(rand() * 90), 1 + int(rand() * 90), 1 + int(rand() * 90), 1 + int(rand() * 90) }' >h20k.dat
{ step s1 twice.fifo | sed 's/NI=4 /NI=20000 /'; step s2 twice.fifo; echo '$END'; } >twice20k.par
rm -f s1.fac s2.fac
timeout 30 sh -c 'cat h20k.dat >twice.fifo; sleep 0.05; cat h2.dat >twice.fifo' & feeders+=($!)
timeout 60 "$zevan" -R twice20k.par >twice.out 2>&1 || bad "two writers in a row: status $?"
[ -s s2.fac ] && cmp -s s2.fac r2.fac || bad "two writers in a row: the second step did not read its writer"

# 6. Two writers in a row, the second started once the first step's output is in place: the
# first step reads its writer's table, whether it asks for all of it (NI exact) or for part
# (NI=1000 of 2000 rows, the rest read and dropped at its end); the second step reads the
# second writer's table, nothing of the first's.
awk 'BEGIN { srand(4); for (i = 1; i <= 2000; i++) printf "B%03d%8d%8d%8d%8d\n", i % 1000,
  1 + int(rand() * 90), 1 + int(rand() * 90), 1 + int(rand() * 90), 1 + int(rand() * 90) }' >b2k.dat
head -n 2000 h20k.dat >a2k.dat
for first in 2000 1000; do
  { step s1 twice.fifo | sed "s/NI=4 /NI=$first /"; step s2 twice.fifo | sed 's/NI=4 /NI=2000 /'
    echo '$END'; } >inrow.par
  { step ra a2k.dat | sed "s/NI=4 /NI=$first /"; step rb b2k.dat | sed 's/NI=4 /NI=2000 /'
    echo '$END'; } >inrow_ref.par
  "$zevan" -R inrow_ref.par >/dev/null 2>&1 || bad "two writers in a row, files: status $?"
  rm -f s1.fac s2.fac
  timeout 30 sh -c 'cat a2k.dat >twice.fifo; while [ ! -s s1.fac ]; do sleep 0.05; done
    cat b2k.dat >twice.fifo' & feeders+=($!)
  timeout 30 "$zevan" -R inrow.par >inrow.out 2>&1; st=$?
  [ $st = 0 ] && cmp -s s1.fac ra.fac && cmp -s s2.fac rb.fac ||
    bad "two writers in a row, NI=$first: status $st, $(tail -n 3 inrow.out)"
done

# A writer that never stops (`yes` after the table's rows): the step that ended normally reads
# on for a bounded while, then lets the pipe go, saying on the console and in the run log that
# the writer was cut off; the run ends. A step that ended on a bad row lets it go at once.
{ step y1 endless.fifo; echo '$END'; } >yes.par
mkfifo endless.fifo
for rows in good bad; do
  if [ $rows = good ]; then cp h1.dat rows.dat; else sed '2s/84/x4/' h1.dat >rows.dat; fi
  timeout 30 sh -c '{ cat rows.dat; yes "BLON       7      94      10      16"; } >endless.fifo' &
  feeders+=($!)
  t0=$(date +%s%N)
  timeout 20 "$zevan" -R -L=yes.log yes.par >yes.out 2>&1; st=$?
  ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  cut=" l'etape a lu le tube endless.fifo sans atteindre sa fin: son redacteur est coupe"
  if [ $rows = good ]; then
    [ $st = 0 ] && [ $ms -lt 10000 ] || bad "endless writer: status $st after $ms ms"
    grep -qxF "$cut" yes.out && grep -qxF "$cut" yes.log || bad "endless writer: the cut is not said"
  else
    [ $st = 1 ] && [ $ms -lt 5000 ] || bad "endless writer, bad row: status $st after $ms ms"
    grep -qF "redacteur est coupe" yes.out && bad "endless writer, bad row: a cut said"
  fi
done

# A step whose pipe has no writer yet says so; its writer then sends the table and keeps the
# pipe open: the step ends, reads on a moment, says the writer was cut off and ends. With the
# console closed, both waits go to the error output and to the run log.
{ step w1 wait.fifo; echo '$END'; } >wait.par
{ step r1 h1.dat; echo '$END'; } >r1.par
"$zevan" -R r1.par >/dev/null 2>&1
mkfifo wait.fifo
timeout 30 "$zevan" -R -L=wait.log wait.par >&- 2>wait.err & pid=$!
await 'grep -q " on attend un redacteur du tube wait.fifo" wait.err' ||
  bad "slow writer: the wait for it is not said"
exec 3>wait.fifo
cat h1.dat >&3
await 'grep -q "tube wait.fifo sans atteindre sa fin: son redacteur est coupe" wait.err' ||
  bad "slow writer: the cut is not said"
exec 3>&-
wait $pid; st=$?
[ $st = 1 ] || bad "slow writer, console closed: status $st"
grep -q " on attend un redacteur du tube wait.fifo" wait.log &&
  grep -q "son redacteur est coupe" wait.log || bad "slow writer: the run log lacks the waits"
cmp -s w1.fac r1.fac || bad "slow writer: the table differs"

# A tab-text table from a named pipe whose writer goes on after the table, with rows (`yes`)
# or with a pause (as `tail -f`): the step reads no further than its rows, ends as from the
# file and says the writer was cut off. A fixed-column table whose writer stops inside a row,
# short of its rows, is refused with that line.
printf 'ID\tBROW\tBLUE\tHAZE\tGREE\n' >h1.txt
awk '{ printf "%s\t%s\t%s\t%s\t%s\n", $1, $2, $3, $4, $5 }' h1.dat >>h1.txt
tab() {  # $1 factor file, $2 table
  printf '%s\n' '$RUN ANCORR' "\$PRT=$1.lis" "\$F11=$2" "\$F21=$1.fac" '$PAR=.' \
    'TITRE Texte a tabulations;' 'PARAM NI=4 NJ=4 NF=2 STFI=1;' 'OPTIONS IOUT=0;' \
    'EXCELLISTE ID BROW BLUE HAZE GREE;' '$END'
}
tab tf h1.txt >tf.par
"$zevan" -R tf.par >/dev/null 2>&1 || bad "tab text, file: status $?"
tab tp tabtext.fifo >tp.par
mkfifo tabtext.fifo
for after in 'yes y' 'sleep 25'; do
  rm -f tp.fac
  timeout 30 sh -c "{ cat h1.txt; $after; } >tabtext.fifo" & feeders+=($!)
  t0=$(date +%s%N)
  timeout 20 "$zevan" -R tp.par >tp.out 2>&1; st=$?
  ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  [ $st = 0 ] && [ $ms -lt 10000 ] && cmp -s tp.fac tf.fac ||
    bad "tab text, writer going on ($after): status $st after $ms ms"
  grep -qF "tube tabtext.fifo sans atteindre sa fin: son redacteur est coupe" tp.out ||
    bad "tab text, writer going on ($after): the cut is not said"
done
{ step c1 cut.fifo; echo '$END'; } >cut.par
mkfifo cut.fifo
timeout 30 sh -c 'head -n 2 h1.dat >cut.fifo.tmp; { cat cut.fifo.tmp; printf "BLON       7"; } >cut.fifo' &
feeders+=($!)
timeout 20 "$zevan" -R cut.par >cut.out 2>&1; st=$?
[ $st = 1 ] && grep -qF "ligne     3 du fichier cut.fifo: sans fin de ligne" c1.lis ||
  bad "writer stopped inside a row: status $st, $(grep -h 'ligne' c1.lis | head -1)"

exit $fail
