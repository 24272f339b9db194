#!/usr/bin/env bash
# Times a Ward classification of 10,000 generated points in 10 dimensions: one whole zevan
# run of CAHVOR on a FACT file (hierarchy file written, no listings asked), then, when R and
# fastcluster are installed, fastcluster's hclust.vector(X, method = "ward") on the same
# points read from the same text file, in the same session.
#   bench/cahvor_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Ten clusters of 1,000 points, equal weights, written as "(A4,5E15.8/(5E15.8))" records:
# identifier, inertia, weight, then the 10 coordinates; fixed seed.
/usr/bin/python3 - <<'PY'
import random
random.seed(20241214)
ni, nj = 10000, 10
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
centres = [[random.gauss(0, 4) for _ in range(nj)] for _ in range(10)]
with open("big.fac", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        c = centres[i % 10]
        vals = [0.0, 1.0] + [c[j] + random.gauss(0, 1) for j in range(nj)]
        fields = ["%15.8E" % v for v in vals]
        out.write(ident + "".join(fields[:5]) + "\n")
        out.write("".join(fields[5:10]) + "\n")
        out.write("".join(fields[10:]) + "\n")
with open("big.par", "w") as par:
    par.write("$RUN CAHVOR\n$PRT=big.lis\n$F11=big.fac\n$F21=big.cah\n$PAR=.\n")
    par.write("TITRE Dix mille points;\n")
    par.write("PARAM NI=10000 NJ=10 IOPT=1 STCAH=1;\nOPTIONS;\n$END\n")
PY

timed_zevan_run CAHVOR 37

if command -v Rscript >/dev/null && Rscript -e 'library(fastcluster)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(fastcluster))
    t <- system.time({
      l <- readLines("big.fac")
      txt <- paste0(substring(l[c(TRUE, FALSE, FALSE)], 5), l[c(FALSE, TRUE, FALSE)],
                    l[c(FALSE, FALSE, TRUE)])
      x <- matrix(as.numeric(substring(rep(txt, each = 12), 15 * (0:11) + 1, 15 * (1:12))),
                  ncol = 12, byrow = TRUE)[, 3:12]
    })
    h <- system.time(tree <- hclust.vector(x, method = "ward"))
    cat(sprintf("fastcluster read + hclust.vector:      %.2f s (hclust.vector alone %.2f s)\n",
                t[["elapsed"]] + h[["elapsed"]], h[["elapsed"]]))
    # Same merges: hclust.vector gives sqrt(2 x Ward increase) with unit weights, ours the
    # increase with weights 1/n.
    lv <- sort(as.numeric(substring(readLines("big.cah"), 21, 35)))
    ref <- sort(tree$height^2 / 2 / nrow(x))
    cat(sprintf("largest relative difference of the levels: %.1e\n",
                max(abs(lv - ref) / pmax(ref, 1e-12))))' 2>/dev/null
else
  echo "R with fastcluster not installed: no reference timing"
fi
