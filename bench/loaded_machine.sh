#!/usr/bin/env bash
# Times a correspondence analysis of a generated 2000 x 2000 count table on a loaded machine:
# the run and two busy loops share the same two processors (taskset -c 0,1). The run is made
# threaded (both processors) and on one thread (pinned to the first of them, as
# tests/host/thread_counts.sh chooses one thread), in turn, REPS times each, under the same
# load; the threaded run must take no longer than the one on one thread.
#   [REPS=n] [CPUS=a,b] bench/loaded_machine.sh [path/to/zevan]   (default: build/zevan, 3, 0,1)
#
# Figures (wall seconds, min / median / max of 5, 2000 x 2000, NF=5, two busy loops on two
# processors of an 8-processor Xeon shared with other work; REPS=5 bench/loaded_machine.sh):
#   waits that spin then yield:   threaded 9.99 / 10.83 / 12.55   one thread 1.20 / 1.28 / 2.03
#   waits that spin then sleep:   threaded 1.05 /  1.39 /  1.70   one thread 1.31 / 1.52 / 1.82
# With no busy loop (the same run pinned to the two processors, 11 runs each, alternately),
# the sleeping waits take 0.96 of the spinning ones' wall time (median of the pair ratios).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
reps=${REPS:-3}
cpus=${CPUS:-0,1}
first=${cpus%%,*}
command -v taskset >/dev/null || { echo "taskset not installed"; exit 1; }
work=$(mktemp -d)
loops=()
cleanup() {
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# The table: identifier in columns 1-4, then 2000 counts in I4 fields; fixed seed.
awk 'BEGIN {
  srand(20261216)
  ni = 2000; nj = 2000
  for (j = 0; j < nj; j++) rate[j] = 0.5 + rand() * 7.5
  for (i = 0; i < ni; i++) {
    line = sprintf("R%03d", i % 1000)
    row = 0.3 + rand() * 2.7
    for (j = 0; j < nj; j++) {
      v = int(-log(1 - rand()) * row * rate[j]); if (v > 999) v = 999
      line = line sprintf("%4d", v)
    }
    print line
  }
}' >big.dat
cat >big.par <<'PAR'
$RUN ANCORR
$PRT=big.lis
$F11=big.dat
$F21=rows.fac
$F23=cols.fac
$PAR=.
TITRE Tableau de 2000 lignes et 2000 colonnes;
PARAM NI=2000 NJ=2000 NF=5 STFI=1 STFJ=1;
OPTIONS IOUT=0 IMPVP=2 IMPFI=1 IMPFJ=1;
FLISTE V1-V100;
(A4,2000F4.0);
$END
PAR

# The load: two processes that never wait, on the same processors.
for _ in 1 2; do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  loops+=($!)
done
sleep 1

run() {  # run CPUS: one whole run pinned to CPUS, its wall seconds
  local start end
  start=$(date +%s.%N)
  taskset -c "$1" "$zevan" -R big.par >/dev/null
  end=$(date +%s.%N)
  grep -q "FIN NORMALE DU PROGRAMME ANCORR" big.lis || { echo "zevan run failed" >&2; exit 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", e - s }'
}
threaded=() single=()
for ((r = 0; r < reps; r++)); do
  threaded+=("$(run "$cpus")")
  single+=("$(run "$first")")
done
summary() {  # min / median / max of the figures given
  printf '%s\n' "$@" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2f / %.2f / %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
printf "%-36s %s s\n" "ANCORR 2000 x 2000, threaded:" "$(summary "${threaded[@]}")"
printf "%-36s %s s\n" "ANCORR 2000 x 2000, one thread:" "$(summary "${single[@]}")"
echo "(wall seconds, min / median / max of $reps, two busy loops on processors $cpus)"
