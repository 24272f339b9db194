#!/usr/bin/env bash
# Times a two-group stepwise discriminant analysis of a generated 200,000 x 30 text table:
# one whole zevan run of RAZUD2 (NPAS 30, IOUT 0, IMPI 2), then, when R and MASS are
# installed, MASS lda on the same file read by R (read.table + lda) in one session.
#   bench/razud2_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-4, then 30 values in F9.3 fields; the first 100,000
# rows are group 1, the others group 2 (means shifted on a third of the variables); fixed
# seed.
/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(20261214)
ni, nj, n1 = 200000, 30, 100000
x = rng.normal(0.0, 1.0, (ni, nj)) + np.arange(nj) * 0.5
x[:, 1:] += 0.3 * x[:, :-1]           # correlated neighbours
x[n1:, ::3] += 0.4                     # the groups differ on every third variable
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.dat", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        out.write(ident + "".join("%9.3f" % v for v in x[i]) + "\n")
with open("big.par", "w") as par:
    par.write("$MEM=5000\n$RUN RAZUD2\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n")
    par.write("TITRE Tableau de 200000 lignes et 30 variables;\n")
    par.write("PARAM NIB=200000 NJ=30 NPAS=30 IOUT=0 IMPI=2;\n")
    par.write("GRBASE 100000 100000;\n")
    items = ["IDEN(1,4)"] + ["V%d(%d,9)" % (j + 1, 5 + 9 * j) for j in range(nj)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run RAZUD2

if command -v Rscript >/dev/null && Rscript -e 'library(MASS)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(MASS))
    t <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("numeric", 30)))
      g <- factor(rep(1:2, each = 100000))
      fit <- lda(x[, -1], g)
    })
    cat(sprintf("R read.table + MASS lda:             %.2f s\n", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with MASS not installed: no reference timing"
fi
