#!/usr/bin/env bash
# Reading and writing text at the speed of the machine: three whole runs against what a user
# would pick instead, on the same two cores (taskset), timed alternately (each run over
# before the next starts), the median of REPS runs each, and the factor file's writing rate.
#   1. EXCELLISTE: ANCOMP on a tab-text table of 1,000,000 x 10 (as pandas writes it), NF=2 and
#      no factor file, the whole run, against pandas read_csv alone.
#   2. Writing: the same ANCOMP with NF=5 writing both factor files ($F21 rows, 111 MB, and
#      $F23 columns), against pandas read_csv + sklearn PCA(5), which writes nothing.
#   3. Fixed columns: REGQOX on 1,000,000 x 20 values in F9.3 fields, against R's
#      data.table::fread + lm.
#   4. The factor file written through ECRFAC_rows (bench_tables' BM_EcrfacFactorFile), in MB/s,
#      when a benchmark build is given.
#   5. The EXCELLISTE reading alone (bench_tables' BM_ExcellisteTabText: the table of item 1 read
#      through TABLAF as ANCOMP reads it, from opening the file to the last row in memory), when a
#      benchmark build is given, against pandas read_csv of the same file, alternately too.
# Every zevan binary given is timed in the same sitting (before and after a change, say):
#   bench/io_speed.sh build/zevan [other/zevan ...]
#   BENCH_TABLES="build-bench/bench/bench_tables other/bench_tables" bench/io_speed.sh ...
# Peers: Debian's /usr/bin/python3 with python3-pandas, python3-sklearn, r-base-core,
# r-cran-data.table, on OpenBLAS (libopenblas0-pthread). CORES (default 2,3), REPS (default 5).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevans=()
for z in "${@:-$here/../build/zevan}"; do zevans+=("$(realpath "$z")"); done
cores=${CORES:-2,3}
reps=${REPS:-5}
pin="taskset -c $cores"
export OPENBLAS_NUM_THREADS=2 OMP_NUM_THREADS=2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The tables, with fixed seeds.
/usr/bin/python3 - <<'PY'
import numpy as np, pandas as pd
rng = np.random.default_rng(20261216)
n = 1000000
x = rng.normal(size=(n, 10)) @ rng.normal(size=(10, 10))
d = pd.DataFrame(x.round(4), columns=["v%d" % j for j in range(10)])
d.insert(0, "id", ["R%06d" % i for i in range(n)])
d.to_csv("t.txt", sep="\t", index=False)
rng = np.random.default_rng(20261214)
ni, nj = 1000000, 20
x = rng.normal(0.0, 1.0, (ni, nj)) + np.arange(nj) * 0.5
x[:, 1:] += 0.3 * x[:, :-1]
x[:, -1] = x[:, :-1] @ np.linspace(-1.0, 1.0, nj - 1) + rng.normal(0.0, 0.5, ni)
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
idents = ["".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0)) for i in range(ni)]
np.savetxt("big.dat", x, fmt="%9.3f", delimiter="")
with open("big.dat") as f:
    lines = f.read().split("\n")
with open("big.dat", "w") as f:
    f.write("".join(i + l + "\n" for i, l in zip(idents, lines)))
PY

ancomp_par() {  # $1 name, $2 NF, $3 factor files (STFI/STFJ and units) or nothing
  {
    echo "\$MEM=9000000"
    echo "\$RUN ANCOMP"
    echo "\$PRT=$1.lis"
    echo "\$F11=t.txt"
    [ -n "$3" ] && printf '$F21=rows.fac\n$F23=cols.fac\n'
    echo "\$PAR=."
    echo "TITRE vitesse;"
    echo "PARAM NI=1000000 NJ=10 NF=$2 $3;"
    echo "OPTIONS IMPVP=0 IMPFI=0 IMPFJ=0;"
    echo "EXCELLISTE ID V0 V1 V2 V3 V4 V5 V6 V7 V8 V9;"
    echo "\$END"
  } >"$1.par"
}
ancomp_par read 2 ""
ancomp_par write 5 "STFI=1 STFJ=1"
{
  printf '$RUN REGQOX\n$PRT=regqox.lis\n$F11=big.dat\n$PAR=.\n'
  printf 'TITRE Tableau de 1000000 lignes et 20 variables;\n'
  printf 'PARAM NI=1000000 NIB=1000000 NJ=20;\nOPTIONS;\nLISTE IDEN(1,4)'
  for j in $(seq 1 20); do
    printf ' V%d(%d,9)' "$j" $((5 + 9 * (j - 1)))
    [ $((j % 6)) -eq 0 ] && printf '\n '
  done
  printf ';\n$END\n'
} >regqox.par

