#!/usr/bin/env bash
# The run's files as users meet them: another path to one file, a full disk, a result that
# is write-protected or someone else's, a run ended by a signal, two front-end runs in one
# folder. Nothing a step reads or replaces is lost before a refusal or after a failure.
# Parts that need another user run as 65534 when the suite runs as root, as the suite's
# own user otherwise, and are skipped (with a word) where neither is possible.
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

# Another user: 65534 under root, the suite's own user otherwise.
other=1
if [ $root = 1 ]; then
  setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null || other=0
  [ -x "$zevan" ] && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$zevan" ||
    other=0
fi
as_other() {
  if [ $root = 1 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
# A folder the other user owns.
other_dir() { mkdir -p "$1"; [ $root = 1 ] && chown 65534:65534 "$1"; return 0; }

cp "$cases/ancorr_listing/haireye.dat" .
# An ANCORR step on haireye.dat into protocol $1: listing $2, row factors $3, optional
# column factors $4.
deck() {
  {
    echo '$RUN ANCORR'
    echo "\$PRT=$2"
    echo '$F11=haireye.dat'
    echo "\$F21=$3"
    [ -n "${4:-}" ] && echo "\$F23=$4"
    echo '$PAR=.'
    echo 'TITRE Couleur des cheveux et des yeux;'
    if [ -n "${4:-}" ]; then echo 'PARAM NI=4 NJ=4 NF=3 STFI=1 STFJ=1;'; else echo 'PARAM NI=4 NJ=4 NF=3 STFI=1;'; fi
    echo 'OPTIONS;'
    echo 'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);'
    echo '$END'
  } >"$1"
}
leftovers() { ls -A "$1" | grep -E '^\..*\.(zevan-)?[A-Za-z0-9]{6}$|^\..*\.zevan-lock$|^zevan-' ; }

# The factor file a plain run makes, to compare with.
deck ref.par ref.lis ref.fac
"$zevan" -R ref.par >/dev/null 2>&1 || bad "reference run failed"
cp haireye.dat haireye.keep

# A trace on a file the protocol reads is refused before it is opened: nothing is lost.
deck trace.par trace.lis trace.fac
sed '1i $TRA=haireye.dat' trace.par >tra.par
tr '\n' '\r' <tra.par >tracr.par  # CR line ends: the walk sees each line too
for args in "-R -L=haireye.dat trace.par" "-R tra.par" "-R tracr.par"; do
  "$zevan" $args >out 2>&1; st=$?
  [ $st = 1 ] || bad "trace on the data ($args): status $st"
  cmp -s haireye.dat haireye.keep || { bad "trace on the data ($args): data lost"; cp haireye.keep haireye.dat; }
  grep -q "ecraserait" out trace.lis 2>/dev/null || bad "trace on the data ($args): no message"
done

# Two outputs on one new file through a linked folder, or a link to it: refused.
mkdir real; ln -s real ldir; ln -s real/new.fac dangling
deck linked.par linked.lis real/o.fac ldir/o.fac
deck dangle.par dangle.lis real/new.fac dangling
for p in linked dangle; do
  "$zevan" -R $p.par >out 2>&1; st=$?
  [ $st = 1 ] && grep -q "etape refusee" out || bad "$p: not refused (status $st)"
done
[ ! -s real/o.fac ] || bad "linked folder: an output was written"
# A link to a file not there yet is written through: the file is made, the link stays.
deck through.par through.lis dangling
"$zevan" -R through.par >out 2>&1 || bad "link to a missing file: status $?"
[ -L dangling ] && cmp -s real/new.fac ref.fac || bad "link to a missing file: not written through"

# An output on a pipe: written to its reader; with no reader the step ends on an error
# instead of waiting for ever.
mkfifo out.fifo
deck pipe.par pipe.lis out.fifo
cat out.fifo >piped.fac & reader=$!
timeout 60 "$zevan" -R pipe.par >out 2>&1 || bad "output on a pipe: status $?"
wait $reader
cmp -s piped.fac ref.fac || bad "output on a pipe: not what a file gets"
timeout 60 "$zevan" -R pipe.par >out 2>&1; st=$?
[ $st = 1 ] || bad "output on a pipe without a reader: status $st"

# A full disk (the file-size limit): an existing output whose temporary file cannot be
# filled stays whole, the step ends on an error naming it, nothing is left behind.
deck full.par full.lis big.fac
head -c 60000 /dev/urandom >big.fac; cp big.fac big.keep
(ulimit -f 40; exec "$zevan" -R full.par </dev/null >out 2>&1); st=$?
[ $st = 1 ] || bad "full disk: status $st"
cmp -s big.fac big.keep || bad "full disk: the old output was written over"
grep -q "big.fac" out || bad "full disk: the file is not named"
[ -z "$(leftovers .)" ] || bad "full disk: left behind: $(leftovers .)"

# Ended by a signal: the step's temporaries and the run's folder go, the old output stays,
# a message and a non-zero status. The step waits on a pipe that is never written.
mkfifo never.fifo
echo old >sig.txt
for sig in TERM INT HUP; do
  cat >sig.par <<'EOF'
$RUN TSTSTP
$PAR=.
OUVRE ECRI 1
ECRIRE ECRI 1 nouveau
OUVRE LECT 1
LIRE LECT 1
FIN
$F21=sig.txt
$F11=never.fifo
$PRT=sig.lis
$END
EOF
  # A background job starts with SIGINT ignored: the run gets the default back.
  env --default-signal=INT "$zevan_test" -R sig.par >out 2>err &
  pid=$!
  for _ in $(seq 100); do [ -n "$(leftovers .)" ] && [ -n "$(ls -d zevan-* 2>/dev/null)" ] && break; sleep 0.1; done
  [ -n "$(leftovers .)" ] || bad "signal $sig: the step did not start"
  kill -$sig $pid; wait $pid; st=$?
  [ $st != 0 ] || bad "signal $sig: status 0"
  grep -q "interrompue" err || bad "signal $sig: no message"
  grep -q "au fil de l'execution" err || bad "signal $sig: the cut listing is not said"
  [ "$(cat sig.txt)" = old ] || bad "signal $sig: the old output was lost"
  [ -z "$(leftovers .)" ] || bad "signal $sig: left behind: $(leftovers .)"
done

# Replacing a file: its owner, group and other hard links stay; no set-id bit appears.
# own.fac has a second name; own2.fac has one. Under root both belong to another user and
# carry a set-user-id bit.
deck keep.par keep.lis own.fac
deck keep2.par keep2.lis own2.fac
echo old >own.fac; ln own.fac own.link; echo old >own2.fac
if [ $root = 1 ]; then
  chown 65534:65534 own.fac own2.fac; chmod 4755 own.fac own2.fac
fi
for p in keep keep2; do "$zevan" -R $p.par >out 2>&1 || bad "replace $p: status $?"; done
cmp -s own.fac ref.fac && cmp -s own.link ref.fac && cmp -s own2.fac ref.fac ||
  bad "replace: not replaced, or a hard link kept the old content"
for f in own.fac own2.fac; do
  perm=$(stat -c '%a %u %g' $f)
  want="644 $(id -u) $(id -g)"
  [ $root = 1 ] && want="755 65534 65534"
  [ "$perm" = "$want" ] || bad "replace $f: mode, owner, group '$perm', expected '$want'"
done
[ "$(stat -c %h own.fac)" = 2 ] || bad "replace: the hard link was split"

# As another user.
if [ $other = 1 ]; then
  other_dir u
  cp haireye.dat u/
  # A result the user may not write (mode 444) is refused, the folder writable or not.
  # In a folder where the user cannot make files, a file the user may write is written in
  # place (its new content made in TMPDIR first), a new file is refused with its name.
  deck u/ro.par ro.lis ro.fac
  deck u/shut.par shut.lis shut/o.fac
  deck u/shutnew.par shutnew.lis shut/new.fac
  mkdir -m 1777 u/tmp
  as_other sh -c 'cd u && echo old >ro.fac && chmod 444 ro.fac && mkdir shut && echo old >shut/o.fac && chmod 640 shut/o.fac && chmod 555 shut'
  (cd u && as_other "$zevan" -R ro.par >out 2>&1); st=$?
  [ $st = 1 ] && [ "$(cat u/ro.fac)" = old ] || bad "read-only result: status $st, $(head -c 20 u/ro.fac)"
  [ "$(stat -c %a u/ro.fac)" = 444 ] || bad "read-only result: mode changed"
  (cd u && TMPDIR=$work/u/tmp as_other "$zevan" -R shut.par >out 2>&1); st=$?
  [ $st = 0 ] && cmp -s u/shut/o.fac ref.fac || bad "closed folder: status $st, $(head -c 20 u/shut/o.fac)"
  [ "$(stat -c %a u/shut/o.fac)" = 640 ] || bad "closed folder: mode $(stat -c %a u/shut/o.fac)"
  [ -z "$(ls -A u/tmp)" ] || bad "closed folder: left in TMPDIR: $(ls -A u/tmp)"
  (cd u && as_other "$zevan" -R shutnew.par >out 2>&1); st=$?
  [ $st = 1 ] && [ ! -e u/shut/new.fac ] || bad "closed folder, new file: status $st"
  grep -q "shut/new.fac" u/out || bad "closed folder, new file: the file is not named"
  # Another user's file that this user may write keeps its owner.
  if [ $root = 1 ]; then
    deck u/theirs.par theirs.lis theirs.fac
    echo old >u/theirs.fac; chmod 666 u/theirs.fac
    (cd u && as_other "$zevan" -R theirs.par >out 2>&1) || bad "another's file: status $?"
    cmp -s u/theirs.fac ref.fac || bad "another's file: not replaced"
    [ "$(stat -c '%u %a' u/theirs.fac)" = "0 666" ] || bad "another's file: $(stat -c '%u %a' u/theirs.fac)"
  fi
  [ -z "$(leftovers u)" ] || bad "another user: left behind: $(leftovers u)"
else
  echo "skipped: the parts run as another user (no way to become one here)"
fi

# A $CAT> file takes its lines only once all are copied: cut short by the end of the
# protocol it keeps its old content; complete, its hard link shows the new one.
echo old >cat.txt; ln cat.txt cat.link
printf '%s\n' '$CAT>cat.txt' 'ligne 1' 'ligne 2' >cat.par
"$zevan" -R cat.par >out 2>&1; st=$?
[ $st = 1 ] && [ "$(cat cat.txt)" = old ] || bad "\$CAT> cut short: status $st, $(head -c 20 cat.txt)"
echo '$;' >>cat.par
"$zevan" -R cat.par >out 2>&1 || bad "\$CAT>: status $?"
[ "$(sed 's/ *$//' cat.link)" = "$(printf 'ligne 1\nligne 2')" ] || bad "\$CAT>: not written through the link"
[ -z "$(leftovers .)" ] || bad "\$CAT>: left behind: $(leftovers .)"

# Export libraries take the road of the step outputs. xdeck protocol library member
# [table]: ZVSXPT adds the row factors of ref.fac (or table) to the library as member.
cp "$cases/exchange_export_library/haireye.xpt" .
xdeck() {
  local listing=${1##*/}
  cat >"$1" <<EOF
\$RUN ZVSXPT
\$PRT=${listing%.par}.lis
\$PAR=.
'file' '$2'
'engine' 'SASV5XPT'
'table' '$3'
'infile' '${4:-ref.fac}'
'nva' 1
'nvf' 5
'format' '(a4,255(5E15.0/))'
'noms'
'_NOM    ' 1 8 0 '_INER   ' 0 8 2 '_POID   ' 0 8 2 '_F1     ' 0 8 2
'_F2     ' 0 8 2 '_F3     ' 0 8 2
\$END
EOF
}
# has_members library name...: each member is in the library.
has_members() {
  local lib=$1; shift
  for m in "$@"; do grep -a -i -q "SAS     $(printf '%-8s' "$m")" "$lib" || return 1; done
}
# A library with a second hard link: both names see the new member.
cp haireye.xpt lib.xpt; ln lib.xpt lib.link
xdeck xlink.par lib.xpt NEWM
"$zevan" -R xlink.par >out 2>&1 || bad "library with a hard link: status $?"
has_members lib.xpt HAIREYE NEWM || bad "library with a hard link: a member is missing"
cmp -s lib.xpt lib.link && [ "$(stat -c %h lib.xpt)" = 2 ] || bad "library with a hard link: the link was split"
# Ended by a signal while the member is written (its table is a pipe that never ends): the
# library stays as it was and nothing is left beside it.
mkfifo xtable.fifo
xdeck xsig.par sig.xpt SIGM xtable.fifo
cp haireye.xpt sig.xpt
for sig in TERM INT HUP; do
  sleep 60 >xtable.fifo & holder=$!
  env --default-signal=INT "$zevan" -R xsig.par >out 2>err &
  pid=$!
  temps() { ls -A | grep -E 'sig\.xpt\.'; }
  for _ in $(seq 100); do [ -n "$(temps)" ] && break; sleep 0.1; done
  [ -n "$(temps)" ] || bad "library, signal $sig: the export did not start"
  kill -$sig $pid; wait $pid; st=$?
  kill $holder 2>/dev/null; wait $holder 2>/dev/null
  [ $st != 0 ] || bad "library, signal $sig: status 0"
  cmp -s sig.xpt haireye.xpt || bad "library, signal $sig: the library changed"
  [ -z "$(temps)$(leftovers .)" ] || bad "library, signal $sig: left behind: $(temps) $(leftovers .)"
  rm -f $(temps)
done
# A new library ended the same way leaves no file under its name.
xdeck xsignew.par signew.xpt SIGM xtable.fifo
sleep 60 >xtable.fifo & holder=$!
"$zevan" -R xsignew.par >out 2>err & pid=$!
for _ in $(seq 100); do [ -n "$(ls -A | grep -E 'signew\.xpt\.')" ] && break; sleep 0.1; done
kill -TERM $pid; wait $pid; st=$?
kill $holder 2>/dev/null; wait $holder 2>/dev/null
[ $st = 143 ] && [ ! -e signew.xpt ] || bad "new library, signal: status $st, $(ls -l signew.xpt 2>&1)"
# Another user adding a member to root's library (mode 666) leaves it root's.
if [ $root = 1 ] && [ $other = 1 ]; then
  cp haireye.xpt u/rootlib.xpt; chmod 666 u/rootlib.xpt; cp ref.fac u/
  xdeck u/xroot.par rootlib.xpt NEWM
  (cd u && as_other "$zevan" -R xroot.par >out 2>&1) || bad "root's library: status $?"
  has_members u/rootlib.xpt HAIREYE NEWM || bad "root's library: a member is missing"
  [ "$(stat -c '%u %a' u/rootlib.xpt)" = "0 666" ] || bad "root's library: $(stat -c '%u %a' u/rootlib.xpt)"
  [ -z "$(leftovers u)" ] || bad "root's library: left behind: $(leftovers u)"
else
  echo "skipped: another user's run on root's library (not root, or no other user here)"
fi
# A library the other user may write in a folder where that user cannot make files.
if [ $other = 1 ]; then
  chmod 755 u/shut; cp haireye.xpt u/shut/lib.xpt; chmod 666 u/shut/lib.xpt; chmod 555 u/shut
  cp ref.fac u/
  xdeck u/xshut.par shut/lib.xpt NEWM
  (cd u && TMPDIR=$work/u/tmp as_other "$zevan" -R xshut.par >out 2>&1) || bad "library in a closed folder: status $?"
  has_members u/shut/lib.xpt HAIREYE NEWM || bad "library in a closed folder: a member is missing"
  [ -z "$(ls -A u/tmp)" ] || bad "library in a closed folder: left in TMPDIR: $(ls -A u/tmp)"
  chmod 755 u/shut  # so that the test's folder can be removed, root or not
else
  echo "skipped: a library in a closed folder (no way to become another user here)"
fi

# An ACL and extended attributes stay on a replaced factor file and library.
touch acl.fac; cp haireye.xpt acl.xpt
if setfacl -m u:nobody:rw acl.fac acl.xpt 2>/dev/null &&
   setfattr -n user.zevan -v garde acl.fac 2>/dev/null && setfattr -n user.zevan -v garde acl.xpt; then
  deck acl.par acl.lis acl.fac
  xdeck xacl.par acl.xpt NEWM
  "$zevan" -R acl.par >out 2>&1 || bad "ACL: status $?"
  "$zevan" -R xacl.par >out 2>&1 || bad "ACL, library: status $?"
  cmp -s acl.fac ref.fac && has_members acl.xpt HAIREYE NEWM || bad "ACL: not replaced"
  for f in acl.fac acl.xpt; do
    getfacl -c $f 2>/dev/null | grep -q '^user:nobody:rw-' || bad "ACL: lost on $f"
    [ "$(getfattr --only-values -n user.zevan $f 2>/dev/null)" = garde ] || bad "extended attribute: lost on $f"
  done
else
  echo "skipped: ACL and extended attributes (the file system or the tools do not allow them)"
fi

# Two writers of one file at once. Two front-end runs in two folders add a member each to
# one library named by its absolute path: it ends with both. Two runs copy their output over
# one hard-linked file in place: it ends whole, the one's or the other's.
mkdir -p two/a two/b
for k in a b; do
  printf "LIBNAME X XPORT '%s';\nPROC ZEVAN MEMBER1=ANCORR DATA=X.HAIREYE OUT1=X.M%s;\nVAR BROWN BLUE HAZEL GREEN; IDEN ID; RUN;\n" \
    "$work/two/shared.xpt" $k >two/$k/p.sas
done
# (A library path longer than a statement's field would not be read whole: skipped then.)
[ ${#work} -le 50 ] || echo "skipped: one library from two folders (the test folder's path is too long)"
for i in $([ ${#work} -le 50 ] && echo 1 2 3 4); do
  cp haireye.xpt two/shared.xpt
  (cd two/a && "$zevan" -R -++ -9 -A p.sas >out 2>&1) & pa=$!
  (cd two/b && "$zevan" -R -++ -9 -A p.sas >out 2>&1) & pb=$!
  wait $pa || bad "one library, two folders, run $i: first failed"
  wait $pb || bad "one library, two folders, run $i: second failed"
  has_members two/shared.xpt HAIREYE MA MB || bad "one library, two folders, run $i: a member is lost"
done
line() { echo "ecriture_$1.ecriture_$1.ecriture_$1.ecriture_$1.ecriture_$1"; }
for k in 1 2; do
  n=$((30000 + 10000 * k))
  printf '%s\n' '$RUN TSTSTP' '$PAR=.' 'OUVRE ECRI 1' "REPETE ECRI 1 $n $(line $k)" 'FIN' \
    '$F21=big.out' "\$PRT=big$k.lis" '$END' >big$k.par
  yes "$(line $k)" | head -n $n >big$k.want
done
: >big.out; ln big.out big.link
for i in 1 2 3 4 5 6 7 8 9 10; do
  "$zevan_test" -R big1.par >out1 2>&1 & p1=$!
  "$zevan_test" -R big2.par >out2 2>&1 & p2=$!
  wait $p1 || bad "one linked output, run $i: first failed"
  wait $p2 || bad "one linked output, run $i: second failed"
  cmp -s big.out big1.want || cmp -s big.out big2.want || bad "one linked output, run $i: blocks mixed"
done

# A run waiting for another's lock on its output (copied over in place) still stops on a
# signal: the output keeps its old content and nothing is left. The thread sanitizer holds a
# signal back while the process is blocked in the wait: under it the check cannot hold.
if nm "$zevan" 2>/dev/null | grep -q __tsan_init; then
  echo "skipped: a signal in a lock wait (the thread sanitizer holds it back)"
else
echo old >held.fac; ln held.fac held.link
deck held.par held.lis held.fac
(exec 9<held.fac; flock 9; exec sleep 30) & holder=$!
sleep 0.3
"$zevan" -R held.par >out 2>err & pid=$!
for _ in $(seq 100); do grep -q "on attend" out && break; sleep 0.1; done
grep -q "on attend" out || bad "lock wait: not said"
kill -TERM $pid
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && bad "lock wait: a signal does not stop it"
kill $holder; wait $holder 2>/dev/null
wait $pid; st=$?
[ $st = 143 ] || bad "lock wait: status $st"
[ "$(cat held.link)" = old ] || bad "lock wait: the output changed"
[ -z "$(leftovers .)" ] || bad "lock wait: left behind: $(leftovers .)"
fi

# Two runs making one new output at once: both end normally, the file is whole.
deck same1.par same1.lis same.fac
deck same2.par same2.lis same.fac
for i in 1 2 3 4 5 6 7 8; do
  rm -f same.fac
  "$zevan" -R same1.par >out1 2>&1 & p1=$!
  "$zevan" -R same2.par >out2 2>&1 & p2=$!
  wait $p1 || bad "same new output, run $i: first failed"
  wait $p2 || bad "same new output, run $i: second failed"
  cmp -s same.fac ref.fac || bad "same new output, run $i: not whole"
done

# Five front-end runs started together in one folder, each on its own library, give what
# each gives alone.
mkdir -p front/alone
vars=(BROWN BLUE HAZEL GREEN)
for k in 1 2 3 4 5; do
  cp "$cases/exchange_export_library/haireye.xpt" front/lib$k.xpt
  cut=$((k % 4))
  list="${vars[*]:$cut} ${vars[*]:0:$cut}"
  printf "LIBNAME X XPORT 'lib%s.xpt';\nPROC ZEVAN MEMBER1=ANCORR DATA=X.HAIREYE OUT1=X.L%s;\nVAR %s; IDEN ID; RUN;\n" \
    $k $k "$list" >front/p$k.sas
  mkdir front/alone/$k; cp front/lib$k.xpt front/p$k.sas front/alone/$k/
  (cd front/alone/$k && "$zevan" -R -++ -9 -A p$k.sas >out 2>&1) || bad "front end alone $k: status $?"
done
cd front
pids=()
for k in 1 2 3 4 5; do "$zevan" -R -++ -9 -A p$k.sas >out$k 2>&1 & pids+=($!); done
for k in 1 2 3 4 5; do
  wait ${pids[$((k - 1))]} || bad "front end together $k: status $?"
  cmp -s lib$k.xpt alone/$k/lib$k.xpt || bad "front end together $k: library differs"
done
cd ..

exit $fail
