#!/usr/bin/env bash
# Times VEDUZI on a generated file of 1,000,000 rows of 40 0/1 indicators: the first 10 by
# the other 30, the crossed table and the restricted rows written to files; against a plain
# read of the same file by the table reader (VADAZ1 reading the rows with nothing to recode
# and no output file). Prints both whole-run times and their ratio (the target is at most 3).
#   bench/veduzi_speed.sh [path/to/zevan]      (default: build/zevan)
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
ni, nj = 1000000, 40
x = rng.integers(0, 2, (ni, nj))
with open("big.txt", "w") as out:
    for i in range(ni):
        out.write("%04d" % (i % 10000) + "".join("%2d" % v for v in x[i]) + "\n")
items = ["LISTE IDEN(1,4)"] + ["V%d(%d,2)" % (k + 1, 5 + 2 * k) for k in range(nj)]
lines, cur = [], ""
for item in items:
    if len(cur) + len(item) + 1 > 76:
        lines.append(cur)
        cur = "  " + item
    else:
        cur = (cur + " " + item) if cur else item
lines.append(cur + ";")
liste = "\n".join(lines)
with open("cross.par", "w") as par:
    par.write("$RUN VEDUZI\n$PRT=big.lis\n$F11=big.txt\n$F21=big.cr\n$F22=big.out\n$PAR=.\n")
    par.write("TITRE Un million de lignes;\n")
    par.write("PARAM NI=%d NJ=%d NJL=10 NJC=30 STCR=1 STIJ=1;\nOPTIONS IOUT=1;\n" % (ni, nj))
    par.write("LIGNE " + " ".join(str(k) for k in range(1, 11)) + ";\n")
    par.write("COLONNE " + " ".join(str(k) for k in range(11, 26)) + "\n  " +
              " ".join(str(k) for k in range(26, 41)) + ";\n")
    par.write(liste + "\n$END\n")
with open("big.par", "w") as par:
    par.write("$RUN VADAZ1\n$PRT=big.lis\n$F11=big.txt\n$PAR=.\n")
    par.write("TITRE Lecture seule;\nPARAM NI=%d NQ=%d NJ=0;\nRECOD;\n" % (ni, nj))
    par.write(liste + "\n$END\n")
PY

echo "plain read (VADAZ1, nothing to recode, no output file):"
timed_zevan_run VADAZ1 40
read_seconds=$zevan_seconds
mv cross.par big.par
echo "10 by 30 indicators crossed, the table and the rows written:"
timed_zevan_run VEDUZI 40
awk -v a="$zevan_seconds" -v b="$read_seconds" 'BEGIN { printf "ratio crossing / plain read: %.2f\n", a / b }'
