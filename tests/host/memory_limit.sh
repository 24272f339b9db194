#!/usr/bin/env bash
# Runs under a limit of their address space (prlimit --as) at many levels: a run that ends
# by itself, on an allocation that failed anywhere, ends with status 0 or 1 and leaves none
# of its temporaries (an output's new content, its work folder) behind it.
set -u
zevan=$1
cases=$(cd "$(dirname "$0")/../protocols" && pwd)
command -v prlimit >/dev/null || { echo "skipped: no prlimit"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export ZEVAN_CLOCK="2026-01-02 10:20:30.40"
fail=0
bad() { echo "$*"; fail=1; }
cp "$cases/ancorr_listing/haireye.dat" .
ancorr() {  # $1 listing, $2 row factors
  printf '%s\n' '$RUN ANCORR' "\$PRT=$1" '$F11=haireye.dat' "\$F21=$2" '$PAR=.' \
    'TITRE Couleur des cheveux et des yeux;' 'PARAM NI=4 NJ=4 NF=3 STFI=1;' \
    'OPTIONS IOUT=1 IMPVP=3 IMPFI=3 IMPFJ=3;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);'
}
{ ancorr a.lis a.fac; ancorr b.lis b.fac; echo '$END'; } >two.par
ends=0
for kb in $(seq 12000 200 26000); do
  rm -f a.* b.*
  timeout 30 prlimit --as=$((kb * 1024)) "$zevan" -R two.par >out 2>err
  st=$?
  left=$(ls -A | grep zevan | tr '\n' ' ')
  if [ $st = 0 ] || [ $st = 1 ]; then
    ends=$((ends + 1))
    [ -z "$left" ] || bad "limit ${kb} KB, status $st: left behind: $left"
  fi
  rm -rf .*zevan-* zevan-*  # what a crash (not an end of the run's own) may leave
done
[ $ends -gt 0 ] || { echo "skipped: no run started under these limits"; exit 77; }
exit $fail
