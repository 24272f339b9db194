#!/usr/bin/env bash
# Times a stepwise discriminant analysis between 4 groups of a generated 100,000 x 20 text
# table: one whole zevan run of REREZ3 (NPAS 10, IMPI 2), then, when R and MASS are
# installed, MASS lda on the same file read by R (read.table + lda) in one session.
#   bench/rerez3_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-4, then 20 values in F9.3 fields; 25,000 rows a group,
# the groups' means apart on every other variable; fixed seed.
/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(20261214)
ni, nj, ng = 100000, 20, 4
x = rng.normal(0.0, 1.0, (ni, nj)) + np.arange(nj) * 0.5
x[:, 1:] += 0.3 * x[:, :-1]
g = np.repeat(np.arange(ng), ni // ng)
x[:, ::2] += 0.3 * g[:, None]
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.dat", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        out.write(ident + "".join("%9.3f" % v for v in x[i]) + "\n")
with open("big.par", "w") as par:
    par.write("$MEM=500000\n$RUN REREZ3\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n")
    par.write("TITRE Tableau de 100000 lignes et 20 variables;\n")
    par.write("PARAM NIB=100000 NJ=20 NG=4 NPAS=10 IMPI=2;\n")
    par.write("GROUPES G1 G2 G3 G4;\nGRBASE 4*25000;\n")
    items = ["IDEN(1,4)"] + ["V%d(%d,9)" % (j + 1, 5 + 9 * j) for j in range(nj)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run REREZ3

if command -v Rscript >/dev/null && Rscript -e 'library(MASS)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(MASS))
    t <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("numeric", 20)))
      g <- factor(rep(1:4, each = 25000))
      fit <- lda(x[, -1], g)
    })
    cat(sprintf("R read.table + MASS lda:             %.2f s\n", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with MASS not installed: no reference timing"
fi
