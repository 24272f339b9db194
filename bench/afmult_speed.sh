#!/usr/bin/env bash
# Times a multiple factor analysis of a generated 5,000 x 50 table in 5 quantitative groups
# of 10 columns: one whole zevan run (NF 5, no row tables, no plots), then, when R and
# FactoMineR are installed, FactoMineR's MFA on the same text file (read.table + MFA,
# graphs off) in the same session.
#   bench/afmult_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-4, then 50 values in F8.3 fields; each group of ten
# columns shares a latent factor; fixed seed.
/usr/bin/python3 - <<'PY'
import random
random.seed(20261214)
ni, nj, nbl = 5000, 50, 5
with open("big.dat", "w") as out:
    for i in range(ni):
        common = random.gauss(0, 1)
        vals = []
        for g in range(nbl):
            latent = 0.6 * common + random.gauss(0, 1)
            vals += [latent * (0.5 + 0.1 * k) + random.gauss(0, 1) for k in range(10)]
        out.write("%04d" % (i % 10000) + "".join("%8.3f" % v for v in vals) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN AFMULT\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n")
    par.write("TITRE Tableau de 5000 lignes en 5 groupes de 10 colonnes;\n")
    par.write("PARAM NI=5000 NJ=50 NBL=5 NF=5;\n")
    par.write("OPTIONS IMPFI=0 IMPFJ=1;\n")
    par.write("FACTEURS 5 5 5 5 5;\nTYPES 1 1 1 1 1;\n")
    groups = [str(1 + j // 10) for j in range(nj)]
    par.write("REPART " + " ".join(groups[:25]) + "\n  " + " ".join(groups[25:]) + ";\n")
    items = ["IDEN(1,4)"] + ["V%d(%d,8)" % (j + 1, 5 + 8 * j) for j in range(nj)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run AFMULT

if command -v Rscript >/dev/null && Rscript -e 'library(FactoMineR)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(FactoMineR))
    t <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("numeric", 50)))
      res <- MFA(x[, -1], group = rep(10, 5), type = rep("s", 5), ncp = 5, graph = FALSE)
    })
    cat(sprintf("FactoMineR read.table + MFA:         %.2f s\n", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with FactoMineR not installed: no reference timing"
fi
