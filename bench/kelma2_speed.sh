#!/usr/bin/env bash
# Times a correspondence analysis by sub-tables of a generated 20,000 x 100 count table in
# four sub-tables of 25 columns, every factor kept, no row listing, no plots: one whole zevan
# run, then, when R and FactoMineR are installed, FactoMineR's CA of the juxtaposed table
# read from the same text file (read.table + CA, graphs off) in the same session.
#   bench/kelma2_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-5, then 100 counts in I4 fields; each row leans towards
# one of a few profiles; fixed seed.
/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(20261214)
ni, nj, nt = 20000, 100, 4
profiles = rng.gamma(2.0, 1.0, size=(6, nj))
kind = rng.integers(0, 6, size=ni)
counts = rng.poisson(profiles[kind] * 3.0 + 0.5)
with open("big.dat", "w") as out:
    for i in range(ni):
        out.write("%05d" % (i % 100000) + "".join("%4d" % v for v in counts[i]) + "\n")
with open("big.par", "w") as par:
    par.write("$MEM=400000\n$RUN KELMA2\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n")
    par.write("TITRE Tableau de 20000 lignes en 4 sous-tableaux de 25 colonnes;\n")
    par.write("PARAM NI=%d NJ=%d NT=%d NF=99;\n" % (ni, nj, nt))
    par.write("OPTIONS IMPFI=0;\n")
    nums = [str(1 + j // 25) for j in range(nj)]
    par.write("NUMEROS " + " ".join(nums[:35]) + "\n  " + " ".join(nums[35:70]) + "\n  " +
              " ".join(nums[70:]) + ";\n")
    par.write("FACTEURS 24 24 24 24 3;\nTABLEAUX S1 S2 S3 S4;\n")
    items = ["IDEN(1,5)"] + ["V%d(%d,4)" % (j + 1, 6 + 4 * j) for j in range(nj)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run KELMA2

if command -v Rscript >/dev/null && Rscript -e 'library(FactoMineR)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(FactoMineR))
    t <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("numeric", 100)))
      res <- CA(x[, -1], ncp = 99, graph = FALSE)
    })
    cat(sprintf("FactoMineR read.table + CA:          %.2f s\n", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with FactoMineR not installed: no reference timing"
fi
