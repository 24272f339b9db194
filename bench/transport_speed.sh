#!/usr/bin/env bash
# Speed of the conversion of a transport data set (100,000 x 20 numbers and an identifier,
# written by haven's write_xpt version 5) to the binary table, against haven's read_xpt of
# the same file, one after the other on the same machine; then the conversion of a quarter
# and a half of the rows, to see that the work grows linearly.
# Usage: bench/transport_speed.sh   (from the project's top folder, after `make build`)
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
Rscript -e 'library(haven); set.seed(1); n <- 100000
  d <- as.data.frame(matrix(round(rnorm(n * 20, 50, 10), 3), ncol = 20))
  names(d) <- sprintf("V%02d", 1:20); d <- cbind(ID = seq_len(n), d)
  write_xpt(d, commandArgs(TRUE)[1], version = 5, name = "BIG")' "$dir/big.xpt"
g++ -std=c++20 -O2 -Isrc -o "$dir/speed" bench/transport_speed.cpp build/libzv_steps.a \
  build/libzv_interface.a build/libzv_exchange.a build/libzv_monitor.a build/libzv_runtime.a
Rscript -e 'library(haven); t <- system.time(d <- read_xpt(commandArgs(TRUE)[1]))
  cat("read_xpt seconds", t[["elapsed"]], "\n")' "$dir/big.xpt"
for rows in 100000 25000 50000 100000; do "$dir/speed" $rows "$dir/big.xpt"; done
