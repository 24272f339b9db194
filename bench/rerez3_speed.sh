#!/usr/bin/env bash
# Times a stepwise discriminant analysis between 4 groups of a generated 100,000 x 20 text
# table: one whole zevan run of REREZ3 (NPAS 10, IMPI 2), then, when R and MASS are
# installed, MASS lda on the same file read by R (read.table + lda) in one session.
#   bench/rerez3_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
. "$here/timed_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The table (25,000 rows a group) and its protocol.
/usr/bin/python3 "$here/rerez3_table.py" 100000 10 500000

timed_zevan_run REREZ3

if command -v Rscript >/dev/null && Rscript -e 'library(MASS)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(MASS))
    t <- system.time({
      x <- read.table("big.dat", header = FALSE, colClasses = c("character", rep("numeric", 20)))
      g <- factor(rep(1:4, each = 25000))
      fit <- lda(x[, -1], g)
    })
    cat(sprintf("R read.table + MASS lda:             %.2f s\n", t[["elapsed"]]))' 2>/dev/null
else
  echo "R with MASS not installed: no reference timing"
fi
