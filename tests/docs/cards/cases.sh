#!/usr/bin/env bash
# The check of the card reference (check_cards.cc) on copies of docs/ and of the plans and
# labels with one mistake planted in each: each case says whether the check must pass, or
# fail with a given message.
#   cases.sh CXX    (the compiler the check is built with)
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
cxx=${1:-g++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree: the pages, and the headers the check is built from.
lay_tree() {
  rm -rf "$1" && mkdir -p "$1/src" "$1/docs" && cp "$top"/docs/*.md "$1/docs/" && cp -r "$top/src/cards" "$top/src/state" "$1/src/"
}
build() { bash "$here/build.sh" "$cxx" "$1" "$1/check" -O0 2>&1; }
# Planting: "edit FILE SED-SCRIPT" changes a file of the tree and fails if the file is unchanged.
edit() { cp "$1" "$1.was" && sed -i "$2" "$1" && ! cmp -s "$1" "$1.was" && rm "$1.was"; }

# WHAT | EXPECTED | CASE | PLANTING: WHAT "docs" plants in the pages alone (the check built
# once serves), "src" in the headers (the check built again); EXPECTED is "pass" or the text
# the failure must show.
cases=$(cat <<'EOF'
docs | pass | the tree as it is | :
docs | docs/classification.md: CLACAH: card CLASSES: the 3rd card of the plan has no row in the card table | a card's row left out | edit docs/classification.md '/^| 3 | `CLASSES` | always | `NP` numbers of classes, one per partition, in/d'
docs | docs/regression.md: REGQOX: card NOTES: the card table's row 4 is no card of the program's plan | a row of a card the program does not read | edit docs/regression.md '/^| `SEUILS` | when `IPOS`/i | `NOTES` | always | the notes |'
docs | docs/classification.md: IMPCAH: card OPTIONS: the 3rd card of the plan is OPTIONS, the table's row 3 names it OPTION | a card's row renamed | edit docs/classification.md '/^| 3 | `OPTIONS` | always | `HISTO`, `DESCRI` |$/s/`OPTIONS`/`OPTION`/'
docs | docs/multitable.md: KELMA2: card NUMEROS: the 4th card of the plan is out of its place in the card table | two rows swapped | edit docs/multitable.md '/^| `NUMEROS` | always/{h;d};/^| `ORGAN` | when `NT2`/G'
docs | docs/factorial.md: DSCORR: card LISTE: the card table has 2 rows of it, the plan 1 | a card's row written twice | edit docs/factorial.md '/^## DSCORR/,/^## /{/^| 4 | `LISTE`/p}'
docs | docs/factorial.md: ANCOMP: card LISTE: its row is numbered 7, the plan reads it 6th | a row numbered wrongly | edit docs/factorial.md '/^| 6 | `LISTE` | always | the identifier, the `NJ` variables and, with/s/^| 6 /| 7 /'
docs | docs/preparation.md: ZORAZI: card PARAM: the row names the keywords NI,NJ,LECIJ, its label (zorazi::PARAM_LABEL) holds NI,NJ,LECIJ,STIJ | a keyword left out of a card's row | edit docs/preparation.md '/^## ZORAZI/,/^## /s/^| `PARAM` | always | `NI`, `NJ`, `LECIJ`, `STIJ` |/| `PARAM` | always | `NI`, `NJ`, `LECIJ` |/'
docs | docs/classification.md: BOULOP: card PARAM: the row names the keywords NI,NJ,NFSTOC,IOPT,NMAX,NITER,LECIJ,STAF,STCO | two keywords of a row swapped | edit docs/classification.md 's/`NI`, `NJ`, `NFSTOC`, `IOPT`, `NITER`, `NMAX`,/`NI`, `NJ`, `NFSTOC`, `IOPT`, `NMAX`, `NITER`,/'
docs | docs/contributions.md: CNCACR: card PARAM: the text gives its keywords as NI,NJ,NVAR,INER,LECAH,LECIJ | keywords in the text that drop one | edit docs/contributions.md 's/`PARAM NI,NJ,NVAR,NNS,INER,LECAH,LECIJ`/`PARAM NI,NJ,NVAR,INER,LECAH,LECIJ`/'
docs | docs/aids.md: What the two aid programs share: card DEMANDES: the keyword table (line 28) gives it a keyword NTB | a keyword renamed in a shared keyword table | edit docs/aids.md 's/^| `NTR`, `NTF`, `NHI`, `NGR` | DEMANDES |/| `NTB`, `NTF`, `NHI`, `NGR` | DEMANDES |/'
docs | docs/aids.md: AIDACP: no card table | programs that share a card table left without it | edit docs/aids.md '/^Cards, in order, for both programs:/,/^| 9 | `LISTE`/d'
docs | DSCORR: no section "## DSCORR" on any page of docs/ | a program without a section | edit docs/factorial.md 's/^## DSCORR$/## DSCORR, the descriptions/'
src | docs/classification.md: CLACAH: card PARAM: the row names the keywords NI,NP,LECAH,LECNI,STAF1, its label (clacah::PARAM_LABEL) holds NI,NP,LECAH,LECNI,IMPCL,STAF1 | a keyword added to a label | edit src/cards/labels_classification.h 's/"PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1"/"PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,IMPCL,STAF1"/'
src | docs/classification.md: CLACAH: card OPTIONS: the 4th card of the plan has no row in the card table | a card added to a plan | edit src/cards/program_cards.h '/^inline constexpr CardPlan CLACAH_CARDS/,/LISTE/s/"CLASSES",$/"CLASSES", "OPTIONS",/'
src | the label cards::labels::clacah::OPTIONS_LABEL is tied to no program | a label that no program is tied to | edit src/cards/labels_classification.h '/^ *"PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1"};/a inline constexpr CardLabel OPTIONS_LABEL = {"CLACAH", "OPTIONS : IMPCL"};'
docs | docs/classification.md: CAH2CO: the keyword table (line 104) has a row IBOGUS, which no label of the program's cards holds (OPTIONS: HISTO,DESCRI,ARBRE; PARAM: NI,NJ,NFSTOC,IOPT,NPLACE,LECIJ,STCAH) | a keyword table's row that no card holds | edit docs/classification.md '/^| `NPLACE` | candidate pairs held in memory | 0 means 2`NI` |$/a | `IBOGUS` | a keyword no card holds | default 0 |'
docs | docs/classification.md: CAH2CO: the keyword table (line 104) has a row NPLCE | a keyword table's row misspelt | edit docs/classification.md 's/^| `NPLACE` | candidate pairs held in memory | 0 means 2`NI` |$/| `NPLCE` | candidate pairs held in memory | 0 means 2`NI` |/'
docs | docs/classification.md: CAH2CO: card PARAM: its keyword NPLACE (cah2co::PARAM_LABEL) has no row in a keyword table | a keyword table's row misspelt: its keyword without a row | edit docs/classification.md 's/^| `NPLACE` | candidate pairs held in memory | 0 means 2`NI` |$/| `NPLCE` | candidate pairs held in memory | 0 means 2`NI` |/'
docs | docs/classification.md: BOULOP: card CLASSE: its keyword RAYON (boulop::CLASSE_LABEL) has no row in a keyword table | a keyword's row left out | edit docs/classification.md '/^| `RAYON` | `CLASSE` card/d'
docs | docs/factorial.md: What the factorial programs share: card PARAM: the keyword table (line 19) gives it a keyword NIX | a shared keyword table's row that no program holds | edit docs/factorial.md 's/^| `NI2` | PARAM |/| `NIX` | PARAM |/'
docs | docs/factorial.md: What the factorial programs share: the keyword table (line 39) gives a row the card GRAPH, which no program of the page reads | a shared keyword table's row on a card no program reads | edit docs/factorial.md 's/^| `GJ` | GRAPHE |/| `GJ` | GRAPH |/'
docs | docs/aids.md: REPCAH: the keyword table (line 199) gives a row the card REPRESS, which is no keyword card of the program | a row given a card the program does not read | edit docs/aids.md '/^## REPCAH/,/^## /s/^| `NCHAR`, `OPT`, `NPAGE`, `CADRE` | REPRES |/| `NCHAR`, `OPT`, `NPAGE`, `CADRE` | REPRESS |/'
src | docs/classification.md: NUEDYN: card OPTIONS: its keyword IECHO (nuedyn::OPTIONS_LABEL) has no row in a keyword table | a keyword added to a label and to its card's row, with no row of its own | edit src/cards/labels_classification.h 's/"OPTIONS : NTIR,NETAL,NITER,IOUT,ISORT,HASARD"/"OPTIONS : NTIR,NETAL,NITER,IOUT,ISORT,HASARD,IECHO"/' && edit docs/classification.md 's/^| 3 | `OPTIONS` | always | `NTIR`, `NETAL`, `NITER`, `IOUT`, `ISORT`, `HASARD` |/| 3 | `OPTIONS` | always | `NTIR`, `NETAL`, `NITER`, `IOUT`, `ISORT`, `HASARD`, `IECHO` |/'
src | the label cards::labels::clacah::OPTIONS_LABEL is tied to no program | a label written over two lines that no program is tied to | edit src/cards/labels_classification.h '/^ *"PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1"};/a inline constexpr CardLabel\n    OPTIONS_LABEL = {"CLACAH", "OPTIONS : IMPCL"};'
src | the label cards::labels::clacah::OPTIONS_LABEL is tied to no program | a label made by a macro that no program is tied to | edit src/cards/labels_classification.h '/^ *"PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1"};/a #define CARD_LABEL(name, ...) inline constexpr CardLabel name = {__VA_ARGS__}\nCARD_LABEL(OPTIONS_LABEL, "CLACAH", "OPTIONS : IMPCL");'
src | pass | a label under #if 0 | edit src/cards/labels_classification.h '/^ *"PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1"};/a #if 0\ninline constexpr CardLabel OPTIONS_LABEL = {"CLACAH", "OPTIONS : IMPCL"};\n#endif'
src | pass | a constant of the label headers that is no label | edit src/cards/labels_classification.h '/^ *"PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1"};/a inline constexpr int MOST_CLASSES = 10;'
EOF
)

# The trees are planted first, and the check built for the base and for each "src" case, as
# many builds at once as there are processors; the checks then run one after another.
lay_tree "$work/base" && { build "$work/base" >"$work/base.log"; echo $? >"$work/base.status"; } &
jobs_at_once=$(nproc 2>/dev/null || echo 2)
n=0
while IFS='|' read -r what expected name planting; do
  n=$((n + 1))
  what=$(echo $what) dir=$work/$n
  lay_tree "$dir"
  (cd "$dir" && eval "$planting") || { touch "$dir/unchanged"; continue; }
  if [ "$what" = src ]; then
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do wait -n; done
    { build "$dir" >"$dir/build.log"; echo $? >"$dir/build.status"; } &
  fi
done <<<"$cases"
wait
[ "$(cat "$work/base.status")" = 0 ] || { echo "the check does not build:"; cat "$work/base.log"; exit 1; }
passed=0 failed=0 n=0
while IFS='|' read -r what expected name planting; do
  n=$((n + 1))
  what=$(echo $what) expected=$(echo "$expected" | sed 's/^ *//; s/ *$//') name=$(echo $name)
  dir=$work/$n
  if [ -e "$dir/unchanged" ]; then
    echo "FAIL $name: the planting changes nothing"; failed=$((failed + 1)); continue
  fi
  check=$work/base/check
  if [ "$what" = src ]; then
    [ "$(cat "$dir/build.status")" = 0 ] || { echo "FAIL $name: the check does not build:"; sed 's/^/  /' "$dir/build.log"; failed=$((failed + 1)); continue; }
    check=$dir/check
  fi
  out=$("$check" "$dir" 2>&1); status=$?
  if [ "$expected" = pass ]; then ok=$([ $status -eq 0 ] && echo 1); else ok=$([ $status -ne 0 ] && grep -qF -- "$expected" <<<"$out" && echo 1); fi
  if [ -n "$ok" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: expected ${expected}, the check said (exit $status):"
    sed 's/^/  /' <<<"$out"
  fi
  rm -rf "$dir"
done <<<"$cases"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
