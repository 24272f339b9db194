#!/usr/bin/env bash
# Times the correspondence-analysis phase of VADOR3 on a generated 100,000 x 60 complete
# disjunctive table (10 questions of 6 modalities, 4 groups): one whole zevan run (NF 5,
# IMPFI 0, no plots; NPAS 1 and IMPI 2 keep the engine that follows short and quiet), then,
# when R and FactoMineR are installed, FactoMineR CA on the same file read by R (read.table,
# the I2 fields being separated by blanks, + CA) in one session.
#   bench/vador3_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-4, then 60 indicators in I2 fields; group g holds rows
# 25,000 (g - 1) + 1 to 25,000 g and leans towards modality g of each question; fixed seed.
/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(20261214)
ni, nq, nm, ng = 100000, 10, 6, 4
group = np.repeat(np.arange(ng), ni // ng)
p = np.full((ng, nm), 1.0)
p[np.arange(ng), np.arange(ng)] += 1.5
p /= p.sum(axis=1, keepdims=True)
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.dat", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        row = np.zeros(nq * nm, dtype=int)
        picks = rng.choice(nm, size=nq, p=p[group[i]])
        row[np.arange(nq) * nm + picks] = 1
        out.write(ident + "".join("%2d" % v for v in row) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN VADOR3\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n")
    par.write("TITRE Tableau disjonctif de 100000 lignes et 60 colonnes;\n")
    par.write("PARAM NIB=100000 NJ=60 NG=4 NF=5 NPAS=1 LECIT=-1 LECIA=-1;\nOPTIONS IMPI=2;\nGROUPES G1 G2 G3 G4;\n")
    par.write("GRBASE 4*25000;\n")
    items = ["IDEN(1,4)"] + ["C%d(%d,2)" % (j + 1, 5 + 2 * j) for j in range(nq * nm)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run VADOR3

if command -v Rscript >/dev/null && Rscript -e 'library(FactoMineR)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(FactoMineR))
    t <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("integer", 60)))
      fit <- CA(x[, -1], ncp = 5, graph = FALSE)
    })
    cat(sprintf("R read.table + FactoMineR CA:        %.2f s\n", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with FactoMineR not installed: no reference timing"
fi
