#!/usr/bin/env bash
# Times the agglomeration of a distance table by CAHDIS's AGRDIS (average, then centroid) on
# 1,000, 2,000 and 3,000 points against fastcluster's hclust on the same distances, both on
# this machine in one go; reading and the distance computation are left out on both sides.
# (The levels themselves are checked against hclust in tests/analyses/cahdis_test.cpp.)
#   bench/agrdis_speed.sh [path/to/bench_agrdis]   (default: build-bench/bench/bench_agrdis)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=$(realpath "${1:-$here/../build-bench/bench/bench_agrdis}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seven groups of points in 5 dimensions, fixed seed.
/usr/bin/python3 - <<'PY'
import random
random.seed(20261214)
with open("points.txt", "w") as out:
    for i in range(3000):
        out.write(" ".join("%.17g" % (random.gauss(0, 1) + 4.0 * (i % 7)) for _ in range(5)) + "\n")
PY

ZEVAN_AGRDIS_POINTS=$work/points.txt "$bench" --benchmark_filter='BM_Agrdis(Average|Centroid)/'
ZEVAN_AGRDIS_POINTS=$work/points.txt "$bench" --benchmark_filter='Rescan'

if command -v Rscript >/dev/null && Rscript -e 'library(fastcluster)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(fastcluster))
    x <- as.matrix(read.table("points.txt"))
    for (n in c(1000, 2000, 3000)) {
      d <- dist(x[1:n, ])
      d2 <- d^2
      a <- system.time(for (r in 1:3) ta <- fastcluster::hclust(d, "average"))[["elapsed"]] / 3
      c <- system.time(for (r in 1:3) tc <- fastcluster::hclust(d2, "centroid"))[["elapsed"]] / 3
      cat(sprintf("fastcluster n = %d: average %.1f ms, centroid %.1f ms\n", n, 1000 * a, 1000 * c))
    }'
else
  echo "R with fastcluster not installed: no reference timing"
fi
