#!/usr/bin/env bash
# Times ZADURE on a generated questionnaire of 1,000,000 rows of 10 questions with 5 codes each
# (50 coded columns written as a LOGI file), then, with Debian's python3 and pandas, the same
# coding by pandas (read, get_dummies, written as text) on the same file in the same session.
#   bench/zadure_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PY'
import random
random.seed(20261215)
ni, nq, m = 1000000, 10, 5
with open("big.dat", "w") as out:
    for i in range(ni):
        out.write("%04d" % (i % 10000) + "".join("%2d" % random.randint(1, m) for _ in range(nq)) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN ZADURE\n$PRT=big.lis\n$F11=big.dat\n$F21=big.logi\n$PAR=.\n")
    par.write("TITRE Un million de lignes;\n")
    par.write("PARAM NI=%d NQ=%d NJ=%d MAXMOD=%d STIJ=4;\nOPTION NOUT=3;\n" % (ni, nq, nq * m, m))
    par.write("MODAL " + " ".join(["%d" % m] * nq) + ";\n")
    par.write("CODIF 1 2 3 4 5;\n" * nq)
    names = ["Q%02d(%d,2)" % (q + 1, 5 + 2 * q) for q in range(nq)]
    par.write("LISTE IDEN(1,4) " + " ".join(names[:5]) + "\n " + " ".join(names[5:]) + ";\n$END\n")
PY
cat >peer.py <<'PY'
import sys
import pandas as pd
x = pd.read_csv(sys.argv[1], delim_whitespace=True, header=None, dtype={0: str})
d = pd.get_dummies(x.iloc[:, 1:].astype("category"), columns=list(range(1, 11)), dtype="uint8")
d.insert(0, "id", x[0])
d.to_csv(sys.argv[2], sep=" ", index=False, header=False)
PY

timed_zevan_run ZADURE
if /usr/bin/python3 -c 'import pandas' 2>/dev/null; then
  start=$(date +%s.%N)
  /usr/bin/python3 peer.py big.dat peer.txt
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v z="$zevan_seconds" \
    'BEGIN { printf "%-35s %.2f s\nratio: %.2f\n", "pandas get_dummies, read and write:", e - s, z / (e - s) }'
fi
