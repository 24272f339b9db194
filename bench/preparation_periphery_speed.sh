#!/usr/bin/env bash
# Times REREZI (NQ 10), RUDURU (OPT 1, NJ 10) and ZORAZI (NJ 20) on generated 1,000,000-row
# files and DUZERI on 100,000 rows of 5 variables, each against a plain read of the same
# file by the table reader: a VIZEVU run that reads the rows and computes no index.
#   bench/preparation_periphery_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PY'
import numpy as np, textwrap
rng = np.random.default_rng(20261214)
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
def ids(n):
    return ["".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0)) for i in range(n)]
def table(name, n, cols, width, fmt, values):
    with open(name, "w") as out:
        out.writelines(i + "".join(fmt % v for v in r) + "\n" for i, r in zip(ids(n), values.tolist()))
    names = ["V%d(%d,%d)" % (j + 1, 5 + width * j, width) for j in range(cols)]
    return "\n".join(textwrap.wrap("LISTE IDEN(1,4) " + " ".join(names) + ";", 78))
def par(program, data, cards):
    return ("$MEM=5000\n$RUN %s\n$PRT=big.lis\n$F11=%s\n$F21=big.out\n$PAR=.\nTITRE speed;\n%s\n$END\n"
            % (program, data, cards))
def plain(data, n, cols, liste):
    return par("VIZEVU", data, "PARAM NI=%d NJ=%d;\nOPTIONS;\nDISTANCES 0;\n%s" % (n, cols, liste))
n = 1000000
l = table("marks.dat", n, 10, 3, "%3d", rng.integers(0, 21, (n, 10)))
open("read_marks.par", "w").write(plain("marks.dat", n, 10, l))
open("rerezi.par", "w").write(par("REREZI", "marks.dat",
    "PARAM NI=%d NQ=10 STIJ=1;\nOPTION;\nNOTES 10*20;\n%s" % (n, l)))
l = table("reals.dat", n, 10, 8, "%8.3f", rng.normal(10, 3, (n, 10)))
open("read_reals.par", "w").write(plain("reals.dat", n, 10, l))
open("ruduru.par", "w").write(par("RUDURU", "reals.dat",
    "PARAM NI=%d NJ=10 STIJ=1;\nOPTIONS OPT=1;\n%s" % (n, l)))
l = table("counts.dat", n, 20, 4, "%4d", rng.integers(0, 500, (n, 20)))
open("read_counts.par", "w").write(plain("counts.dat", n, 20, l))
open("zorazi.par", "w").write(par("ZORAZI", "counts.dat",
    "PARAM NI=%d NJ=20 STIJ=1;\nOPTION;\n%s" % (n, l)))
m = 100000
l = table("duz.dat", m, 5, 8, "%8.3f", rng.normal(50, 10, (m, 5)))
open("read_duz.par", "w").write(plain("duz.dat", m, 5, l))
open("duzeri.par", "w").write(par("DUZERI", "duz.dat",
    "PARAM NI=%d NJ=5 NC=10;\nOPTION;\n%s" % (m, l)))
PY

run() {  # run PAR PROGRAM LABEL
  cp "$1" big.par
  timed_zevan_run "$2" 45 | sed "s/zevan $2, whole run:/$3/"
}
run read_marks.par VIZEVU "plain read of 1,000,000 x 10 marks:"
run rerezi.par REREZI "REREZI, NQ 10, PART file:"
run read_reals.par VIZEVU "plain read of 1,000,000 x 10 reals:"
run ruduru.par RUDURU "RUDURU, OPT 1, NJ 10, file:"
run read_counts.par VIZEVU "plain read of 1,000,000 x 20 counts:"
run zorazi.par ZORAZI "ZORAZI, NJ 20, PART file:"
run read_duz.par VIZEVU "plain read of 100,000 x 5 reals:"
run duzeri.par DUZERI "DUZERI, NC 10:"
