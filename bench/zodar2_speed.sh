#!/usr/bin/env bash
# Times ZODAR2 on a generated file of 1,000,000 rows of 10 reals: 5 questions cut into 4
# classes of equal frequency, 3 standardised, 2 copied, written as reals; against a plain
# read of the same file (the same program with nothing to recode, scratch output). Prints
# both whole-run times and their ratio (the target is at most 4); then, with Debian's python3
# and pandas, the same recoding by pandas (qcut, standardising, crosstabs of the classes,
# written as text) on the same file in the same session.
#   bench/zodar2_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(20261214)
ni, nq = 1000000, 10
x = rng.normal(50.0, 10.0, (ni, nq))
with open("big.txt", "w") as out:
    for i in range(ni):
        out.write("%04d" % (i % 10000) + "".join("%9.3f" % v for v in x[i]) + "\n")
liste = ("LISTE IDEN(1,4) " + " ".join("Q%d(%d,9)" % (k + 1, 5 + 9 * k) for k in range(5)) +
         "\n  " + " ".join("Q%d(%d,9)" % (k + 1, 5 + 9 * k) for k in range(5, 10)) + ";")
items = ["F%d(%d,2,0)" % (k + 1, 5 + 2 * k) for k in range(20)]
items += ["G%d(%d,12,6)" % (k + 1, 45 + 12 * k) for k in range(5)]
outl = "LISTE IDEN(1,4)\n  " + "\n  ".join(" ".join(items[k:k + 5]) for k in range(0, 25, 5)) + ";"
with open("recode.par", "w") as par:
    par.write("$RUN ZODAR2\n$PRT=big.lis\n$F11=big.txt\n$F21=big.out\n$PAR=.\n")
    par.write("TITRE Un million de lignes;\n")
    par.write("PARAM NI1=%d NQ=%d NJ=25 MAXMOD=4 STIJ=1;\n" % (ni, nq))
    par.write("RECOD NVF=5 NVG=3 NVREST=2;\nFCODE 1 2 3 4 5;\nCLASSES 4 4 4 4 4;\n")
    par.write("GCODE 6 7 8;\nCOPIE 9 10;\n" + liste + "\n" + outl + "\n$END\n")
with open("big.par", "w") as par:
    par.write("$RUN ZODAR2\n$PRT=big.lis\n$F11=big.txt\n$PAR=.\n")
    par.write("TITRE Lecture seule;\nPARAM NI1=%d NQ=%d NJ=0;\nRECOD;\n" % (ni, nq))
    par.write(liste + "\n$END\n")
PY

echo "plain read (nothing to recode, scratch output):"
timed_zevan_run ZODAR2 40
read_seconds=$zevan_seconds
mv recode.par big.par
echo "5 questions in classes, 3 standardised, 2 copied, written as reals:"
timed_zevan_run ZODAR2 40
awk -v a="$zevan_seconds" -v b="$read_seconds" 'BEGIN { printf "ratio recoding / plain read: %.2f\n", a / b }'

cat >peer.py <<'PY'
import sys
import pandas as pd
x = pd.read_csv(sys.argv[1], delim_whitespace=True, header=None, dtype={0: str})
out = pd.DataFrame({"id": x[0]})
for k in range(1, 6):
    c = pd.qcut(x[k], 4, labels=False)
    print(pd.crosstab(c, columns="n").T.to_string())
    out = out.join(pd.get_dummies(c, prefix="F%d" % k, dtype="uint8"))
for k in range(6, 9):
    out["G%d" % k] = (x[k] - x[k].mean()) / x[k].std(ddof=0)
for k in range(9, 11):
    out["C%d" % k] = x[k]
out.to_csv(sys.argv[2], sep=" ", index=False, header=False, float_format="%.6f")
PY
if /usr/bin/python3 -c 'import pandas' 2>/dev/null; then
  start=$(date +%s.%N)
  /usr/bin/python3 peer.py big.txt peer.txt >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v z="$zevan_seconds" \
    'BEGIN { printf "%-35s %.2f s\nratio zevan / pandas: %.2f\n", "pandas qcut, read and write:", e - s, z / (e - s) }'
fi
