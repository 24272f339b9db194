#!/usr/bin/env bash
# Runs one fuzz target of build-fuzz/ for a set time: its working corpus in
# build-fuzz/corpus/<target>/ (the kept seeds of fuzz/corpus/<target>/ are read, never
# written), crash and hang inputs in build-fuzz/artifacts/<target>/.
# Usage: fuzz/run.sh <target> <seconds>    (from the project's top folder)
set -eu
target=$1; seconds=$2
top=$(pwd)
mkdir -p "$top/build-fuzz/corpus/$target" "$top/build-fuzz/artifacts/$target"
extra=()
# A protocol may be up to a few kilobytes; the other inputs are short.
[ "$target" = protocol ] && extra+=(-max_len=8192)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$top/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$top/build-fuzz/artifacts/$target/" "${extra[@]}" \
  "$top/build-fuzz/corpus/$target" "$top/fuzz/corpus/$target"
