#!/usr/bin/env bash
# Times correspondence analyses of large generated count tables, zevan against numpy on
# OpenBLAS, both pinned to the same processors (CPUS, "0,1" by default) with OpenBLAS allowed
# as many threads as there are processors. The pair runs alternately, REPS times (3 by
# default); the medians and their ratio are printed.
#
# The cases, each CASE "rows columns NF kind":
#   2000 2000 5 dense     counts of every cell (expovariate, row and column rates)
#   4000 4000 10 sparse   counts with most cells 0 (about 5 % non-zero, geometric)
#   1000 1000 400 dense
# zevan: one whole run (NF axes, margins, factor tables and factor files, no plots). numpy:
# pandas read of the same file, the standardised residuals, their cross-product, every
# eigenvalue and vector by scipy.linalg.eigh, the row and column coordinates on NF axes.
#   [CPUS=0,1] [REPS=3] bench/ancorr_openblas_speed.sh [path/to/zevan] [case ...]
#   e.g. bench/ancorr_openblas_speed.sh build/zevan "2000 2000 5 dense"
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
shift || true
if [ $# -eq 0 ]; then
  set -- "2000 2000 5 dense" "4000 4000 10 sparse" "1000 1000 400 dense"
fi
cpus=${CPUS:-0,1}
reps=${REPS:-3}
ncpu=$(awk -F, '{ print NF }' <<<"$cpus")
export OPENBLAS_NUM_THREADS=$ncpu OMP_NUM_THREADS=$ncpu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >gen.py <<'PY'
import sys
import numpy as np
ni, nj, nf, kind = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rng = np.random.default_rng(20261216)
if kind == "dense":
    col = rng.uniform(0.5, 8.0, nj)
    row = rng.uniform(0.3, 3.0, ni)
    x = np.minimum(999, np.floor(rng.exponential(np.outer(row, col))))
else:
    # Most cells 0: a cell is non-zero with a probability of about 5 %, larger for some rows
    # and columns; every row and column holds at least one count.
    p = np.outer(rng.uniform(0.02, 0.08, ni), rng.uniform(0.5, 1.5, nj))
    x = np.where(rng.random((ni, nj)) < p, rng.geometric(0.3, (ni, nj)), 0)
    x[np.arange(ni), rng.integers(0, nj, ni)] += 1
    x[rng.integers(0, ni, nj), np.arange(nj)] += 1
    x = np.minimum(999, x)
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.dat", "w") as out:
    fmt = "%4d" * nj + "\n"
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        out.write(ident + fmt % tuple(int(v) for v in x[i]))
with open("big.par", "w") as par:
    par.write("$RUN ANCORR\n$PRT=big.lis\n$F11=big.dat\n$F21=rows.fac\n$F23=cols.fac\n$PAR=.\n")
    par.write("TITRE Tableau de %d lignes et %d colonnes;\n" % (ni, nj))
    par.write("PARAM NI=%d NJ=%d NF=%d STFI=1 STFJ=1;\n" % (ni, nj, nf))
    par.write("OPTIONS IOUT=0 IMPVP=2 IMPFI=1 IMPFJ=1;\n")
    # A list card names at most 298 variables: the format reads all NJ, the first 100 named.
    par.write("FLISTE V1-V100;\n(A4,%dF4.0);\n$END\n" % nj)
PY
cat >peer.py <<'PY'
# The same correspondence analysis by numpy and scipy on OpenBLAS.
import sys
import numpy as np
import pandas as pd
import scipy.linalg
nj, nf = int(sys.argv[2]), int(sys.argv[3])
# Counts below 1000 in I4 fields leave a blank before every value.
x = pd.read_csv(sys.argv[1], sep=r"\s+", header=None).iloc[:, 1:].to_numpy(float)
p = x / x.sum()
r = p.sum(axis=1)
c = p.sum(axis=0)
s = (p - np.outer(r, c)) / np.sqrt(r)[:, None] / np.sqrt(c)[None, :]
w, v = scipy.linalg.eigh(s.T @ s)
w, v = w[::-1], v[:, ::-1]
cols = v[:, :nf] * np.sqrt(np.maximum(w[:nf], 0)) / np.sqrt(c)[:, None]
rows = (p / r[:, None]) @ (v[:, :nf] / np.sqrt(c)[:, None])
PY

elapsed() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

if ! /usr/bin/python3 -c 'import numpy, pandas, scipy' 2>/dev/null; then
  echo "numpy, pandas and scipy are needed for the reference timing"; exit 1
fi
echo "processors: $cpus; OpenBLAS threads: $OPENBLAS_NUM_THREADS; $reps runs of each, alternately"
# numpy.show_config() names only the BLAS numpy was built against; the library it loads is
# the one Debian's alternatives point to, which threadpoolctl (with scikit-learn) reports.
/usr/bin/python3 - <<'PY' 2>/dev/null || true
import numpy, scipy.linalg
from threadpoolctl import threadpool_info
for lib in threadpool_info():
    print("numpy %s loads %s %s (%s), %d threads" % (numpy.__version__, lib.get("internal_api"),
          lib.get("version"), lib.get("filepath"), lib.get("num_threads")))
PY
for case in "$@"; do
  read -r ni nj nf kind <<<"$case"
  /usr/bin/python3 gen.py "$ni" "$nj" "$nf" "$kind"
  zt="" pt=""
  for _ in $(seq "$reps"); do
    start=$(date +%s.%N)
    taskset -c "$cpus" "$zevan" -R big.par >/dev/null
    zt="$zt $(elapsed "$start" "$(date +%s.%N)")"
    grep -q "FIN NORMALE DU PROGRAMME ANCORR" big.lis || { echo "zevan run failed"; exit 1; }
    start=$(date +%s.%N)
    taskset -c "$cpus" /usr/bin/python3 peer.py big.dat "$nj" "$nf"
    pt="$pt $(elapsed "$start" "$(date +%s.%N)")"
  done
  z=$(median <<<"$zt") p=$(median <<<"$pt")
  awk -v ni="$ni" -v nj="$nj" -v nf="$nf" -v k="$kind" -v z="$z" -v p="$p" 'BEGIN {
    printf "ANCORR %d x %d %s, NF %d: zevan %.2f s, numpy %.2f s, ratio %.2f\n",
           ni, nj, k, nf, z, p, z / p }'
done
