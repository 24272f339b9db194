#!/usr/bin/env bash
# Times VIZEVU (indices 1 and 9, one DIST file each) on a generated 1,000,000 x 10 logical
# table, and ZADURE (10 questions of 4 codes, LOGI file) on a generated 1,000,000-row
# questionnaire, each against a plain read of the same file by the table reader: a VIZEVU
# run that reads the rows and computes no index.
#   bench/preparation_speed.sh [path/to/zevan]      (default: build/zevan)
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
ni, nj = 1000000, 10
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
ids = ["".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0)) for i in range(ni)]
x = (rng.random((ni, nj)) < np.linspace(0.1, 0.6, nj)).astype(int)
with open("logical.dat", "w") as out:
    out.writelines(i + " " + " ".join(map(str, r)) + "\n" for i, r in zip(ids, x.tolist()))
a = rng.integers(1, 5, (ni, nj))
with open("answers.dat", "w") as out:
    out.writelines(i + " " + " ".join(map(str, r)) + "\n" for i, r in zip(ids, a.tolist()))
import textwrap
liste = "\n".join(textwrap.wrap(
    "LISTE IDEN(1,4) " + " ".join("Q%d(%d,1)" % (j + 1, 6 + 2 * j) for j in range(nj)) + ";", 78))
def vizevu(data, distances, stdis):
    return ("$MEM=5000\n$RUN VIZEVU\n$PRT=big.lis\n$F11=%s\n$F21=d1.dist\n$F22=d2.dist\n"
            "$PAR=.\nTITRE speed;\nPARAM NI=%d NJ=%d STDIS=%d;\nOPTIONS;\nDISTANCES %s;\n%s\n$END\n"
            % (data, ni, nj, stdis, distances, liste))
open("read_logical.par", "w").write(vizevu("logical.dat", "0", 0))
open("vizevu.par", "w").write(vizevu("logical.dat", "1 9", 1))
open("read_answers.par", "w").write(vizevu("answers.dat", "0", 0))
open("zadure.par", "w").write(
    "$MEM=5000\n$RUN ZADURE\n$PRT=big.lis\n$F11=answers.dat\n$F21=big.logi\n$PAR=.\n"
    "TITRE speed;\nPARAM NI=%d NQ=%d NJ=%d MAXMOD=4 STIJ=1;\nOPTION;\nMODAL %d*4;\n%s%s\n$END\n"
    % (ni, nj, 4 * nj, nj, "CODIF 1 2 3 4;\n" * nj, liste))
PY

run() {  # run PAR PROGRAM LABEL
  cp "$1" big.par
  timed_zevan_run "$2" 45 | sed "s/zevan $2, whole run:/$3/"
}
run read_logical.par VIZEVU "plain read of the logical table:"
run vizevu.par VIZEVU "VIZEVU, indices 1 and 9, two DIST files:"
run read_answers.par VIZEVU "plain read of the answers:"
run zadure.par ZADURE "ZADURE, 10 questions of 4 codes, LOGI:"
