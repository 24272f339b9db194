#!/usr/bin/env bash
# Times a correspondence analysis of a generated 20,000 x 100 count table: one whole zevan
# run (NF 5, margins only, factor tables and FACT files, no plots), then, when R and
# FactoMineR are installed, FactoMineR's CA on the same text file (read.table + CA) in the
# same session.
#   bench/ancorr_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-4, then 100 counts in I4 fields; fixed seed.
/usr/bin/python3 - <<'PY'
import random
random.seed(20240607)
ni, nj = 20000, 100
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
col_rate = [random.uniform(0.5, 8.0) for _ in range(nj)]
with open("big.dat", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        row_rate = random.uniform(0.3, 3.0)
        vals = [min(999, int(random.expovariate(1.0 / (row_rate * r)))) for r in col_rate]
        out.write(ident + "".join("%4d" % v for v in vals) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN ANCORR\n$PRT=big.lis\n$F11=big.dat\n$F21=rows.fac\n$F23=cols.fac\n$PAR=.\n")
    par.write("TITRE Tableau de 20000 lignes et 100 colonnes;\n")
    par.write("PARAM NI=20000 NJ=100 NF=5 STFI=1 STFJ=1;\n")
    par.write("OPTIONS IOUT=0 IMPVP=2 IMPFI=1 IMPFJ=1;\n")
    items = ["IDEN(1,4)"] + ["V%d(%d,4)" % (j + 1, 5 + 4 * j) for j in range(nj)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run ANCORR

if command -v Rscript >/dev/null && Rscript -e 'library(FactoMineR)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(FactoMineR))
    t <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("numeric", 100)))
      res <- CA(x[, -1], ncp = 5, graph = FALSE)
    })
    cat(sprintf("FactoMineR read.table + CA:          %.2f s\n", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with FactoMineR not installed: no reference timing"
fi
