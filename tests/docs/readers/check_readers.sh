#!/usr/bin/env bash
# The R and pandas readers of docs/files.md, taken from the page as a reader copies them, on
# files whose reals have exponents of three digits (written without their E): far.fac, the
# active rows of ACPPON on covariances x1e-200 (the far_units_analyses case), and far.cah, a
# hierarchy of CAHDIS on distances x1e-60, squared (levels near 1e-115). Each reader must give
# the values of reference.txt (make_reference.py). Needs Rscript and python3 with pandas
# (Debian's r-base-core and python3-pandas); CI has neither and does not run it:
#   bash tests/docs/readers/check_readers.sh
set -u
here=$(cd "$(dirname "$0")" && pwd); page=$here/../../../docs/files.md
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cp "$here"/far.fac "$here"/far.cah "$work"/

# The factor file's block: the Python reader, then after an empty line the R one.
awk '/^    import re$/ { on = 1 } on && /^    real <- function/ { on = 0 } on { print substr($0, 5) }' \
  "$page" >"$work/readers.py"
awk '/^    real <- function/ { on = 1 } on { print substr($0, 5) } on && /^    }$/ { exit }' \
  "$page" >"$work/readers.R"
# The hierarchy's: the R lines of its block, the pandas call of its text.
awk '/^    h <- read.fwf\("tasks.cah"/ { on = 1 } on && /^    ni <- / { exit } on { print substr($0, 5) }' \
  "$page" >"$work/tree.R"
tr '\n' ' ' <"$page" | grep -o 'pd.read_fwf("tasks.cah"[^`]*' >"$work/tree.py"

cat >>"$work/readers.py" <<'PY'

f = read_fact("far.fac", 2)
for ident, row in f.iterrows():
    print(ident + " " + " ".join("%.8e" % v for v in row))
h = TREE
for _, r in h.iterrows():
    print("%d %d %d %d %.8e" % (r["node"], r["size"], r["elder"], r["younger"], r["level"]))
PY
sed -i "s|TREE|$(sed 's/tasks.cah/far.cah/' "$work/tree.py")|" "$work/readers.py"
{
  cat "$work/readers.R"
  echo 'f <- read_fact("far.fac", 2)'
  echo 'for (i in seq_len(nrow(f))) cat(rownames(f)[i], sprintf("%.8e", unlist(f[i, ])), "\n")'
  sed 's/tasks.cah/far.cah/' "$work/tree.R"
  echo 'for (i in seq_len(nrow(h))) cat(h$node[i], h$size[i], h$elder[i], h$younger[i],'
  echo '                              sprintf("%.8e", h$level[i]), "\n")'
} >"$work/all.R"

fail=0
(cd "$work" && /usr/bin/python3 readers.py) | sed 's/ *$//' >"$work/python.txt" || fail=1
(cd "$work" && Rscript all.R) | sed 's/ *$//' >"$work/r.txt" || fail=1
for reader in python r; do
  if diff "$here/reference.txt" "$work/$reader.txt" >"$work/diff"; then
    echo "$reader: the values of reference.txt"
  else
    echo "$reader: differs"; cat "$work/diff"; fail=1
  fi
done
exit $fail
