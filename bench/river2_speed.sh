#!/usr/bin/env bash
# Times the two-group discriminant on qualitative variables on 20,000 generated base rows
# of 10 variables with 6 categories each (NJ 60, complete disjunctive coding): one whole
# zevan run of RIVER2 (NF 10, NPAS 10, IOUT 0, IMPFI 0, IMPI 2), then, when R has
# FactoMineR and MASS, FactoMineR's CA of the same indicator table read from the same file
# plus MASS lda on its first 10 row coordinates, in one timed block.
#   bench/river2_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-4, then the 60 indicator values one column each; the
# first 10,000 rows are group 1, the others group 2 (their categories drawn with other
# probabilities on half of the variables); fixed seed.
/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(20261214)
ni, q, m, n1 = 20000, 10, 6, 10000
p1 = np.full(m, 1.0 / m)
p2 = np.array([0.30, 0.25, 0.15, 0.12, 0.10, 0.08])
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.dat", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        x = np.zeros(q * m, dtype=int)
        for v in range(q):
            p = p2 if (i >= n1 and v % 2 == 0) else p1
            x[v * m + rng.choice(m, p=p)] = 1
        out.write(ident + "".join(str(c) for c in x) + "\n")
with open("big.par", "w") as par:
    par.write("$MEM=100000\n$RUN RIVER2\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n")
    par.write("TITRE Vingt mille individus, dix variables de six modalites;\n")
    par.write("PARAM NIB=20000 NJ=60 NF=10 NPAS=10;\n")
    par.write("OPTIONS IOUT=0 IMPFI=0 IMPI=2;\n")
    par.write("GRBASE 10000 10000;\n")
    items = ["IDEN(1,4)"] + ["V%dM%d(%d,1)" % (v + 1, c + 1, 5 + v * m + c)
                             for v in range(q) for c in range(m)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run RIVER2 45

if command -v Rscript >/dev/null && Rscript -e 'library(FactoMineR); library(MASS)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages({library(FactoMineR); library(MASS)})
    t <- system.time({
      l <- readLines("big.dat")
      x <- matrix(as.integer(unlist(strsplit(substring(l, 5), ""))), ncol = 60, byrow = TRUE)
      res <- CA(as.data.frame(x), ncp = 10, graph = FALSE)
      fit <- lda(res$row$coord[, 1:10], factor(rep(1:2, each = 10000)))
    })
    cat(sprintf("%-45s %.2f s\n", "R FactoMineR CA + MASS lda, whole block:", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with FactoMineR and MASS not installed: no reference timing"
fi
