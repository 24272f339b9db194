#!/usr/bin/env bash
# Speed of preparing a transport data set through the statistics-system front end: a
# 100,000 x 20 table of numbers with a numeric identifier, written by haven's write_xpt
# (version 5), taken by `zevan -+` (the program read and checked, the data set converted to
# the binary table, the step and card files written; no analysis run), against haven's
# read_xpt of the same file, one after the other on the same machine. Then a quarter and a
# half of the rows, to see that the work grows linearly.
#   bench/interface_speed.sh [path/to/zevan]      (default: build/zevan)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for n in 25000 50000 100000; do
  Rscript -e 'library(haven); set.seed(1); n <- as.integer(commandArgs(TRUE)[1])
    d <- as.data.frame(matrix(round(rnorm(n * 20, 50, 10), 3), ncol = 20))
    names(d) <- sprintf("V%02d", 1:20); d <- cbind(ID = seq_len(n), d)
    write_xpt(d, commandArgs(TRUE)[2], version = 5, name = "BIG")' $n "big$n.xpt"
  cat >"prog$n.sas" <<SAS
LIBNAME X XPORT 'big$n.xpt';
PROC ZEVAN MEMBER1=ANCOMP DATA=X.BIG IDRANG OUT1=X.F;
VAR V01 V02 V03 V04 V05 V06 V07 V08 V09 V10
    V11 V12 V13 V14 V15 V16 V17 V18 V19 V20;
RUN;
SAS
done

seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", e - s }'; }
for n in 100000 25000 50000 100000; do
  rm -f '$$$$$001.L1'
  start=$(date +%s.%N)
  "$zevan" -+ -R "prog$n.sas" >out.txt || { tail -5 out.txt; exit 1; }
  end=$(date +%s.%N)
  size=$(stat -c %s '$$$$$001.L1')
  [ "$size" -eq $((n * 84)) ] || { echo "binary table of $size bytes, expected $((n * 84))"; exit 1; }
  echo "zevan -+ on $n rows, whole run: $(seconds "$start" "$end") s"
  if [ "$n" -eq 100000 ]; then
    Rscript -e 'library(haven); t <- system.time(d <- read_xpt(commandArgs(TRUE)[1]))
      stopifnot(nrow(d) == 100000)
      cat("haven read_xpt of 100000 rows:", t[["elapsed"]], "s\n")' big100000.xpt
  fi
done
