#!/usr/bin/env bash
# Speed of a principal component analysis of a tab-text table, as pandas writes it (an
# identifier column, then 10 columns of numbers with four decimals): one whole zevan run of
# ANCOMP reading the file through EXCELLISTE, against pandas read_csv(sep="\t") followed by a
# PCA of the same standardised columns (sklearn), timed inside Python once pandas and sklearn
# are imported. Both on one thread (OMP_NUM_THREADS=1, OPENBLAS_NUM_THREADS=1, taskset -c 0),
# timed alternately (each run over before the next starts), the best of five runs each (the
# machine may be shared), at 250,000, 500,000 and 1,000,000 rows: the ratio must stay at most
# 0.5 and the times grow linearly. The first two eigenvalues of both
# are printed, to see that the two computed the same analysis. Then the front end's reader
# (zevan -++, ANCOMP on a ZEVANXCL data set) at 25,000, 50,000 and 99,999 rows, its limit.
#   bench/tab_text_speed.sh [path/to/zevan]      (default: build/zevan; needs Debian's
#   python3-pandas, python3-sklearn, python3-numpy)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
one_cpu="taskset -c 0"
seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }

# The tables, with a fixed seed.
/usr/bin/python3 - <<'PY'
import numpy as np, pandas as pd
rng = np.random.default_rng(20261216)
n = 1000000
x = rng.normal(size=(n, 10)) @ rng.normal(size=(10, 10))
d = pd.DataFrame(x.round(4), columns=["v%d" % j for j in range(10)])
d.insert(0, "id", ["R%06d" % i for i in range(n)])
for rows in (250000, 500000, 1000000, 25000, 50000, 99999):
    d.head(rows).to_csv("t%d.txt" % rows, sep="\t", index=False)
PY

cat >pandas_pca.py <<'PY'
import sys, time
import numpy as np, pandas as pd
from sklearn.decomposition import PCA
name = sys.argv[1]
start = time.perf_counter()
d = pd.read_csv(name, sep="\t")
x = d.iloc[:, 1:].to_numpy()
x = (x - x.mean(axis=0)) / x.std(axis=0)
pca = PCA(n_components=2, svd_solver="full").fit(x)
seconds = time.perf_counter() - start
n = x.shape[0]
values = pca.explained_variance_ * (n - 1) / n  # eigenvalues of the correlation matrix
print("%.3f %.5f %.5f" % (seconds, values[0], values[1]))
PY

for n in 250000 500000 1000000; do
  cat >"a$n.par" <<PAR
\$MEM=9000000
\$RUN ANCOMP
\$PRT=a$n.lis
\$F11=t$n.txt
\$PAR=.
TITRE vitesse;
PARAM NI=$n NJ=10 NF=2;
OPTIONS IMPVP=0 IMPFI=0 IMPFJ=0;
EXCELLISTE ID V0 V1 V2 V3 V4 V5 V6 V7 V8 V9;
\$END
PAR
  best_z=999 best_p=999 p_values=
  for rep in 1 2 3 4 5; do
    start=$(date +%s.%N)
    $one_cpu "$zevan" -R "a$n.par" >/dev/null
    end=$(date +%s.%N)
    grep -q "FIN NORMALE DU PROGRAMME ANCOMP" "a$n.lis" || { echo "zevan run failed"; exit 1; }
    z=$(seconds "$start" "$end")
    # Waited for to its exit: a Python still tearing down on the same CPU would slow the next
    # zevan run.
    pandas_out=$($one_cpu /usr/bin/python3 pandas_pca.py "t$n.txt")
    read -r p v1 v2 <<<"$pandas_out"
    p_values="$v1 $v2"
    best_z=$(awk -v a="$best_z" -v b="$z" 'BEGIN { print (b < a ? b : a) }')
    best_p=$(awk -v a="$best_p" -v b="$p" 'BEGIN { print (b < a ? b : a) }')
  done
  z_values=$(grep -A6 "VAL(1)" "a$n.lis" | awk '$1 == "!" && $2 ~ /^[12]$/ { printf "%s ", $4 }')
  printf "%8d rows: zevan %6.3f s, pandas+PCA %6.3f s, ratio %.2f  eigenvalues zevan %s pandas %s\n" \
    "$n" "$best_z" "$best_p" "$(awk -v a="$best_z" -v b="$best_p" 'BEGIN { print a / b }')" \
    "$z_values" "$p_values"
done

# The front end: the data set converted and the step run, in one process.
for n in 25000 50000 99999; do
  cat >"prog$n.sas" <<SAS
LIBNAME T ZEVANXCL 't$n.txt';
PROC ZEVAN MEMBER1=ANCOMP DATA=T.BIG;
PARAM NF=2;
VAR V0 V1 V2 V3 V4 V5 V6 V7 V8 V9; IDEN ID; RUN;
SAS
  rm -f '$$$$$001.L1'
  start=$(date +%s.%N)
  $one_cpu "$zevan" -++ -R "prog$n.sas" >out.txt || { tail -5 out.txt; exit 1; }
  end=$(date +%s.%N)
  grep -q "FIN NORMALE DU PROGRAMME ANCOMP" out.txt || { echo "front-end run failed"; exit 1; }
  printf "%8d rows: zevan -++ (front end and ANCOMP) %6.3f s\n" "$n" "$(seconds "$start" "$end")"
done
