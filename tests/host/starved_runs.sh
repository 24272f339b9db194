#!/usr/bin/env bash
# Runs starved of memory or of disk space. Under a limit of the address space (prlimit --as)
# at many levels, a run that ends by itself, on an allocation that failed anywhere, ends with
# status 0 or 1 and leaves none of its temporaries behind. On a small file system filled to
# every level, its console and run log elsewhere, however the run ends (a listing, a work
# file or an output that the disk refuses) the console and the run log say why in their
# last line, and nothing of the run's is left. The disk needs a file system of its own (a
# tmpfs mounted as root): that part is skipped otherwise.
set -u
zevan=$1
cases=$(cd "$(dirname "$0")/../protocols" && pwd)
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d)
disk=$work/disk
mounted=0
trap 'cd /; [ $mounted = 1 ] && umount "$disk"; rm -rf "$work"' EXIT
export ZEVAN_CLOCK="2026-01-02 10:20:30.40"
fail=0
tried=0
bad() { echo "$*"; fail=1; }
ancorr() {  # $1 listing, $2 row factors
  printf '%s\n' '$RUN ANCORR' "\$PRT=$1" '$F11=haireye.dat' "\$F21=$2" '$PAR=.' \
    'TITRE Couleur des cheveux et des yeux;' 'PARAM NI=4 NJ=4 NF=3 STFI=1;' \
    'OPTIONS IOUT=1 IMPVP=3 IMPFI=3 IMPFJ=3;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);'
}
# Makes the two-step protocol two.par and its table in the current folder.
two_steps() {
  cp "$cases/ancorr_listing/haireye.dat" .
  { ancorr a.lis a.fac; ancorr b.lis b.fac; echo '$END'; } >two.par
}

# 1. Memory. The limits start at the least address space in which the executable starts (it
# maps its shared libraries, ICU's data among them, before it does anything): 12000 KB and up,
# by 2000 KB.
start_kb=12000
if command -v prlimit >/dev/null; then
  printf '%s\n' '$END' >"$work/end.par"
  while [ $start_kb -lt 200000 ] &&
    ! (cd "$work" && prlimit --as=$((start_kb * 1024)) "$zevan" -R end.par >/dev/null 2>&1); do
    start_kb=$((start_kb + 2000))
  done
