#!/usr/bin/env bash
# Two runs of different protocols started together in one folder give exactly what each
# gives alone: their work files and in-line card files are their own.
set -u
zevan=$1
cases=$(cd "$(dirname "$0")/../protocols" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZEVAN_CLOCK="2026-01-02 10:20:30.40"
cp "$cases/ancorr_listing/"*.dat "$cases/ancomp_listing/"*.dat "$work/"
cp "$cases/ancorr_listing/prot.par" "$work/a.par"
cp "$cases/ancomp_listing/prot.par" "$work/b.par"
mkdir "$work/alone"
cp "$work/"*.dat "$work/"*.par "$work/alone/"
(cd "$work/alone" && "$zevan" -R a.par >a.out && "$zevan" -R b.par >b.out) || exit 1
cd "$work"
fail=0
for i in 1 2 3 4 5 6; do
  "$zevan" -R a.par >a.out & pa=$!
  "$zevan" -R b.par >b.out & pb=$!
  wait $pa || { echo "run $i: first protocol failed"; fail=1; }
  wait $pb || { echo "run $i: second protocol failed"; fail=1; }
  for f in alone/*; do
    cmp -s "$f" "$(basename "$f")" || { echo "run $i: $(basename "$f") differs"; fail=1; }
  done
  leftover=$(ls -d zevan-* 2>/dev/null)
  [ -z "$leftover" ] || { echo "run $i: left behind: $leftover"; fail=1; }
done
exit $fail
