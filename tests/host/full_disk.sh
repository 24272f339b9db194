#!/usr/bin/env bash
# A run on a small file system filled to every level, its console and run log elsewhere:
# however the run ends (a listing, a work file or an output that the disk refuses), the
# console and the run log say why in their last line, and the run leaves no temporary of
# its own behind. Needs a file system of its own: a tmpfs mounted as root; skipped otherwise.
set -u
zevan=$1
cases=$(cd "$(dirname "$0")/../protocols" && pwd)
work=$(mktemp -d)
disk=$work/disk
mkdir "$disk"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k zevan-test "$disk" 2>/dev/null; then
  rm -rf "$work"
  echo "skipped: no small file system can be mounted here"
  exit 77
fi
trap 'cd /; umount "$disk"; rm -rf "$work"' EXIT
fail=0
bad() { echo "$*"; fail=1; }
export ZEVAN_CLOCK="2026-01-02 10:20:30.40"

cd "$disk"
cp "$cases/ancorr_listing/haireye.dat" .
ancorr() {  # $1 listing, $2 row factors
  printf '%s\n' '$RUN ANCORR' "\$PRT=$1" '$F11=haireye.dat' "\$F21=$2" '$PAR=.' \
    'TITRE Couleur des cheveux et des yeux;' 'PARAM NI=4 NJ=4 NF=3 STFI=1;' \
    'OPTIONS IOUT=1 IMPVP=3 IMPFI=3 IMPFJ=3;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);'
}
{ ancorr a.lis a.fac; ancorr b.lis b.fac; echo '$END'; } >two.par
ended=0
for fill in $(seq 0 4 60); do
  rm -f a.* b.* fill
  [ "$fill" -gt 0 ] && dd if=/dev/zero of=fill bs=1k count="$fill" 2>/dev/null
  timeout 60 "$zevan" -R -L="$work/run.log" two.par >"$work/out" 2>"$work/err"
  st=$?
  last_out=$(tail -n 1 "$work/out")
  last_log=$(tail -n 1 "$work/run.log")
  case "$last_out" in "Execution terminee"*) ;; *) bad "fill $fill KB: status $st, the console ends on: $last_out" ;; esac
  case "$last_log" in "Execution terminee"*) ;; *) bad "fill $fill KB: status $st, the run log ends on: $last_log" ;; esac
  [ $st = 0 ] || ended=$((ended + 1))
  left=$(ls -A | grep -E 'zevan')
  [ -z "$left" ] || bad "fill $fill KB: left behind: $left"
done
[ $ended -gt 0 ] || bad "no level of the disk made the run fail: the test tries nothing"
exit $fail
