#!/usr/bin/env bash
# Times VADAZ1 on a generated file of 1,000,000 rows of 20 integer answers: 10 questions put
# in disjunctive form (type B, 4 categories), 5 cut into classes (type C, 4 classes), 5
# doubled (type E), written to a text file; against a plain read of the same file by the
# table reader (the same program with nothing to recode and no output file). Prints both
# whole-run times and their ratio (the target is at most 3).
#   bench/vadaz1_speed.sh [path/to/zevan]      (default: build/zevan)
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
ni, nq = 1000000, 20
x = rng.integers(0, 5, (ni, nq))
x[:, 10:15] = rng.integers(0, 100, (ni, 5))
with open("big.txt", "w") as out:
    for i in range(ni):
        out.write("%04d" % (i % 10000) + "".join("%3d" % v for v in x[i]) + "\n")
liste = "LISTE IDEN(1,4)" + "".join(" Q%d(%d,3)" % (k + 1, 5 + 3 * k) for k in range(nq))
lines, cur = [], ""
for item in liste.split(" "):
    if len(cur) + len(item) + 1 > 76:
        lines.append(cur)
        cur = "  " + item
    else:
        cur = (cur + " " + item) if cur else item
lines.append(cur + ";")
liste = "\n".join(lines)
nj = 10 * 4 + 5 * 3 + 5 * 2
outlist = ["LISTE IDEN(1,4)"] + ["V%d(%d,2)" % (k + 1, 5 + 2 * k) for k in range(nj)]
olines, cur = [], ""
for item in outlist:
    if len(cur) + len(item) + 1 > 76:
        olines.append(cur)
        cur = "  " + item
    else:
        cur = (cur + " " + item) if cur else item
olines.append(cur + ";")
cards = ["BCODE NUM=%d MODAL=4;" % (q + 1) for q in range(10)]
for q in range(10, 15):
    cards += ["CCODE NUM=%d NBORNE=4;" % (q + 1), "CTABLE 0 25 50 99;"]
cards += ["ECODE NUM=%d MAX=4;" % (q + 1) for q in range(15, 20)]
with open("big.par", "w") as par:
    par.write("$RUN VADAZ1\n$PRT=big.lis\n$F11=big.txt\n$F21=big.out\n$PAR=.\n")
    par.write("TITRE Un million de lignes;\n")
    par.write("PARAM NI=%d NQ=%d NJ=%d MAXMOD=4 STIJ=1;\n" % (ni, nq, nj))
    par.write("RECOD NVB=10 NVC=5 NVE=5;\n" + "\n".join(cards) + "\n" + liste + "\n")
    par.write("\n".join(olines) + "\n$END\n")
with open("read.par", "w") as par:
    par.write("$RUN VADAZ1\n$PRT=big.lis\n$F11=big.txt\n$PAR=.\n")
    par.write("TITRE Lecture seule;\nPARAM NI=%d NQ=%d NJ=0;\nRECOD;\n" % (ni, nq))
    par.write(liste + "\n$END\n")
PY

mv big.par recode.par; mv read.par big.par
echo "plain read (nothing to recode, no output file):"
timed_zevan_run VADAZ1 40
read_seconds=$zevan_seconds
mv recode.par big.par
echo "recoding of the 20 questions, written to a file:"
timed_zevan_run VADAZ1 40
awk -v a="$zevan_seconds" -v b="$read_seconds" 'BEGIN { printf "ratio recoding / plain read: %.2f\n", a / b }'
