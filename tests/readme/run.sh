#!/usr/bin/env bash
# The README's examples run as it shows them, each in a fresh copy of examples/: the sample
# protocols, the protocols the README shows whole (copied from it as a reader would), then
# the program text prepared (-+), a prepared step run by the monitor, prepared and run
# (-++), and run without the statistics system (-++ -9 -A). Standard input is left open, as
# a terminal leaves it: a run that waits for a key fails on its time limit. After each run
# the shipped files are as shipped and, in a git checkout, every file the run made is one
# that git ignores, so that following the README leaves the clone clean.
set -u
zevan=$(realpath "$1"); here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd); examples=$top/examples
fail=0
# A pipe that never ends: a fifo held open for writing by this script.
fifo=$(mktemp -u); mkfifo "$fifo"; exec 3<>"$fifo"; rm -f "$fifo"
git_checkout=0
git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1 && git_checkout=1
# The shipped files of examples/: in a git checkout, those git does not ignore, so that what an
# earlier run of the README left there (results, step files) is neither copied nor compared.
shipped() {
  local f
  for f in "$examples"/*; do
    [ "$git_checkout" = 1 ] && git -C "$top" check-ignore -q "examples/$(basename "$f")" && continue
    printf '%s\n' "$f"
  done
}
fresh() { work=$(mktemp -d); shipped | while IFS= read -r f; do cp -r "$f" "$work"/; done; }
run() {  # run NAME ARGS...: in the current copy of examples/, exit 0 expected
  local name=$1; shift
  (cd "$work" && timeout 30 "$zevan" "$@" <&3 >.stdout 2>.stderr)
  local rc=$?
  if [ "$rc" != 0 ]; then echo "$name: exit status $rc"; fail=1; fi
  clean "$name"
}
check() {  # check NAME FILE TEXT: the file of the last run holds the text
  grep -qF -- "$3" "$work/$2" || { echo "$1: $2 lacks: $3"; fail=1; }
}
lacks() {  # lacks NAME FILE TEXT: the file of the last run does not hold the text
  ! grep -qF -- "$3" "$work/$2" || { echo "$1: $2 holds: $3"; fail=1; }
}
clean() {  # the shipped files unchanged, every other file one that git ignores
  local f
  while IFS= read -r f; do
    cmp -s "$f" "$work/$(basename "$f")" || { echo "$1: changed $(basename "$f")"; fail=1; }
  done < <(shipped)
  [ "$git_checkout" = 1 ] || return 0
  (cd "$work" && for f in *; do
    [ -e "$examples/$f" ] || [ "$f" = "${readme_par:-}" ] ||
      git -C "$top" check-ignore -q --no-index "examples/$f" ||
      { echo "$1: leaves $f, which git does not ignore"; exit 1; }
  done) || fail=1
}

fresh
run demo -R demo.par
check demo .stdout " FIN NORMALE DU PROGRAMME ANCORR"
for f in haireye_rows.fac haireye_cols.fac; do [ -s "$work/$f" ] || { echo "demo: no $f"; fail=1; }; done
run tab_text -R tab_text.par
check tab_text .stdout " FIN NORMALE DU PROGRAMME ANCORR"
check tab_text .stdout " Blac   !   680   200   150    50   108"
rm -rf "$work"

# Every protocol the README shows whole (an indented block from a $RUN line to $END), as a
# reader copies it, annotations included: each line within 80 columns, and it runs.
blocks=$(mktemp -d)
awk -v dir="$blocks" '
  /^    \$RUN/ && !inside { inside = 1; n++; file = dir "/" n ".par" }
  inside { line = substr($0, 5); print line > file; if (line ~ /^\$END/) { inside = 0; close(file) } }
' "$top/README.md"
count=0
for par in "$blocks"/*.par; do
  [ -e "$par" ] || continue
  count=$((count + 1)); name="readme block $(basename "$par" .par)"
  awk -v n="$name" 'length($0) > 80 { print n ": line " NR " is " length($0) " columns"; bad = 1 }
                    END { exit bad }' "$par" || fail=1
  fresh
  readme_par=readme.par; cp "$par" "$work/readme.par"
  run "$name" -R readme.par
  check "$name" .stdout " FIN NORMALE DU PROGRAMME"
  lacks "$name" .stdout "ERREUR"
  readme_par=""; rm -rf "$work"
done
[ "$count" -ge 2 ] || { echo "README: $count protocols found, the two examples expected"; fail=1; }
# The program text shown is the one in examples/.
awk '/^    LIBNAME X/ { inside = 1 } inside && /^    / { print substr($0, 5); next } inside { exit }' \
  "$top/README.md" | cmp -s - "$examples/haireye.sas" ||
  { echo "README: the program text shown is not examples/haireye.sas"; fail=1; }
rm -rf "$blocks"

fresh
run prepare -R -+ haireye.sas
for f in '$$$$$001.zvn' '$$$$$001.5' '$$$$$001.L1' '$$$$$001.SAS' '$$$$$$.BAT'; do
  [ -s "$work/$f" ] || { echo "prepare: no $f"; fail=1; }
done
check prepare '$$$$$001.zvn' '$run ANCORR'
run prepared_step -R '$$$$$001.zvn'
check prepared_step .stdout " FIN NORMALE DU PROGRAMME ANCORR"
[ -s "$work/\$\$\$\$\$001.E1" ] || { echo "prepared_step: no \$\$\$\$\$001.E1"; fail=1; }
rm -rf "$work"

fresh
run prepare_and_run -R -++ haireye.sas
check prepare_and_run .stdout " FIN NORMALE DU PROGRAMME ANCORR"
rm -rf "$work"

fresh
run integrated -R -++ -9 -A haireye.sas
check integrated .stdout " FIN NORMALE DU PROGRAMME ZVSXPT"
[ -s "$work/results.xpt" ] || { echo "integrated: no results.xpt"; fail=1; }
rm -rf "$work"

exec 3>&-
[ $fail = 0 ] && echo "README examples: all passed"
exit $fail
