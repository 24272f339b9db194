#!/usr/bin/env bash
# Limits of the host end a run with a message and status 1, never a silent kill: a
# listing that passes the file-size limit, a data file with no line end.
set -u
zevan=$1
cases=$(cd "$(dirname "$0")/../protocols" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$cases/ancorr_listing/prot.par" "$cases/ancorr_listing/"*.dat .
fail=0
(ulimit -f 2; exec "$zevan" -R prot.par </dev/null >stdout 2>stderr)
st=$?
[ "$st" = 1 ] || { echo "file-size limit: status $st, expected 1"; fail=1; }
grep -q "ERREUR EN ECRITURE DU FICHIER" haireye.lis || grep -q "ERREUR en ecriture" stdout ||
  { echo "file-size limit: no message"; head -n 5 stdout; fail=1; }
# A data table that is one sparse line of 32 MiB.
truncate -s 32M nolineend.dat
sed -e 's/^\$F11=haireye.dat/$F11=nolineend.dat/' prot.par >sparse.par
("$zevan" -R sparse.par </dev/null >stdout2 2>stderr2)
st=$?
[ "$st" = 1 ] || { echo "line without end: status $st, expected 1"; head -n 5 stderr2; fail=1; }
exit $fail
