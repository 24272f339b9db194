#!/usr/bin/env bash
# Times dynamic clouds on 10,000 generated points in 10 dimensions: one whole zevan run of
# NUEDYN (one draw, kernels of 5, 10 classes, at most 20 iterations, no member listings
# beyond the last) on a FACT file, against R's kmeans(x, 10, iter.max = 20,
# algorithm = "Lloyd") on the same points read from the same file. Prints both whole-run
# times, the iterations each made and the time per iteration.
#   bench/nuedyn_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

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
    par.write("$RUN NUEDYN\n$PRT=big.lis\n$F11=big.fac\n$PAR=.\n")
    par.write("TITRE Dix mille points;\n")
    par.write("PARAM NI=10000 NJ=10 IOPT=1 NCL=10 NFORT=10 LECNO=-1;\n")
    par.write("OPTIONS NTIR=1 NETAL=5 NITER=20 ISORT=0;\n$END\n")
PY

start=$(date +%s.%N)
"$zevan" -R big.par >/dev/null || true
end=$(date +%s.%N)
grep -q "NOMBRE DE FORMES FORTES" big.lis || { echo "zevan run failed"; exit 1; }
iters=$(grep -o "CONVERGENCE EST ATTEINTE A L'ITERATION *[0-9]*" big.lis | awk '{print $NF}')
iters=${iters:-20}
awk -v s="$start" -v e="$end" -v n="$iters" 'BEGIN {
  printf "zevan NUEDYN, whole run: %.2f s, %d iterations, %.4f s per iteration\n", e - s, n, (e - s) / n }'

Rscript -e 't <- system.time({
    l <- readLines("big.fac")
    txt <- paste0(substring(l[c(TRUE, FALSE, FALSE)], 5), l[c(FALSE, TRUE, FALSE)],
                  l[c(FALSE, FALSE, TRUE)])
    x <- matrix(as.numeric(substring(rep(txt, each = 12), 15 * (0:11) + 1, 15 * (1:12))),
                ncol = 12, byrow = TRUE)[, 3:12]
    set.seed(23)
    k <- suppressWarnings(kmeans(x, 10, iter.max = 20, algorithm = "Lloyd"))
  })
  cat(sprintf("R kmeans Lloyd, whole run: %.2f s, %d iterations, %.4f s per iteration\n",
              t[["elapsed"]], k$iter, t[["elapsed"]] / k$iter))'
