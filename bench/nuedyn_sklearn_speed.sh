#!/usr/bin/env bash
# Times an iteration of dynamic clouds on 1,000,000 generated points in 10 dimensions, 10
# classes: zevan's NUEDYN against scikit-learn's KMeans (algorithm "lloyd"), one thread each,
# both pinned to the same processor (CPU, 0 by default).
#
# An iteration's time is the difference of two runs, one of ITERS_LOW iterations (2 by
# default) and one of ITERS_HIGH (12), divided by the difference of the iterations made, so
# that reading the table, starting and the listings do not count: zevan runs whole (one draw,
# kernels of 5, no member listings beyond the last) on a FACT file; KMeans's fit (init on the
# first 10 points, one init, tol 0) on the same points already in memory. The pairs run
# alternately, REPS times (5); the medians and their ratio are printed, then the figures of the
# fastest run of each length, the least disturbed where the machine is shared. Given a second zevan
# (an earlier build, say), it is timed too, in turn with the first, each repetition.
#   [CPU=0] [REPS=5] [ROWS=1000000] bench/nuedyn_sklearn_speed.sh [path/to/zevan [other/zevan]]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
other=${2:+$(realpath "$2")}
cpu=${CPU:-0}
reps=${REPS:-5}
rows=${ROWS:-1000000}
low=${ITERS_LOW:-2}
high=${ITERS_HIGH:-12}
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! /usr/bin/python3 -c 'import numpy, sklearn' 2>/dev/null; then
  echo "numpy and scikit-learn are needed for the reference timing"; exit 1
fi

# Ten overlapping normal clouds: the classes keep moving for a dozen iterations.
/usr/bin/python3 - "$rows" "$low" "$high" <<'PY'
import sys
import numpy as np
ni, low, high = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
nj = 10
rng = np.random.default_rng(20261216)
x = rng.normal(size=(ni, nj)) + rng.normal(scale=0.7, size=(10, nj))[rng.integers(0, 10, ni)]
np.save("x.npy", x)
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.fac", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        f = ["%15.8E" % v for v in [0.0, 1.0] + list(x[i])]
        out.write(ident + "".join(f[:5]) + "\n" + "".join(f[5:10]) + "\n" + "".join(f[10:]) + "\n")
for n in (low, high):
    with open("it%d.par" % n, "w") as par:
        par.write("$RUN NUEDYN\n$PRT=it%d.lis\n$F11=big.fac\n$PAR=.\n" % n)
        par.write("TITRE Un million de points;\n")
        par.write("PARAM NI=%d NJ=%d IOPT=1 NCL=10 NFORT=10 LECNO=-1;\n" % (ni, nj))
        par.write("OPTIONS NTIR=1 NETAL=5 NITER=%d ISORT=0;\n$END\n" % n)
PY
cat >peer.py <<'PY'
# KMeans fits of `low` and `high` iterations, timed; prints "seconds iterations" for each.
import sys, time, warnings
import numpy as np
from sklearn.cluster import KMeans
warnings.filterwarnings("ignore")
x = np.load("x.npy")
for m in (int(sys.argv[1]), int(sys.argv[2])):
    start = time.perf_counter()
    k = KMeans(n_clusters=10, init=x[:10].copy(), n_init=1, max_iter=m, tol=0.0,
               algorithm="lloyd").fit(x)
    print("%.4f %d" % (time.perf_counter() - start, k.n_iter_))
PY

seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.4f", e - s }'; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# Iterations a zevan run made: where it converged, or all it was allowed.
iterations() {
  local n
  n=$(grep -o "CONVERGENCE EST ATTEINTE A L'ITERATION *[0-9]*" "$1" | awk '{ print $NF }')
  echo "${n:-$2}"
}

# A zevan's time per iteration.
per_iteration() {
  declare -A t=()
  for n in "$low" "$high"; do
    start=$(date +%s.%N)
    taskset -c "$cpu" "$1" -R "it$n.par" >/dev/null
    t[$n]=$(seconds "$start" "$(date +%s.%N)")
    grep -q "NOMBRE DE FORMES FORTES" "it$n.lis" || { echo "zevan run failed" >&2; exit 1; }
  done
  il=$(iterations "it$low.lis" "$low") ih=$(iterations "it$high.lis" "$high")
  echo "${t[$low]} ${t[$high]} $il $ih"
}

# Each repetition's runs, "low high iterations-low iterations-high", a line each.
for _ in $(seq "$reps"); do
  per_iteration "$zevan" >>zevan.runs
  [ -z "$other" ] || per_iteration "$other" >>other.runs
  taskset -c "$cpu" /usr/bin/python3 peer.py "$low" "$high" |
    awk 'NR == 1 { a = $1; i = $2 } NR == 2 { print a, $1, i, $2 }' >>peer.runs
done
# Per repetition, the difference of the two runs over the difference of their iterations; and
# from the fastest run of each length (the least disturbed on a shared machine).
each() { awk '{ printf " %.4f", ($2 - $1) / ($4 - $3) }' "$1"; }
fastest() {
  sort -g -k1,1 "$1" | head -1 >low.run
  sort -g -k2,2 "$1" | head -1 >high.run
  paste -d' ' low.run high.run | awk '{ printf "%.4f", ($6 - $1) / ($8 - $3) }'
}
zt=$(each zevan.runs) pt=$(each peer.runs)
z=$(median <<<"$zt") p=$(median <<<"$pt") zf=$(fastest zevan.runs) pf=$(fastest peer.runs)
echo "per-iteration times, zevan:$zt; KMeans:$pt"
awk -v n="$rows" -v z="$z" -v p="$p" 'BEGIN {
  printf "NUEDYN %d x 10, 10 classes, one thread: zevan %.4f s per iteration, KMeans lloyd %.4f s, ratio %.2f\n",
         n, z, p, z / p }'
awk -v z="$zf" -v p="$pf" 'BEGIN {
  printf "from the fastest runs: zevan %.4f s per iteration, KMeans lloyd %.4f s, ratio %.2f\n", z, p, z / p }'
if [ -n "$other" ]; then
  ot=$(each other.runs)
  o=$(median <<<"$ot") of=$(fastest other.runs)
  echo "per-iteration times, $other:$ot"
  awk -v o="$o" -v p="$p" -v f="$of" -v q="$pf" 'BEGIN {
    printf "the other zevan: %.4f s per iteration, ratio %.2f; from the fastest runs %.4f s, ratio %.2f\n",
           o, o / p, f, f / q }'
fi
