#!/usr/bin/env bash
# The card reference's protocols run as the pages show them. Every indented block of a page of
# docs/ that runs from a $RUN line to $END is copied as a reader would, annotations included,
# checked to be within 80 columns, and run with -R in a fresh copy of docs/data/, standard
# input held open as a terminal leaves it: the run must exit 0, every step must end normally
# (one " FIN NORMALE DU PROGRAMME" per $RUN line), no "ERREUR" may show and no eigenvalue
# may print as asterisks (a sample whose units are too large for the column). Every indented
# block that begins with a LIBNAME line and holds a PROC ZEVAN step is a program text of the
# front end: it is run with -R -++ -9 -A, must exit 0, end every PROC ZEVAN step normally and
# show no error ("ERREUR:", "ERROR", "ARRET ANORMAL"; a regression listing has columns
# headed ERREUR). The factor tables its ANCORR, ANCOMP, ACMULT and KELMA2 steps write through
# OUT= must begin with the columns the front end's page gives for their library's engine (a
# tab-text heading, a transport library's or portable file's variable names). With --coverage
# it also checks that every program of the executable's table has a "## NAME" section on a
# page, holding at least one block.
set -u
zevan=$(realpath "$1"); coverage=${2:-}
here=$(cd "$(dirname "$0")" && pwd); top=$(cd "$here/../.." && pwd)
docs=$top/docs; data=$docs/data
fail=0
fifo=$(mktemp -u); mkfifo "$fifo"; exec 3<>"$fifo"; rm -f "$fifo"
blocks=$(mktemp -d)
trap 'rm -rf "$blocks"' EXIT

