#!/usr/bin/env bash
# The first result of a newcomer: `make demo` and `make test` from a fresh clone, with no
# compiler cache, on two cores (CORES, default 6,7), JOBS=2. Each revision given (default
# HEAD) is cloned afresh into a scratch folder and both commands are timed there, one
# revision after the other, then the next round (ROUNDS, default 1). Prints the wall time of
# each command and the processor time of the whole build.
#   bench/newcomer_build.sh [REV ...]        e.g. bench/newcomer_build.sh 74b6eee HEAD
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cores=${CORES:-6,7}
rounds=${ROUNDS:-1}
revs=("${@:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CCACHE_DISABLE=1
timed() {  # $1 label, then the command; prints "label wall user+sys"
  local label=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >"$work/out" 2>&1 || {
    tail -20 "$work/out"
    exit 1
  }
  awk -v l="$label" '{ printf "%-40s %8.1f s wall %8.1f s processor\n", l, $1, $2 + $3 }' "$work/time"
}
for _ in $(seq "$rounds"); do
  for rev in "${revs[@]}"; do
    rm -rf "$work/tree"
    git clone -q "$here" "$work/tree"
    git -C "$work/tree" checkout -q "$(git -C "$here" rev-parse "$rev")"
    cd "$work/tree"
    timed "$rev make demo" taskset -c "$cores" make demo JOBS=2
    timed "$rev make test (after demo)" taskset -c "$cores" make test JOBS=2
    rm -rf build
    timed "$rev make test (fresh)" taskset -c "$cores" make test JOBS=2
    cd "$here"
  done
done
