#!/usr/bin/env bash
# Times a correspondence analysis of generated wide count tables, ROWS rows (2000 by default)
# by 500, 1000 and 2000 columns, asking each number of axes of NFS in turn (5 by default;
# factor files, no plots): one whole zevan run each, then, once per table, the same analysis
# by numpy with Debian's python3 on the same file (read, the same J x J table,
# numpy.linalg.eigh, the row factors on as many axes). One thread on both sides.
#   [ROWS=n] [NFS="nf ..."] bench/ancorr_wide_speed.sh [path/to/zevan] [columns ...]
#   (default: build/zevan 500 1000 2000)
#   e.g. ROWS=1000 NFS="1 5 50 100 200 400 600 800 999" bench/ancorr_wide_speed.sh build/zevan 1000
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
shift || true
columns=${*:-500 1000 2000}
rows=${ROWS:-2000}
nfs=${NFS:-5}
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >gen.py <<'PY'
import os, random, sys
random.seed(20261215)
ni, nj, nf = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
if sys.argv[4] == "data":
    col_rate = [random.uniform(0.5, 8.0) for _ in range(nj)]
    with open("big.dat", "w") as out:
        for i in range(ni):
            ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
            row_rate = random.uniform(0.3, 3.0)
            vals = [min(999, int(random.expovariate(1.0 / (row_rate * r)))) for r in col_rate]
            out.write(ident + "".join("%4d" % v for v in vals) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN ANCORR\n$PRT=big.lis\n$F11=big.dat\n$F21=rows.fac\n$F23=cols.fac\n$PAR=.\n")
    par.write("TITRE Tableau de %d lignes et %d colonnes;\n" % (ni, nj))
    par.write("PARAM NI=%d NJ=%d NF=%d STFI=1 STFJ=1;\n" % (ni, nj, nf))
    par.write("OPTIONS IOUT=0 IMPVP=2 IMPFI=1 IMPFJ=1;\n")
    # A list card names at most 298 variables: the format reads all NJ, the first 100 named.
    par.write("FLISTE V1-V100;\n(A4,%dF4.0);\n$END\n" % nj)
PY
cat >peer.py <<'PY'
# The same correspondence analysis by numpy: read the file, form the J x J table, eigh.
import sys
import numpy as np
import pandas as pd
x = pd.read_csv(sys.argv[1], sep=r"\s+", header=None).iloc[:, 1:].to_numpy(float)
p = x / x.sum()
r = p.sum(axis=1)
c = p.sum(axis=0)
s = p / np.sqrt(c)[None, :] / np.sqrt(r)[:, None]
w, v = np.linalg.eigh(s.T @ s)
nf = int(sys.argv[2])
rows = (p / r[:, None]) @ (v[:, ::-1][:, 1:nf + 1] / np.sqrt(c)[:, None])
PY

elapsed() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", e - s }'; }

for nj in $columns; do
  /usr/bin/python3 gen.py "$rows" "$nj" 5 data
  for nf in $nfs; do
    /usr/bin/python3 gen.py "$rows" "$nj" "$nf" par
    peer=""
    if /usr/bin/python3 -c 'import numpy, pandas' 2>/dev/null; then
      start=$(date +%s.%N)
      /usr/bin/python3 peer.py big.dat "$nf"
      peer=$(elapsed "$start" "$(date +%s.%N)")
    fi
    start=$(date +%s.%N)
    "$zevan" -R big.par >/dev/null
    t=$(elapsed "$start" "$(date +%s.%N)")
    grep -q "FIN NORMALE DU PROGRAMME ANCORR" big.lis || { echo "zevan run failed"; exit 1; }
    if [ -n "$peer" ]; then
      awk -v r="$rows" -v n="$nj" -v f="$nf" -v t="$t" -v p="$peer" \
        'BEGIN { printf "%d x %4d, NF %4d: zevan ANCORR %.2f s, numpy %.2f s, ratio %.2f\n", r, n, f, t, p, t / p }'
    else
      printf "%d x %4d, NF %4d: zevan ANCORR %s s (no numpy)\n" "$rows" "$nj" "$nf" "$t"
    fi
  done
done