# Each block goes to its own file, named after its page, its section and its rank; the list
# of sections holding a block goes to sections.txt.
for page in "$docs"/*.md; do
  awk -v dir="$blocks" -v page="$(basename "$page" .md)" '
    /^## / { section = $2 }
    /^    \$RUN/ && !inside {
      inside = 1; n++; file = dir "/" page "." (section == "" ? "top" : section) "." n ".par"
      print section >> (dir "/sections.txt")
    }
    inside { line = substr($0, 5); print line > file; if (line ~ /^\$END/) { inside = 0; close(file) } }
  ' "$page"
  awk -v dir="$blocks" -v page="$(basename "$page" .md)" '
    /^## / { section = $2 }
    inside && !/^    / { inside = 0; close(file) }
    /^    LIBNAME/ && !inside {
      inside = 1; n++; file = dir "/" page "." (section == "" ? "top" : section) "." n ".sas"
    }
    inside { print substr($0, 5) > file }
  ' "$page"
done

count=0
for par in "$blocks"/*.par; do
  [ -e "$par" ] || continue
  count=$((count + 1)); name=$(basename "$par" .par); before=$fail
  awk -v n="$name" 'length($0) > 80 { print n ": line " NR " is " length($0) " columns"; bad = 1 }
                    END { exit bad }' "$par" || fail=1
  grep -q '^\$END' "$par" || { echo "$name: no \$END line"; fail=1; }
  work=$(mktemp -d); cp -r "$data"/. "$work"/; cp "$par" "$work/doc.par"
  (cd "$work" && timeout 60 "$zevan" -R doc.par <&3 >.stdout 2>.stderr)
  rc=$?
  [ "$rc" = 0 ] || { echo "$name: exit status $rc"; fail=1; }
  steps=$(grep -ci '^\$RUN' "$par")
  ends=$(grep -c " FIN NORMALE DU PROGRAMME" "$work/.stdout")
  [ "$steps" = "$ends" ] || { echo "$name: $steps steps, $ends normal ends"; fail=1; }
  ! grep -q "ERREUR" "$work/.stdout" || { echo "$name: the listing shows ERREUR"; fail=1; }
  ! grep -Eq '^ ! *[0-9]+ !\*{11} !' "$work/.stdout" ||
    { echo "$name: an eigenvalue too wide for its column"; fail=1; }
  [ "$fail" = "$before" ] || { sed 's/^/    /' "$work/.stdout" | tail -40; }
  rm -rf "$work"
done
# The column names the front end's page gives for a factor table, by engine: the words of its
# table's row before " ...", backquotes dropped.
factor_columns() {
  awk -F '|' -v e="\`$1\`" '
    index($2, e) && $3 ~ / \.\.\.`/ { c = $3; gsub(/`| \.\.\..*|^ +/, "", c); print c; exit }
  ' "$docs/frontend.md"
}
# The first names of the variables a file holds, by its engine, one line.
file_columns() {
  local engine=$1 file=$2 n=$3
  case $engine in
    ZEVANXCL) head -n 1 "$file" | tr -d '\r' | tr '\t' '\n' | head -n "$n" ;;
    # A transport library's names, eight bytes in its variable records.
    XPORT) LC_ALL=C grep -a -o '_[A-Z0-9]\{1,7\} *' "$file" | tr -d ' ' | head -n "$n" ;;
    # A portable file's variable records, lines joined: 7 and the width (70 for a number),
    # the name's length, the name (the print format follows it without a slash).
    ZVSPSS) LC_ALL=C tr -d '\r\n' <"$file" | LC_ALL=C awk -F / '
              { for (i = 3; i <= NF; i++) if ($(i - 2) ~ /^7[0-9A-T]$/ && $(i - 1) ~ /^[1-8]$/)
                  print substr($i, 1, $(i - 1)) }' | head -n "$n" ;;
  esac | paste -s -d ' '
}
# Each OUT= of a factor program's PROC ZEVAN statement in a program text: library, file and
# engine, one line each.
factor_outputs() {
  tr '\n' ' ' <"$1" | tr ';' '\n' | awk '
    toupper($1) == "LIBNAME" { f = $4; gsub("\047", "", f); engine[toupper($2)] = toupper($3); file[toupper($2)] = f }
    toupper($0) ~ /PROC +ZEVAN/ && toupper($0) ~ /MEMBER1=(ANCORR|ANCOMP|ACMULT|KELMA2)/ {
      for (i = 1; i <= NF; i++) if (toupper($i) ~ /^OUT[1-4]?=/) {
        split(substr($i, index($i, "=") + 1), part, ".")
        lib = toupper(part[1]); print engine[lib], file[lib]
      }
    }'
}
for sas in "$blocks"/*.sas; do
  [ -e "$sas" ] && grep -qi 'PROC ZEVAN' "$sas" || continue
  count=$((count + 1)); name=$(basename "$sas" .sas); before=$fail
  awk -v n="$name" 'length($0) > 80 { print n ": line " NR " is " length($0) " columns"; bad = 1 }
                    END { exit bad }' "$sas" || fail=1
  work=$(mktemp -d); cp -r "$data"/. "$work"/; cp "$sas" "$work/doc.sas"
  (cd "$work" && timeout 60 "$zevan" -R -++ -9 -A doc.sas <&3 >.stdout 2>.stderr)
  rc=$?
  [ "$rc" = 0 ] || { echo "$name: exit status $rc"; fail=1; }
  steps=$(grep -ci 'PROC ZEVAN' "$sas")
  ends=$(grep -v " FIN NORMALE DU PROGRAMME ZVSXPT" "$work/.stdout" |
         grep -c " FIN NORMALE DU PROGRAMME")
  [ "$steps" = "$ends" ] || { echo "$name: $steps steps, $ends normal ends"; fail=1; }
  ! grep -Eq "ERREUR ?:|ERROR|ARRET ANORMAL" "$work/.stdout" ||
    { echo "$name: the listing shows an error"; fail=1; }
  while read -r engine file; do
    want=$(factor_columns "$engine")
    [ -n "$want" ] || { echo "$name: the page gives no columns for engine $engine"; fail=1; continue; }
    got=$(file_columns "$engine" "$work/$file" "$(wc -w <<<"$want")")
    [ "$got" = "$want" ] || { echo "$name: $file ($engine) begins with [$got], the page says [$want]"; fail=1; }
  done < <(factor_outputs "$sas")
  [ "$fail" = "$before" ] || { sed 's/^/    /' "$work/.stdout" | tail -40; }
  rm -rf "$work"
done
[ "$count" -ge 1 ] || { echo "docs: no protocol found"; fail=1; }

if [ "$coverage" = --coverage ]; then
  programs=$(grep -o '{"[A-Z0-9]\{6\}", ' "$top/src/zevan/programs.cpp" | cut -c3-8)
  [ -n "$programs" ] || { echo "docs: no program found in src/zevan/programs.cpp"; fail=1; }
  for p in $programs; do
    grep -qx "$p" "$blocks/sections.txt" 2>/dev/null ||
      { echo "docs: no \"## $p\" section with a protocol"; fail=1; }
  done
fi

exec 3>&-
[ $fail = 0 ] && echo "docs: $count protocols passed"
exit $fail
