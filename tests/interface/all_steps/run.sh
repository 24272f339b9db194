#!/usr/bin/env bash
# One sysin holding the steps of every interface case below, prepared with -+ in one run:
# each step's step file and card file must equal that case's golden, the step digits moved
# by the steps before it. prog.sas is the cases' programs one after the other, their
# librefs renamed L0, L1 ... so that no program holds more than ten.
set -u
zevan=$1; here=$(cd "$(dirname "$0")" && pwd); protocols=$here/../../protocols
cases="interface_classify_steps interface_tree_steps interface_aidafc_xport interface_impcah_xport
       interface_regression_acmult_steps interface_discrim_subtables interface_contributions
       interface_print"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
for c in $cases; do
  for f in "$protocols/$c"/*; do
    case $(basename "$f") in expected|args|prog.sas|make_*|reference|status|stdin|clock) ;;
      *) cp -r "$f" "$work/" ;; esac
  done
done
cp "$here/prog.sas" "$work/"
cd "$work"
ZEVAN_CLOCK="2026-01-02 10:20:30.40" timeout 120 "$zevan" -+ -R prog.sas </dev/null >stdout 2>stderr
status=$?
[ $status -eq 0 ] || { echo "exit status $status"; tail -n 20 stdout; exit 1; }
fail=0; offset=0; compared=0
for c in $cases; do
  for e in "$protocols/$c"/expected/'$$$$$0'*.zvn "$protocols/$c"/expected/'$$$$$0'*.5; do
    [ -f "$e" ] || continue
    b=$(basename "$e"); k=$((10#${b:5:3}))
    was=$(printf "%03d" "$k"); now=$(printf "%03d" $((k + offset)))
    got="\$\$\$\$\$$now.${b#*.}"
    if [ ! -f "$got" ]; then echo "missing $got ($c $b)"; fail=1; continue; fi
    if ! sed "s/$now\./$was./g" "$got" | cmp -s - "$e"; then
      echo "differs: $got from $c/$b"; sed "s/$now\./$was./g" "$got" | diff "$e" - | head -n 20; fail=1
    fi
    compared=$((compared + 1))
  done
  offset=$((offset + $(grep -ic "proc zevan" "$protocols/$c/prog.sas")))
done
[ $compared -gt 0 ] || { echo "no golden compared"; fail=1; }
exit $fail
