#!/usr/bin/env bash
# Times CAHDIS, criterion 7 (Ward), as a user runs it: the whole process reading a distance
# file of 2,000, 3,000 and 5,000 points in E15.8 and building the tree; then, when R and
# fastcluster are installed, R reading the same text file (`scan`) and clustering it with
# fastcluster's hclust(method = "ward.D"), in the same session. R takes the values as they
# come for its dist object (its own order of the pairs differs, the amount of work does not). The reading alone is timed by
# bench_tables (BM_TabdisDistanceFile against BM_FromCharsDistanceFile).
#   bench/cahdis_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seven groups of points in 5 dimensions, fixed seed; the distances of the pairs (i, j), j < i,
# row after row, five to a line.
/usr/bin/python3 - <<'PY'
import math, random
random.seed(20261215)
pts = [[random.gauss(0, 1) + 4.0 * (i % 7) for _ in range(5)] for i in range(5000)]
for n in (2000, 3000, 5000):
    with open("d%d.dist" % n, "w") as out:
        vals = []
        for i in range(1, n):
            pi = pts[i]
            for j in range(i):
                vals.append(math.sqrt(sum((a - b) ** 2 for a, b in zip(pi, pts[j]))))
        for k in range(0, len(vals), 5):
            out.write("".join("%15.8E" % v for v in vals[k:k + 5]) + "\n")
    with open("p%d.par" % n, "w") as par:
        par.write("$RUN CAHDIS\n$PRT=big.lis\n$F11=d%d.dist\n$PAR=.\n" % n)
        par.write("TITRE Distances de %d points;\nPARAM NI=%d ICAR=1;\nOPTIONS;\nAGREGATION 7;\n" % (n, n))
        line = "VAR"
        for i in range(n):
            if len(line) + 5 > 78:
                par.write(line + "\n")
                line = ""
            line += " E%03d" % (i % 1000)
        par.write(line + " ;\n$END\n")
PY

for n in 2000 3000 5000; do
  cp "p$n.par" big.par
  timed_zevan_run CAHDIS 40
done

if command -v Rscript >/dev/null && Rscript -e 'library(fastcluster)' >/dev/null 2>&1; then
  for n in 2000 3000 5000; do
    start=$(date +%s.%N)
    Rscript -e "suppressMessages(library(fastcluster))
      v <- scan('d$n.dist', quiet = TRUE)
      d <- structure(v, Size = ${n}L, Diag = FALSE, Upper = FALSE, class = 'dist')
      h <- fastcluster::hclust(d, method = 'ward.D')" >/dev/null
    end=$(date +%s.%N)
    printf "%-40s %s s\n" "R scan + fastcluster ward.D, $n:" \
      "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')"
  done
else
  echo "R with fastcluster not installed: no reference timing"
fi