fi
if command -v prlimit >/dev/null; then
  mkdir "$work/memory" && cd "$work/memory" && two_steps
  for kb in $(seq $start_kb 200 $((start_kb + 14000))); do
    rm -f a.* b.*
    timeout 30 prlimit --as=$((kb * 1024)) "$zevan" -R two.par >out 2>err
    st=$?
    left=$(ls -A | grep zevan | tr '\n' ' ')
    if [ $st = 0 ] || [ $st = 1 ]; then
      tried=$((tried + 1))
      [ -z "$left" ] || bad "memory limit ${kb} KB, status $st: left behind: $left"
      # A step stopped while its lines were read is not started again on the lines after.
      runs=$(grep -c 'appel de' out)
      [ "$runs" -le 2 ] || bad "memory limit ${kb} KB: $runs steps run of the protocol's 2"
      # A memory shortfall ends its program only; whatever ended the run, its last line
      # names the steps that ended on an error.
      if grep -q "MANQUE DE PLACE MEMOIRE" a.lis out 2>/dev/null; then
        [ "$runs" = 2 ] || bad "memory limit ${kb} KB: a memory shortfall of step 1 ended the run"
      fi
      if [ $st = 1 ] && [ "$runs" -ge 1 ]; then
        grep -q "terminees\? sur une erreur: ANCORR (etape" out ||
          bad "memory limit ${kb} KB: the failed steps are not named: $(tail -n 2 out)"
      fi
    fi
    rm -rf .*zevan-* zevan-*  # what a crash (not an end of the run's own) may leave
  done
  # Below what a step needs, the run cannot start: at every limit it says so in one way, with
  # status 1, whether the tables built as the program loads, the run's state or the monitor's
  # first lines lacked the memory (below these the system's loader itself refuses it).
  # A sanitizer's build cannot start in so little address space: nothing to try there.
  if nm "$zevan" 2>/dev/null | grep -q '__[at]san_init'; then
    echo "skipped: starts below what a step needs (a sanitizer's build)"
    starts=""
  else
    starts=$(seq $((start_kb - 2048)) 128 $((start_kb + 1024)))
  fi
  for kb in $starts; do
    timeout 30 prlimit --as=$((kb * 1024)) "$zevan" -R two.par >out 2>&1
    st=$?
    grep -q 'error while loading shared libraries' out && continue
    [ $st = 1 ] || [ $st = 0 ] || bad "memory limit ${kb} KB: status $st: $(tail -n 1 out)"
    if grep -q 'ERREUR interne\|terminate called' out; then
      bad "memory limit ${kb} KB: the shortfall is not said as such: $(tail -n 1 out)"
    fi
    rm -rf .*zevan-* zevan-*
  done
  # A step whose first array the memory cannot give (before it read its lines) ends on an
  # error; the monitor lines after its lines still count: a $MEM for the next step, and a
  # $INC that holds it, run it with the size they give.
  mkdir "$work/shortfall" && cd "$work/shortfall" && cp "$cases/ancorr_listing/haireye.dat" .
  { echo '$MEM=99999999'; ancorr a.lis a.fac; echo '$MEM=20000'; ancorr b.lis b.fac
    echo '$MEM=99999999'; ancorr c.lis c.fac; echo '$INC=inc.par'; echo '$END'; } >mem.par
  { echo '$MEM=20000'; ancorr d.lis d.fac; } >inc.par
  timeout 60 prlimit --as=200000000 "$zevan" -R mem.par >out 2>&1; st=$?
  # A sanitizer's build does not start in so little address space (its shadow, or its own
  # allocator before it, finds no room): nothing to try there.
  if nm "$zevan" 2>/dev/null | grep -q '__[at]san_init' || grep -q ReserveShadowMemoryRange out; then
    echo "skipped: a memory shortfall then \$MEM and \$INC (no start in 200 MB)"
  else
  [ $st = 1 ] && [ "$(grep -c 'appel de' out)" = 4 ] && [ -s b.fac ] && [ -s d.fac ] &&
    [ "$(tail -n 1 out)" = "Etapes terminees sur une erreur: ANCORR (etape 1), ANCORR (etape 3)." ] ||
    bad "memory shortfall, then \$MEM and \$INC: status $st, $(grep -c 'appel de' out) steps, $(tail -n 1 out)"
  fi
  # On two processors, a tab-text table (its rows folded on a thread beside the reading)
  # then a fixed-column one: a thread that the limit does not let start is done without,
  # and a step that the memory cannot serve says so; the run always goes on to its second
  # step, and a listing that ends normally is the one the run gives without a limit.
  if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
    mkdir "$work/threads" && cd "$work/threads" && cp "$examples/haireye_tab.txt" .
    cp "$cases/ancorr_listing/haireye.dat" .
    { printf '%s\n' '$RUN ANCORR' '$PRT=a.lis' '$F11=haireye_tab.txt' '$PAR=.' \
        'TITRE Texte a tabulations;' 'PARAM NI=4 NJ=4 NF=3;' 'OPTIONS IOUT=1 IMPVP=3;' \
        'EXCELLISTE HAIR BROW LIGH HAZE GREE;'
      ancorr b.lis b.fac; echo '$END'; } >two.par
    taskset -c 0-1 "$zevan" -R two.par >out 2>&1 || bad "two processors: status $?"
    mv a.lis a.ref; mv b.lis b.ref
    # A sanitizer's build does not start in so little address space: nothing to try there.
    timeout 30 prlimit --as=$((64 << 20)) "$zevan" -R two.par >/dev/null 2>&1
    [ $? -le 1 ] && levels=$(seq $start_kb 1000 $((start_kb + 20000))) || levels=
    [ -n "$levels" ] || echo "skipped: memory limits on two processors (no start in 64 MB)"
    for kb in $levels; do
      rm -f a.lis b.lis b.fac
      timeout 30 taskset -c 0-1 prlimit --as=$((kb * 1024)) "$zevan" -R two.par >out 2>&1
      st=$?
      [ $st = 0 ] || [ $st = 1 ] || bad "two processors, ${kb} KB: status $st"
      grep -q "ERREUR interne" out && bad "two processors, ${kb} KB: $(grep "ERREUR interne" out)"
      [ "$(grep -c "appel de ANCORR" out)" -ge 2 ] || bad "two processors, ${kb} KB: no second step"
      for l in a b; do
        if grep -q "FIN NORMALE" $l.lis 2>/dev/null; then
          cmp -s $l.lis $l.ref || bad "two processors, ${kb} KB: $l.lis differs"
        elif [ -e $l.lis ]; then
          grep -q -E "MANQUE DE MEMOIRE|MEMOIRE INSUFFISANTE" $l.lis || bad "two processors, ${kb} KB: $l.lis says no why"
        fi
      done
    done
  else
    echo "skipped: memory limits on two processors (one processor, or no taskset)"
  fi
