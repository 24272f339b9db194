#!/usr/bin/env bash
# Times an ordinary least-squares fit of a generated 100,000 x 20 text table: one whole
# zevan run of REGQOX (NPA 0, the last column explained by the 19 others), then R's lm on
# the same file read by R (read.table + lm) in one session, and prints their ratio.
#   bench/regqox_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table: identifier in columns 1-4, then 20 values in F9.3 fields; fixed seed.
/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(20261214)
ni, nj = 100000, 20
x = rng.normal(0.0, 1.0, (ni, nj)) + np.arange(nj) * 0.5
x[:, 1:] += 0.3 * x[:, :-1]
x[:, -1] = x[:, :-1] @ np.linspace(-1.0, 1.0, nj - 1) + rng.normal(0.0, 0.5, ni)
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.dat", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        out.write(ident + "".join("%9.3f" % v for v in x[i]) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN REGQOX\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n")
    par.write("TITRE Tableau de 100000 lignes et 20 variables;\n")
    par.write("PARAM NI=%d NIB=%d NJ=%d;\nOPTIONS;\n" % (ni, ni, nj))
    items = ["IDEN(1,4)"] + ["V%d(%d,9)" % (j + 1, 5 + 9 * j) for j in range(nj)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
PY

timed_zevan_run REGQOX
z=$zevan_seconds

if command -v Rscript >/dev/null; then
  r=$(Rscript -e 't <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("numeric", 20)))
      fit <- lm(V21 ~ ., data = x[, -1])
    })
    cat(sprintf("%.2f", t[["elapsed"]]))' 2>/dev/null)
  echo "R read.table + lm:                  $r s"
  awk -v z="$z" -v r="$r" 'BEGIN { printf "ratio zevan / R:                    %.2f\n", z / r }'
else
  echo "R not installed: no reference timing"
fi
