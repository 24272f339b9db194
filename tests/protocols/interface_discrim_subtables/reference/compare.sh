#!/usr/bin/env bash
# Reference check, run by hand (not by ctest): the steps of prog.sas run with -++ give the
# same listings, from the program's first result on, and the same factor files as direct
# protocols on the same values (the .dat files hold what the spreadsheet texts hold).
# Usage: compare.sh path/to/zevan
set -eu
zevan=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/../*.txt "$here"/../prog.sas "$here"/*.par "$here"/*.dat "$work/"
cd "$work"
"$zevan" -++ -R prog.sas >interface.out 2>&1 </dev/null || true
"$zevan" -R prot.par >/dev/null 2>&1 </dev/null
"$zevan" -R k12.par >/dev/null 2>&1 </dev/null
# The listing of one program in the interface run, from the first card echo to its end.
section() { sed -n "/appel de $1/,/$1 termine/p" interface.out | sed -n "$2"; }
results() { sed -n "$1" "$2"; }
status=0
check() { if diff -q <(echo "$1") <(echo "$2") >/dev/null; then echo "$3: same"; else echo "$3: DIFFERS"; status=1; fi; }
check "$(results '/MOYENNES/,/FIN NORMALE/p' raz.lis)" \
      "$(section RAZUD2 '/MOYENNES/,/FIN NORMALE/p')" RAZUD2
check "$(results '/MOYENNES/,/FIN NORMALE/p' rer.lis)" "$(section REREZ3 '/MOYENNES/,/FIN NORMALE/p')" REREZ3
kel=$(sed -n '/appel de KELMA2/,/KELMA2 termine/p' interface.out)
check "$(results '/LISTE DES SOUS-TABLEAUX ET/,/FIN NORMALE/p' kel.lis)" \
      "$(echo "$kel" | sed -n '1,/KELMA2 termine/p' | sed -n '/LISTE DES SOUS-TABLEAUX ET/,/FIN NORMALE/p')" "KELMA2 NT 3"
check "$(results '/LISTE DES SOUS-TABLEAUX ET/,/FIN NORMALE/p' k12.lis)" \
      "$(echo "$kel" | sed -n '/KELMA2 termine/,$p' | sed -n '/LISTE DES SOUS-TABLEAUX ET/,/FIN NORMALE/p')" "KELMA2 NT 12"
cmp kel.e1 '$$$$$003.E1' && cmp kel.e2 '$$$$$003.E2' && echo "KELMA2 factor files: same" || status=1
exit $status
