#!/usr/bin/env bash
# Times a correspondence analysis of generated wide count tables, 2000 rows by 500, 1000 and
# 2000 columns (NF 5, factor files, no plots): one whole zevan run each, then, with Debian's
# python3 and numpy, the same analysis by numpy on the same file (read, the same J x J
# table, numpy.linalg.eigh, the row factors) in the same session.
#   bench/ancorr_wide_speed.sh [path/to/zevan] [columns ...]   (default: build/zevan 500 1000 2000)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
shift || true
columns=${*:-500 1000 2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >gen.py <<'PY'
import random, sys
random.seed(20261215)
ni, nj = int(sys.argv[1]), int(sys.argv[2])
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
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
    par.write("PARAM NI=%d NJ=%d NF=5 STFI=1 STFJ=1;\n" % (ni, nj))
    par.write("OPTIONS IOUT=0 IMPVP=2 IMPFI=1 IMPFJ=1;\n")
    # A list card names at most 298 variables: the format reads all NJ, the first 100 named.
    par.write("FLISTE V1-V100;\n(A4,%dF4.0);\n$END\n" % nj)
PY
cat >peer.py <<'PY'
# The same correspondence analysis by numpy: read the file, form the J x J table, eigh.
import sys
import numpy as np
import pandas as pd
x = pd.read_csv(sys.argv[1], delim_whitespace=True, header=None).iloc[:, 1:].to_numpy(float)
p = x / x.sum()
r = p.sum(axis=1)
c = p.sum(axis=0)
s = p / np.sqrt(c)[None, :] / np.sqrt(r)[:, None]
w, v = np.linalg.eigh(s.T @ s)
rows = (p / r[:, None]) @ (v[:, ::-1][:, 1:6] / np.sqrt(c)[:, None])
PY

for nj in $columns; do
  /usr/bin/python3 gen.py 2000 "$nj"
  start=$(date +%s.%N)
  "$zevan" -R big.par >/dev/null
  mid=$(date +%s.%N)
  grep -q "FIN NORMALE DU PROGRAMME ANCORR" big.lis || { echo "zevan run failed"; exit 1; }
  if /usr/bin/python3 -c 'import numpy, pandas' 2>/dev/null; then
    /usr/bin/python3 peer.py big.dat
    end=$(date +%s.%N)
    awk -v n="$nj" -v s="$start" -v m="$mid" -v e="$end" \
      'BEGIN { printf "2000 x %4d: zevan ANCORR %.2f s, numpy %.2f s, ratio %.2f\n", n, m - s, e - m, (m - s) / (e - m) }'
  else
    awk -v n="$nj" -v s="$start" -v m="$mid" 'BEGIN { printf "2000 x %4d: zevan ANCORR %.2f s (no numpy)\n", n, m - s }'
  fi
done
