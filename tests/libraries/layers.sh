#!/usr/bin/env bash
# The layers of src/, checked from the sources alone, without a build (make layers):
#   layers.sh [SOURCE_ROOT]
# 1. Every link CMakeLists.txt declares between the project's libraries is one of the intended
#    edges of src/layers.txt, and every intended edge is declared: a new link, upward or
#    sideways, is a reviewed change of that list, never a line of CMake alone.
# 2. The declared links have no cycle.
# 3. Every #include "..." of src/ names a header of the file's own library or of one its
#    declared links reach (taken transitively); an include that goes elsewhere is named with
#    its file, its line and the edge it would need.
# Each folder of src/ that holds sources is one library (src/zevan/ is the executable, which
# links the program libraries); a folder that is neither is named too.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cmake_file=$root/CMakeLists.txt
edges_file=$root/src/layers.txt
for f in "$cmake_file" "$edges_file"; do
  [ -f "$f" ] || { echo "layers: no $f"; exit 1; }
done

# One line per folder and per declared link, from CMake's own lines:
#   "dir LIB FOLDER"   the library built from src/FOLDER
#   "link LIB DEP"     LIB declares DEP (a library of the project)
declared=$(awk '
  # One command a record: comments off, the lines of a command joined up to its closing
  # bracket.
  {
    sub(/#.*/, "")
    pending = pending " " $0
    opened = gsub(/\(/, "(", pending); closed = gsub(/\)/, ")", pending)
    if (opened > closed) next
    $0 = pending; pending = ""
  }
  /^[ \t]*zevan_library\(/ {
    line = $0; sub(/^[^(]*\(/, "", line); sub(/\).*/, "", line)
    n = split(line, w, /[ \t]+/); k = 0
    for (i = 1; i <= n; i++) if (w[i] != "") a[++k] = w[i]
    print "dir", a[1], a[2]; lib[a[1]] = 1
    for (i = 3; i <= k; i++) deps[a[1]] = deps[a[1]] " " a[i]
    delete a; next
  }
  /^[ \t]*target_link_libraries\(/ {
    line = $0; sub(/^[^(]*\(/, "", line); sub(/\).*/, "", line)
    n = split(line, w, /[ \t]+/); k = 0
    for (i = 1; i <= n; i++) if (w[i] != "" && w[i] !~ /^(PUBLIC|PRIVATE|INTERFACE)$/) a[++k] = w[i]
    for (i = 2; i <= k; i++) deps[a[1]] = deps[a[1]] " " a[i]
    delete a; next
  }
  /^[ \t]*(set|list)\(/ && /ZEVAN_PROGRAM_LIBS/ {
    line = $0; sub(/^[^(]*\(/, "", line); sub(/\).*/, "", line)
    n = split(line, w, /[ \t]+/)
    for (i = 1; i <= n; i++) if (w[i] ~ /^zv_/) program_libs = program_libs " " w[i]
    next
  }
  END {
    print "dir zevan zevan"
    deps["zevan"] = deps["zevan"] program_libs
    for (l in deps) {
      n = split(deps[l], w, " ")
      for (i = 1; i <= n; i++) {
        d = w[i]
        if (d == "${ZEVAN_PROGRAM_LIBS}") { m = split(program_libs, p, " "); for (j = 1; j <= m; j++) print "link", l, p[j]; continue }
        if (d in lib) print "link", l, d
      }
    }
  }' "$cmake_file" | sort -u)

intended=$(sed -e 's/#.*//' "$edges_file" | awk 'NF == 2 {print "link", $1, $2} NF != 0 && NF != 2 {print "bad", NR}' | sort -u)

fail=0
bad=$(awk '$1 == "bad" {print $2}' <<<"$intended")
for n in $bad; do echo "src/layers.txt:$n: a line is \"LIBRARY DEPENDENCY\""; fail=1; done

# 1. Declared against intended.
while read -r _ l d; do
  [ -n "$l" ] || continue
  echo "CMakeLists.txt links $l to $d, which is not an intended edge of src/layers.txt"
  fail=1
done < <(comm -23 <(grep '^link' <<<"$declared") <(grep '^link' <<<"$intended"))
while read -r _ l d; do
  [ -n "$l" ] || continue
  echo "src/layers.txt holds $l -> $d, which CMakeLists.txt does not declare"
  fail=1
done < <(comm -13 <(grep '^link' <<<"$declared") <(grep '^link' <<<"$intended"))

# 2 and 3 in one pass: the closure of the declared links, then every include against it.
sources=$(cd "$root" && find src -name '*.h' -o -name '*.cpp' | sort)
inc=$(cd "$root" && xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' /dev/null <<<"$sources")
awk -v root="$root" '
  FNR == 1 { part++ }
  part == 1 {
    if ($1 == "dir") { folder[$3] = $2; libs[$2] = 1 }
    else if ($1 == "link") { adj[$2] = adj[$2] " " $3 }
    next
  }
  function reach(l,   n, w, i, d) {
    if (state[l] == 2) return
    if (state[l] == 1) { print "a cycle of declared links passes through " l; failed = 1; return }
    state[l] = 1
    n = split(adj[l], w, " ")
    for (i = 1; i <= n; i++) {
      d = w[i]; reach(d)
      ok[l, d] = 1
      for (x in libs) if (ok[d, x]) ok[l, x] = 1
    }
    state[l] = 2
  }
  function library_of(path,   dir) {
    dir = path; sub(/\/[^\/]*$/, "", dir); sub(/^src\//, "", dir)
    return (dir in folder) ? folder[dir] : ""
  }
  # A path with its "." and ".." steps taken.
  function normal(path,   n, w, i, out, k) {
    n = split(path, w, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (w[i] == "." || w[i] == "") continue
      if (w[i] == ".." && k > 0) { k--; continue }
      out[++k] = w[i]
    }
    path = out[1]
    for (i = 2; i <= k; i++) path = path "/" out[i]
    return path
  }
  part == 2 {
    source[$0] = 1
    if (library_of($0) == "") { print $0 ": its folder is no library of CMakeLists.txt"; failed = 1 }
    next
  }
  {
    # "src/x/y.cpp:12:#include \"a/b.h\"" or "...#include <a/b.h>"
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); lineno = rest; sub(/:.*/, "", lineno)
    target = rest; sub(/^[^"<]*["<]/, "", target); sub(/[">].*/, "", target)
    # Found as the compiler finds it: beside the including file first (a quoted name), then
    # under src/.
    dir = file; sub(/\/[^\/]*$/, "", dir)
    path = ""
    if (rest ~ /include[[:space:]]*"/ && (normal(dir "/" target) in source)) path = normal(dir "/" target)
    else if (normal("src/" target) in source) path = normal("src/" target)
    if (path == "" || path !~ /^src\//) next  # not a header of src/
    from = library_of(file); to = library_of(path)
    if (from == "" || to == "" || from == to) next
    if (!done_closure) { for (l in libs) reach(l); done_closure = 1 }
    if (!ok[from, to]) {
      print file ":" lineno ": includes " target ", but " from " does not link " to
      failed = 1
    }
  }
  END {
    if (!done_closure) for (l in libs) reach(l)
    exit failed
  }' <(printf '%s\n' "$declared") <(printf '%s\n' "$sources") <(printf '%s\n' "$inc") || fail=1

if [ $fail -eq 0 ]; then
  echo "the includes and links of src/ keep to the intended layers ($(grep -c '^link' <<<"$declared") links, $(wc -l <<<"$inc") includes)"
fi
exit $fail