cat >pandas_read.py <<'PY'
import sys, time
import pandas as pd
start = time.perf_counter()
d = pd.read_csv("t.txt", sep="\t")
print("%.3f" % (time.perf_counter() - start))
PY
cat >pandas_pca.py <<'PY'
import sys, time
import numpy as np, pandas as pd
from sklearn.decomposition import PCA
start = time.perf_counter()
d = pd.read_csv("t.txt", sep="\t")
x = d.iloc[:, 1:].to_numpy()
x = (x - x.mean(axis=0)) / x.std(axis=0)
PCA(n_components=5, svd_solver="full").fit(x)
print("%.3f" % (time.perf_counter() - start))
PY
cat >fread_lm.R <<'R'
suppressMessages(library(data.table))
t <- system.time({
  # fread finds the columns by the blanks between them (every F9.3 field begins with one)
  x <- fread("big.dat", header = FALSE)
  fit <- lm(V21 ~ ., data = x[, -1])
})
cat(sprintf("%.3f\n", t[["elapsed"]]))
R

zevan_run() {  # $1 binary, $2 protocol name: prints the wall time
  local s e
  s=$(now)
  $pin "$1" -R "$2.par" >/dev/null 2>&1
  e=$(now)
  grep -q "FIN NORMALE DU PROGRAMME" "$2.lis" || { echo "zevan run $2 failed" >&2; exit 1; }
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f\n", e - s }'
}

benches=(${BENCH_TABLES:-})
reading_alone() {  # $1 bench_tables: prints the wall time of one reading, in seconds
  ZEVAN_BENCH_TAB_TEXT="$work/t.txt" $pin "$1" --benchmark_filter=ExcellisteTabText 2>/dev/null |
    awk '/^BM_ExcellisteTabText/ { printf "%.3f\n", $2 / 1000 }'
}

declare -A times
for rep in $(seq 1 "$reps"); do
  for k in "${!benches[@]}"; do
    times[alone_$k]+="$(reading_alone "${benches[$k]}") "
    times[peer_alone]+="$($pin /usr/bin/python3 pandas_read.py) "
  done
  for k in "${!zevans[@]}"; do
    times[read_$k]+="$(zevan_run "${zevans[$k]}" read) "
    times[peer_read]+="$($pin /usr/bin/python3 pandas_read.py) "
    times[write_$k]+="$(zevan_run "${zevans[$k]}" write) "
    times[peer_write]+="$($pin /usr/bin/python3 pandas_pca.py) "
    times[regqox_$k]+="$(zevan_run "${zevans[$k]}" regqox) "
    times[peer_regqox]+="$($pin Rscript fread_lm.R) "
  done
done
med() { tr ' ' '\n' <<<"${times[$1]}" | grep . | median; }
echo "cores $cores, median of $reps alternated runs (seconds)"
printf '%-48s %8s\n' "pandas read_csv" "$(med peer_read)"
printf '%-48s %8s\n' "pandas read_csv + sklearn PCA(5)" "$(med peer_write)"
printf '%-48s %8s\n' "R fread + lm" "$(med peer_regqox)"
for k in "${!zevans[@]}"; do
  echo "${zevans[$k]}"
  for c in "read:peer_read:ANCOMP EXCELLISTE 1e6 x 10, NF=2" \
           "write:peer_write:ANCOMP 1e6 x 10, NF=5, both factor files" \
           "regqox:peer_regqox:REGQOX 1e6 x 20 fixed columns"; do
    IFS=: read -r mine peer label <<<"$c"
    z=$(med "${mine}_$k")
    p=$(med "$peer")
    awk -v l="$label" -v z="$z" -v p="$p" 'BEGIN { printf "  %-46s %8.3f  ratio %.2f\n", l, z, z / p }'
  done
  ls -l rows.fac | awk '{ printf "  rows factor file: %d bytes\n", $5 }'
done

for k in "${!benches[@]}"; do
  z=$(med "alone_$k")
  p=$(med peer_alone)
  echo "${benches[$k]}"
  awk -v z="$z" -v p="$p" 'BEGIN { printf "  %-46s %8.3f  ratio %.2f (read_csv %.3f)\n", "EXCELLISTE reading alone 1e6 x 10", z, z / p, p }'
done

for b in ${BENCH_TABLES:-}; do
  echo "$b"
  $pin "$b" --benchmark_filter=EcrfacFactorFile --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median" | sed 's/^/  /'
done
