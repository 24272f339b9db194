#!/usr/bin/env bash
# Card-value fuzzing: takes the protocol cases of tests/protocols/, sets each numeric value of
# a PARAM or OPTIONS card in turn to an extreme and runs the case as a child of its own, under
# a time limit (5 s, or the case's own limit file) and a limit on the size of the files it
# writes. A finding is a sanitizer report, an exit status other than 0 or 1, a run over the
# time limit, or more bytes written than the limit; each is kept as a case folder in the
# findings folder (prot.par rewritten, a note).
#
# Usage: fuzz/card_values.sh <zevan> <seconds> [findings folder] [case name pattern]
#   (from the project's top folder; the default findings folder is build-fuzz/card_values)
set -u
budget=$2
out=${3:-build-fuzz/card_values}; pattern=${4:-*}
top=$(pwd)
. "$top/tests/protocols/case_inputs.sh"
mkdir -p "$out"; out=$(readlink -f "$out")
# A copy of its own: a rebuild of the tree during the run changes nothing under it.
zevan="$out/.zevan"
cp "$1" "$zevan" || exit 2
extremes=(0 -1 1 2147483647 1000000 1.0E300)
default_seconds=5  # a case's own limit file, when it has one, holds for its runs
limit_kb=51200  # 50 MB, for ulimit -f and for the total written
start=$SECONDS; runs=0; findings=0
log="$out/log"; : >"$log"

run_one() {  # case folder, prot.par text, label
  local case_dir=$1 text=$2 label=$3 work t0 t1 status bytes why=""
  work=$(mktemp -d)
  copy_case_inputs "$case_dir" "$work"
  printf '%s\n' "$text" >"$work/prot.par"
  t0=$(date +%s%N)
  (cd "$work" && ulimit -f "$limit_kb" &&
    ZEVAN_CLOCK="2026-01-02 10:20:30.40" ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1 timeout -s KILL "$((limit_seconds + 1))" \
    "$zevan" -R prot.par </dev/null >.stdout 2>.stderr)
  status=$?
  t1=$(date +%s%N)
  bytes=$(du -sb "$work" | cut -f1)
  local ms=$(((t1 - t0) / 1000000))
  runs=$((runs + 1))
  if grep -q -E "AddressSanitizer|runtime error:|LeakSanitizer" "$work/.stderr"; then
    why="sanitizer report"
  elif [ "$status" != 0 ] && [ "$status" != 1 ]; then
    why="exit status $status"
  elif [ "$ms" -gt $((limit_seconds * 1000)) ]; then
    why="$ms ms"
  elif [ "$bytes" -gt $((limit_kb * 1024)) ]; then
    why="$bytes bytes written"
  fi
  printf '%s\t%s\t%s ms\t%s bytes\t%s\n' "$label" "$status" "$ms" "$bytes" "${why:-ok}" >>"$log"
  if [ -n "$why" ]; then
    findings=$((findings + 1))
    local keep="$out/finding-$findings"
    mkdir -p "$keep"
    (cd "$work" && for f in * .[!.]*; do
      [ -f "$f" ] && [ "$(stat -c %s "$f")" -lt 1000000 ] && cp "$f" "$keep/"; done)
    printf '%s\n%s\n' "$label" "$why" >"$keep/NOTE"
    head -n 30 "$work/.stderr" >>"$keep/NOTE"
    echo "finding: $label: $why"
  fi
  rm -rf "$work"
}

for case_dir in "$top"/tests/protocols/$pattern/; do
  case_dir=${case_dir%/}
  [ -f "$case_dir/prot.par" ] || continue
  [ -e "$case_dir/test-programs" ] && continue
  if [ -f "$case_dir/args" ] && [ "$(head -n 1 "$case_dir/args")" != "-R prot.par" ]; then
    continue
  fi
  limit_seconds=$default_seconds
  if [ -f "$case_dir/limit" ]; then
    limit_seconds=$(head -n 1 "$case_dir/limit")
  fi
  mapfile -t lines <"$case_dir/prot.par"
  for ((l = 0; l < ${#lines[@]}; ++l)); do
    line=${lines[l]}
    first=$(printf '%s' "$line" | awk '{print toupper($1)}')
    [ "$first" = PARAM ] || [ "$first" = OPTIONS ] || continue
    # Each NAME=number of the card line, by its place on the line.
    for token in $(printf '%s' "$line" | grep -o -E '[A-Za-z][A-Za-z0-9]*=[-+]?[0-9.][0-9.EeDd+-]*'); do
      name=${token%%=*}
      for value in "${extremes[@]}"; do
        [ $((SECONDS - start)) -ge "$budget" ] && break 4
        changed=${line/"$token"/"$name=$value"}
        text=$(for ((k = 0; k < ${#lines[@]}; ++k)); do
          if [ "$k" = "$l" ]; then printf '%s\n' "$changed"; else printf '%s\n' "${lines[k]}"; fi
        done)
        run_one "$case_dir" "$text" "$(basename "$case_dir") line $((l + 1)) $name=$value"
      done
    done
  done
done
rm -f "$zevan"
echo "card values: $runs runs, $findings findings in $((SECONDS - start)) s (log: $log)"
[ "$findings" -eq 0 ]
