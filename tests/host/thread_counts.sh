#!/usr/bin/env bash
# The factorial and classification programs give the same bytes on one processor and on every
# processor the process may run on: each protocol case that runs one of them, and generated
# tables large enough for the kernels to share their work, run under `taskset` on the first
# processor and then unpinned; every file each run leaves, and its console output, must match.
#   thread_counts.sh ZEVAN ZEVAN_TEST PROTOCOLS_DIR
set -u
zevan=$(realpath "$1"); zevan_test=$(realpath "$2"); cases=$(realpath "$3")
command -v taskset >/dev/null || { echo "skipped: no taskset"; exit 77; }
cpus=$(taskset -pc $$ | sed 's/.*: *//')
first=$(sed 's/[-,].*//' <<<"$cpus")
if [ "$cpus" = "$first" ]; then
  echo "skipped: the process may run on one processor only ($cpus)"; exit 77
fi
programs='ACMSPE|ACMULT|ACPPON|ANADIS|ANCOMP|ANCORR|DSCORR|GRAFAC|STOFAC|BOULOP|CAH2CO|CAH2IN|CAHDIS|CAHVOR|CLACAH|COMPQU|HISTPR|IMPCAH|NUEDYN|SIMCAH|SUPCAH|ZOZEVA|REGQOX'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$cases/case_inputs.sh"

# Generated cases: a 300 x 500 count table (correspondences), a 1000 x 500 measurement table
# (principal components), 20,000 points in 5 dimensions (dynamic clouds), 20,000 rows of 40
# fixed columns (regression: rows read ahead, moments shared).
big=$work/generated
mkdir -p "$big"
cd "$big"
awk 'BEGIN {
  srand(20261216)
  for (i = 0; i < 300; i++) {
    line = sprintf("R%03d", i)
    for (j = 0; j < 500; j++) line = line sprintf("%4d", rand() < 0.3 ? int(rand() * (1 + j % 7) * (1 + i % 5)) : 0)
    print line > "counts.dat"
  }
  for (i = 0; i < 1000; i++) {
    line = sprintf("M%03d", i)
    for (j = 0; j < 500; j++) line = line sprintf("%9.4f", (rand() - 0.5) * (1 + j % 9) + (i % 13) * (j % 3))
    print line > "measures.dat"
  }
  for (i = 0; i < 60000; i++) {
    c = i % 7
    printf "P%03d%15.8E%15.8E", i % 1000, 0.0, 1.0 > "points.fac"
    for (j = 0; j < 5; j++) printf "%15.8E%s", c * (j + 1) % 5 + rand() * 3, (j == 2 ? "\n" : "") > "points.fac"
    printf "\n" > "points.fac"
  }
  for (i = 0; i < 20000; i++) {
    line = sprintf("Q%03d", i % 1000); y = 0
    for (j = 0; j < 39; j++) { v = (rand() - 0.5) * (1 + j % 5) + j; y += v * (j % 3 - 1); line = line sprintf("%9.3f", v) }
    print line sprintf("%9.3f", y + rand()) > "regress.dat"
  }
}' </dev/null
cat >"$big/prot.par" <<'PAR'
$RUN ANCORR
$PRT=ancorr.lis
$F11=counts.dat
$F21=rows.fac
$F23=cols.fac
$PAR=.
TITRE Comptages;
PARAM NI=300 NJ=500 NF=5 STFI=1 STFJ=1;
OPTIONS IOUT=0 IMPVP=2 IMPFI=1 IMPFJ=1;
FLISTE V1-V100;
(A4,500F4.0);
$RUN ANCOMP
$PRT=ancomp.lis
$F11=measures.dat
$F21=prows.fac
$PAR=.
TITRE Mesures;
PARAM NI=1000 NJ=500 NF=5 STFI=1;
OPTIONS IOUT=0 IMPVP=2 IMPFI=1 IMPFJ=1;
FLISTE V1-V100;
(A4,500F9.4);
$RUN NUEDYN
$PRT=nuedyn.lis
$F11=points.fac
$F21=points.par
$PAR=.
TITRE Points;
PARAM NI=60000 NJ=5 IOPT=1 NCL=7 NFORT=60 LECNO=-1 STAF=1;
OPTIONS NTIR=2 NETAL=5 NITER=10 ISORT=0;
$RUN REGQOX
$PRT=regqox.lis
$F11=regress.dat
$PAR=.
TITRE Regression;
PARAM NI=20000 NIB=20000 NJ=40 NMOY=1;
OPTIONS;
FLISTE V1-V40;
(A4,40F9.3);
$END
PAR

# Runs a case folder in a fresh folder, under the given command prefix.
run() {
  local dir=$1 out=$2 exe=$zevan args="-R prot.par" clock="2026-01-02 10:20:30.40"
  shift 2
  mkdir -p "$out"
  copy_case_inputs "$dir" "$out"
  [ -e "$dir/test-programs" ] && exe=$zevan_test
  [ -f "$dir/args" ] && args=$(head -n 1 "$dir/args")
  [ -f "$dir/clock" ] && clock=$(head -n 1 "$dir/clock")
  local input=/dev/null
  [ -f "$dir/stdin" ] && input=$dir/stdin
  (cd "$out" && ZEVAN_CLOCK="$clock" timeout 120 "$@" "$exe" $args <"$input" >stdout 2>stderr)
  echo $? >"$out/.status"
}

# The runs, four at a time.
selected=()
for dir in "$cases"/*/ "$big"/; do
  dir=${dir%/}
  [ -f "$dir/prot.par" ] || continue
  [ -f "$dir/devices" ] && continue
  grep -Eq "^\\\$RUN +($programs)\b" "$dir/prot.par" || continue
  selected+=("$dir")
done
for dir in "${selected[@]}"; do
  name=$(basename "$dir")
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
  run "$dir" "$work/one/$name" taskset -c "$first" &
  run "$dir" "$work/all/$name" &
done
wait

fail=0
for dir in "${selected[@]}"; do
  name=$(basename "$dir")
  for f in $(cd "$work/one/$name" && find . -type f | sort); do
    a=$work/one/$name/$f b=$work/all/$name/$f
    if [ -f "$dir/mask.sed" ]; then
      sed -f "$dir/mask.sed" "$a" >"$work/a.masked"; a=$work/a.masked
      sed -f "$dir/mask.sed" "$b" >"$work/b.masked" 2>/dev/null; b=$work/b.masked
    fi
    if ! cmp -s "$a" "$b"; then
      echo "$name: $f differs between processor $first and processors $cpus"; fail=1
    fi
  done
done
grep -q "FIN NORMALE DU PROGRAMME NUEDYN" "$work/all/generated/nuedyn.lis" ||
  { echo "generated: the dynamic clouds did not end normally"; fail=1; }
grep -q "FIN NORMALE DU PROGRAMME" "$work/all/generated/regqox.lis" ||
  { echo "generated: the regression did not end normally"; fail=1; }
echo "${#selected[@]} cases compared on processor $first and on processors $cpus"
exit $fail
