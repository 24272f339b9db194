#!/usr/bin/env bash
# Times a stepwise discriminant analysis between 4 groups of a generated 200,000 x 20 text
# table (NPAS 20, IMPI 2): one whole zevan run of REREZ3 against what an R user would run,
# data.table::fread + MASS::lda + predict of the same rows, with the table of good
# assignments. Both are pinned to the same processors (CPUS, "0,1" by default), R's BLAS
# (OpenBLAS where installed) free to use them all; the two run alternately, REPS times (5),
# and the medians and their ratio are printed. Given a second zevan (an earlier build, say),
# it is timed too, in turn with the first, each repetition, and its listing compared with
# the first's (but for the date and time of the run).
#   [CPUS=0,1] [REPS=5] bench/rerez3_lda_speed.sh [path/to/zevan [other/zevan]]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
other=${2:+$(realpath "$2")}
cpus=${CPUS:-0,1}
reps=${REPS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! Rscript -e 'suppressMessages({library(data.table); library(MASS)})' >/dev/null 2>&1; then
  echo "R with data.table and MASS is needed for the reference timing"; exit 1
fi

# The table (50,000 rows a group) and its protocol.
/usr/bin/python3 "$here/rerez3_table.py" 200000 20 900000
cat >peer.R <<'EOF'
suppressMessages({library(data.table); library(MASS)})
t <- system.time({
  x <- fread("big.dat", header = FALSE, sep = " ", colClasses = c("character", rep("numeric", 20)))
  g <- factor(rep(1:4, each = nrow(x) / 4))
  fit <- lda(as.matrix(x[, -1]), g)
  cl <- predict(fit, as.matrix(x[, -1]))$class
  tab <- table(g, cl)
})
cat(sprintf("%.3f\n", t[["elapsed"]]))
EOF

seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# One pinned zevan run; prints its wall time, leaves its listing in $2.
zevan_run() {
  local start end
  start=$(date +%s.%N)
  taskset -c "$cpus" "$1" -R big.par >/dev/null
  end=$(date +%s.%N)
  grep -q "FIN NORMALE DU PROGRAMME REREZ3" big.lis || { echo "zevan run failed" >&2; exit 1; }
  mv big.lis "$2"
  seconds "$start" "$end"
}

z=() o=() r=()
for ((k = 0; k < reps; ++k)); do
  z+=("$(zevan_run "$zevan" zevan.lis)")
  r+=("$(taskset -c "$cpus" Rscript peer.R)")
  if [ -n "$other" ]; then
    o+=("$(zevan_run "$other" other.lis)")
    # (but for the line of the run's date and time)
    cmp -s <(grep -v "execution le" zevan.lis) <(grep -v "execution le" other.lis) ||
      { echo "the two zevans' listings differ"; exit 1; }
  fi
done
zm=$(echo "${z[*]}" | median)
rm=$(echo "${r[*]}" | median)
echo "processors $cpus, $reps runs each, alternately; medians:"
printf "%-46s %s s   (%s)\n" "zevan REREZ3, whole run:" "$zm" "${z[*]}"
if [ -n "$other" ]; then
  om=$(echo "${o[*]}" | median)
  printf "%-46s %s s   (%s)\n" "other zevan REREZ3, whole run:" "$om" "${o[*]}"
fi
printf "%-46s %s s   (%s)\n" "R data.table::fread + MASS::lda + predict:" "$rm" "${r[*]}"
awk -v z="$zm" -v r="$rm" 'BEGIN { printf "%-46s %.2f\n", "ratio zevan / R:", z / r }'
if [ -n "$other" ]; then
  awk -v z="$om" -v r="$rm" 'BEGIN { printf "%-46s %.2f\n", "ratio other zevan / R:", z / r }'
fi
