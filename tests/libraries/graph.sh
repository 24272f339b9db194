#!/usr/bin/env bash
# The libraries' graph is the one CMake declares:
#   graph.sh LIBRARY_GRAPH_FILE
# Each line of the file (written by CMake at build time) is "name archive dep dep ...", the
# archive "-" for a library of headers alone. The check fails on a cycle of declared
# dependencies, and on a library whose objects use a symbol that only a library outside its
# declared dependencies (taken transitively) defines, naming the symbol and both libraries.
# A symbol that no library of the project defines is the system's (the C and C++ libraries).
set -u
graph=$1
[ -f "$graph" ] || { echo "no library graph: $graph"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A archive deps
names=()
while read -r name file rest; do
  [ -n "$name" ] || continue
  names+=("$name"); archive[$name]=$file; deps[$name]=$rest
done <"$graph"

fail=0
# The declared dependencies of each library, transitively; a cycle is refused.
declare -A closure state
visit() {
  local n=$1 d
  case ${state[$n]:-} in
    done) return 0 ;;
    open) echo "cycle of declared dependencies through $n"; fail=1; return 0 ;;
  esac
  state[$n]=open
  local all=""
  for d in ${deps[$n]:-}; do
    [ -n "${archive[$d]:-}" ] || continue   # not a library of the project (Threads::Threads)
    visit "$d"
    all="$all $d ${closure[$d]:-}"
  done
  closure[$n]=$(tr ' ' '\n' <<<"$all" | sed '/^$/d' | sort -u | tr '\n' ' ')
  state[$n]=done
}
for n in "${names[@]}"; do visit "$n"; done

# Strong definitions and undefined uses of each archive.
for n in "${names[@]}"; do
  f=${archive[$n]}
  if [ "$f" = - ]; then : >"$work/$n.def"; : >"$work/$n.und"; continue; fi
  nm --defined-only -g "$f" 2>/dev/null | awk 'NF==3 && $2 ~ /^[TDBRC]$/ {print $3}' |
    sort -u >"$work/$n.def"
  nm -u "$f" 2>/dev/null | awk '$1=="U" {print $2}' | sort -u | comm -23 - "$work/$n.def" \
    >"$work/$n.und"
done
for n in "${names[@]}"; do
  allowed=" $n ${closure[$n]:-}"
  for m in "${names[@]}"; do
    case "$allowed " in *" $m "*) continue ;; esac
    used=$(comm -12 "$work/$n.und" "$work/$m.def")
    [ -z "$used" ] && continue
    # A symbol defined too in an allowed library is not a use of m.
    for a in $allowed; do used=$(comm -23 <(echo "$used") "$work/$a.def"); done
    [ -z "$used" ] && continue
    fail=1
    echo "$n uses $m, which it does not declare:"
    echo "$used" | head -n 5 | c++filt | sed 's/^/  /'
  done
done
[ $fail -eq 0 ] && echo "the libraries use only what they declare (${#names[@]} libraries)"
exit $fail
