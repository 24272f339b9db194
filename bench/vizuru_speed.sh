#!/usr/bin/env bash
# Times a class request of VIZURU (KBMAX 10, five classes given by their sizes) on a
# generated table of 50,000 base and 50,000 anonymous rows with 5 coordinates, standardised
# on the base rows: one whole zevan run, against a k-nearest-neighbour classifier (k 10) on
# the same file, its read included: scipy's cKDTree query and a vote in numpy, the same
# search as scikit-learn's KNeighborsClassifier with its k-d tree (scikit-learn itself is not
# installed here). Prints both whole-run times and their ratio.
#   bench/vizuru_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PY'
import random
random.seed(20261214)
nib, nia, nj, ncl = 50000, 50000, 5, 5
centres = [[random.gauss(0, 2) for _ in range(nj)] for _ in range(ncl)]
with open("big.txt", "w") as out:
    for i in range(nib + nia):
        c = (i * ncl) // nib if i < nib else random.randrange(ncl)
        vals = [centres[c][j] + random.gauss(0, 1) for j in range(nj)]
        out.write("%04X" % (i % 65536) + "".join(" %11.6f" % v for v in vals) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN VIZURU\n$PRT=big.lis\n$F11=big.txt\n$PAR=.\n")
    par.write("TITRE Cent mille lignes;\n")
    par.write("PARAM NIB=%d NIA=%d NJ1=%d KBMAX=10 IOPT=3;\n" % (nib, nia, nj))
    par.write("OPTIONS NCLASS=%d;\n" % ncl)
    par.write("INDBASE %s;\n" % " ".join([str(nib // ncl)] * ncl))
    par.write("LISTE IDEN(1,4) X1(5,12) X2(17,12) X3(29,12) X4(41,12) X5(53,12);\n$END\n")
PY

timed_zevan_run VIZURU 40

ref_seconds=$(/usr/bin/python3 - <<'PY'
import time
t0 = time.time()
import numpy as np
from scipy.spatial import cKDTree
x = np.loadtxt("big.txt", usecols=(1, 2, 3, 4, 5))
nib, ncl = 50000, 5
base, anon = x[:nib], x[nib:]
m, s = base.mean(axis=0), base.std(axis=0)
base, anon = (base - m) / s, (anon - m) / s
y = np.repeat(np.arange(ncl), nib // ncl)
_, idx = cKDTree(base).query(anon, k=10)
votes = np.zeros((len(anon), ncl))
for r in range(10):
    np.add.at(votes, (np.arange(len(anon)), y[idx[:, r]]), 1.0)
pred = votes.argmax(axis=1)
print("%.2f" % (time.time() - t0))
PY
)
printf "%-40s %s s\n" "k-d tree classifier (scipy), whole run:" "$ref_seconds"
awk -v a="$zevan_seconds" -v b="$ref_seconds" 'BEGIN { printf "ratio zevan / reference: %.2f\n", a / b }'
