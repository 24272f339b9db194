#!/usr/bin/env bash
# Builds the check of the card reference (check_cards.cc) from the headers of a source tree:
#   build.sh CXX ROOT OUT [OPTIMISATION]   (ROOT: the tree, with src/; OUT: the check's
#   executable; OPTIMISATION: -O1 unless given)
# The labels the check holds every declared one against are the compiler's own: the label
# headers are compiled with the debug entries of every declaration kept, and each variable
# of cards::labels that those entries name becomes a line of OUT.labels.inc, which the check is
# compiled with (a variable that is no CardLabel is left out there, by its type). A label is
# thus found however it is written (over several lines, through a macro), and one under #if 0
# is none. Beside OUT, OUT.d gives make the files the check was built from.
set -eu
cxx=$1 root=$2 out=$3 opt=${4:--O1} target=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$(dirname "$out")" && out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
# clang leaves out the entries of what is not used: GCC's g++ makes the list then.
dump=$cxx
if "$cxx" -dM -E -x c++ /dev/null | grep -q __clang__; then dump=g++; fi
printf '#include "cards/program_labels.h"\n' |
  "$dump" -x c++ -std=c++20 -g -fno-eliminate-unused-debug-symbols -I"$root/src" -c - -o "$out.labels.o"
readelf --debug-dump=info "$out.labels.o" |
  sed -n 's/.*DW_AT_linkage_name.*: \(_ZN5cards6labels[A-Za-z0-9_]*\)$/\1/p' | c++filt |
  grep -v '[(<]' | sort -u | sed -n 's/^cards::labels::\(.*\)$/DECLARED(\1)/p' >"$out.labels.inc"
rm -f "$out.labels.o"
if ! grep -q . "$out.labels.inc"; then
  echo "build.sh: the debug entries of $dump name no label of cards::labels (g++ keeps them)" >&2
  exit 1
fi
"$cxx" -std=c++20 "$opt" -Wall -Wextra -I"$root/src" -DDECLARED_LABELS="\"$out.labels.inc\"" \
  -MMD -MP -MF "$out.d" -MT "$target" "$here/check_cards.cc" -o "$out"