else
  echo "skipped: memory limits (no prlimit)"
fi

# 2. Disk space.
mkdir "$disk"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k zevan-test "$disk" 2>/dev/null; then
  mounted=1
  cd "$disk" && two_steps
  ended=0
  for fill in $(seq 0 4 60); do
    rm -f a.* b.* fill
    [ "$fill" -gt 0 ] && dd if=/dev/zero of=fill bs=1k count="$fill" 2>/dev/null
    timeout 60 "$zevan" -R -L="$work/run.log" two.par >"$work/out" 2>"$work/err"
    st=$?
    tried=$((tried + 1))
    last_out=$(tail -n 1 "$work/out")
    last_log=$(tail -n 1 "$work/run.log")
    case "$last_out" in "Execution terminee"* | "Etape"*) ;; *) bad "fill $fill KB: status $st, the console ends on: $last_out" ;; esac
    case "$last_log" in "Execution terminee"* | "Etape"*) ;; *) bad "fill $fill KB: status $st, the run log ends on: $last_log" ;; esac
    [ $st = 0 ] || ended=$((ended + 1))
    left=$(ls -A | grep -E 'zevan')
    [ -z "$left" ] || bad "fill $fill KB: left behind: $left"
  done
  [ $ended -gt 0 ] || bad "no level of the disk made the run fail: the test tries nothing"
  # An endless stream read into a full disk (its copy, the step's work files): the step
  # ends with a message and the run says why, instead of reading on for ever.
  rm -f a.* b.* fill
  printf '%s\n' '$RUN ANCORR' '$PRT=e.lis' '$F11=/dev/stdin' '$F21=e.fac' '$PAR=.' \
    'TITRE Flot sans fin;' 'PARAM NI=1000000000 NJ=4 NF=2 STFI=1;' 'OPTIONS IOUT=0;' \
    'LISTE IDEN(1,4) BROW(5,8) BLUE(13,8) HAZE(21,8) GREE(29,8);' '$END' >endless.par
  yes 'ROWS      10      20      30      40' |
    timeout 60 "$zevan" -R -L="$work/run.log" endless.par >"$work/out" 2>"$work/err"
  st=${PIPESTATUS[1]}
  [ "$st" = 1 ] || bad "endless stream, full disk: status $st"
  grep -q "^Execution terminee suite a erreur" "$work/out" &&
    [ "$(tail -n 1 "$work/out")" = "Etape terminee sur une erreur: ANCORR (etape 1)." ] ||
    bad "endless stream, full disk: the console ends on: $(tail -n 2 "$work/out")"
  left=$(ls -A | grep -E 'zevan')
  [ -z "$left" ] || bad "endless stream, full disk: left behind: $left"
else
  echo "skipped: a full disk (no small file system can be mounted here)"
fi
[ $tried -gt 0 ] || exit 77
exit $fail
