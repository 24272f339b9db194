#!/usr/bin/env bash
# Regenerates the golden files of the run-time format tests with gfortran, the reference
# for every formatted and free-form text: each golden_*.f90 program reads its case file
# (*_cases.txt), carries the cases out with the compiler's own runtime and writes
# *_cases.golden. The tests read the goldens only; they do not need gfortran.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fc=${FC:-gfortran}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for prog in golden_write golden_read golden_free; do
  "$fc" -O0 -ffree-line-length-none -J "$work" -o "$work/$prog" "$here/caselib.f90" \
    "$here/$prog.f90"
done

cp "$here"/*_cases.txt "$work/"
(cd "$work" && ./golden_write && ./golden_read && ./golden_free)
for g in write read free; do
  cp "$work/${g}_cases.golden" "$here/${g}_cases.golden"
done
echo "goldens written in $here"
