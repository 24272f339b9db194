#!/usr/bin/env bash
# The layers of src/, as CMake and the preprocessor see them, without a build (make layers):
#   layers.sh [SOURCE_ROOT [SCRATCH_BUILD]]
# The project is configured into a scratch build folder (SCRATCH_BUILD, kept for the next run,
# or a temporary one): CMake's graph of its targets gives the links, in each build type the
# project uses, and its compile commands give every source with its own flags, which the
# preprocessor alone then reads (in parallel) to name every header the source reaches and
# through which includes. Nothing is compiled.
# 1. Every link CMake declares between the project's libraries (wherever it is made: in
#    CMakeLists.txt or tests/, through a variable, a generator expression or a library that
#    only passes links on) is one of the intended edges of src/layers.txt, and every intended
#    edge is declared: a new link, upward or sideways, is a reviewed change of that list,
#    never a line of CMake alone.
# 2. The declared links have no cycle.
# 3. Every include of a header of src/ that the preprocessor meets is of the including file's
#    own library or of one its declared links reach (taken transitively); an include that goes
#    elsewhere is named with its file, its line, the chain of includes from the source and the
#    edge it would need. Each header is met at least once, so every header a source of a
#    library reaches is that library's or one of its links'.
# A library is known by the sources it builds: each folder of src/ is the library (or, for
# src/zevan/, the executable) that builds the most of its sources; a folder of src/ that holds
# sources and builds none is named. The tests, the fuzz replayers and the benchmarks may link
# and include any library.
set -u
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd -P) || exit 1
edges_file=$root/src/layers.txt
for f in "$root/CMakeLists.txt" "$edges_file"; do
  [ -f "$f" ] || { echo "layers: no $f"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scratch=${2:-$work/build}
mkdir -p "$scratch" && scratch=$(cd "$scratch" && pwd -P) || exit 1

# The configure, once per build type: a link may hang on the configuration. The compile
# commands are the last one's, the release build's.
printf 'set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n' \
  >"$scratch/CMakeGraphVizOptions.cmake"
for type in Debug RelWithDebInfo Release; do
  if ! cmake -S "$root" -B "$scratch" -DCMAKE_BUILD_TYPE=$type -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
       --graphviz="$scratch/links.$type.dot" >"$work/configure.log" 2>&1; then
    echo "layers: the configure of $root fails ($type):"
    cat "$work/configure.log"
    exit 1
  fi
done

# "link FROM TO", one line per link of CMake's graph, in any build type.
sed -n 's|.*// \(.*\) -> \(.*\)$|link \1 \2|p' "$scratch"/links.*.dot | sort -u >"$work/links"
# "intended FROM TO", one line per edge of src/layers.txt, or "bad LINE".
sed -e 's/#.*//' "$edges_file" |
  awk 'NF == 2 {print "intended", $1, $2} NF != 0 && NF != 2 {print "bad", NR}' >"$work/intended"
# "file PATH", every source of src/, for the folders that build nothing.
(cd "$root" && find src -type f -regex '.*\.\(h\|hh\|hpp\|hxx\|inc\|ipp\|tpp\|c\|cc\|cpp\|cxx\)' |
  sort | sed 's/^/file /') >"$work/files"

# The compile commands: "folder FOLDER LIBRARY [OTHER]" for each folder of src/ that builds
# sources (OTHER when a second target builds as many of them), and one preprocessor job per
# source of src/, with the command of its folder's library: "SOURCE<TAB>DIRECTORY<TAB>COMMAND".
awk -v root="$root/" -v folders="$work/folders" '
  function unjson(s,   out, c) {
    out = ""
    while ((c = index(s, "\\")) > 0) { out = out substr(s, 1, c - 1) substr(s, c + 1, 1); s = substr(s, c + 2) }
    return out s
  }
  function value(line) { sub(/^[^:]*: *"/, "", line); sub(/",? *$/, "", line); return unjson(line) }
  function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
  /^ *"directory":/ { dir = value($0) }
  /^ *"command":/ { cmd = value($0) }
  /^ *"file":/ {
    file = value($0)
    if (index(file, root) == 1) file = substr(file, length(root) + 1)
    # The target from the object: "-o CMakeFiles/TARGET.dir/...".
    if (!match(cmd, / -o [^ ]*CMakeFiles\/[^\/ ]+\.dir\//)) next
    target = substr(cmd, RSTART, RLENGTH - 5); sub(/.*CMakeFiles\//, "", target)
    n++; t[n] = target; f[n] = file; d[n] = dir; c[n] = cmd
    if (file ~ /^src\//) count[folder(file), target]++
  }
  END {
    # The library of each folder: the target that builds the most of its sources.
    for (k in count) {
      split(k, w, SUBSEP)
      if (count[k] > best[w[1]]) { best[w[1]] = count[k]; owner[w[1]] = w[2]; tie[w[1]] = "" }
      else if (count[k] == best[w[1]]) tie[w[1]] = w[2]
    }
    for (fo in owner) print "folder", fo, owner[fo], tie[fo] > folders
    # A source built into several targets is read once, as the library of its folder builds it.
    for (i = 1; i <= n; i++) if (f[i] ~ /^src\// && owner[folder(f[i])] == t[i]) job[f[i]] = i
    for (i = 1; i <= n; i++) if (f[i] ~ /^src\// && !(f[i] in job)) job[f[i]] = i
    for (i = 1; i <= n; i++) {
      if (f[i] !~ /^src\// || job[f[i]] != i) continue
      cmd = c[i]
      if (!sub(/ -o [^ ]+ /, " -o /dev/null ", cmd)) continue
      printf "%s\t%s\t%s\n", f[i], d[i], cmd
    }
  }' "$scratch/compile_commands.json" >"$work/jobs"

# The preprocessor on every source, as many at once as there are processors: each gives
# "@ SOURCE", its tree of headers ("." per level, then the path; a header forced in by an
# option of the command stands outside it), "! failed" if it stopped, then "= HEADER" for
# every header it reached.
mkdir "$work/heads"
awk '{print NR "\t" $0}' "$work/jobs" |
  xargs -d '\n' -n 1 -P "$(nproc 2>/dev/null || echo 2)" bash -c '
    IFS=$'"'\t'"' read -r n src dir cmd <<<"$1"
    out=$0/$n
    echo "@ $src" >"$out"
    (cd "$dir" && eval "$cmd -MM -MT - -MF $out.d -H") 2>>"$out" >/dev/null || echo "! failed" >>"$out"
    [ -f "$out.d" ] && tr -s " \\\\\n" "\n\n" <"$out.d" | sed -n "s/^\//= \//p" >>"$out"
    rm -f "$out.d"' "$work/heads"

awk -v root="$root/" '
  FNR == 1 { part++ }
  # Part 1: the links, the intended edges, the library of each folder, the files of src/.
  part == 1 && $1 == "link" { graph[$2] = graph[$2] " " $3; next }
  part == 1 && $1 == "intended" { intended[$2, $3] = 1; layer[$2] = 1; layer[$3] = 1; next }
  part == 1 && $1 == "bad" { complain("src/layers.txt:" $2 ": a line is \"LIBRARY DEPENDENCY\""); next }
  part == 1 && $1 == "folder" {
    library[$2] = $3; layer[$3] = 1
    if ($4 != "") complain($2 "/: its sources are built into both " $3 " and " $4)
    next
  }
  part == 1 && $1 == "file" { files[++nfiles] = $2; next }
  part == 1 { next }

  function complain(message) { print message | "sort -u"; failed = 1 }
  # The layers are the libraries of src/ and what src/layers.txt names; a link from one to
  # another counts through any target that only passes it on (an interface library).
  function declare(from, via,   n, w, i, to) {
    n = split(graph[via], w, " ")
    for (i = 1; i <= n; i++) {
      to = w[i]
      if (to in layer) {
        if (!((from, to) in declared)) { declared[from, to] = 1; adj[from] = adj[from] " " to; nlinks++ }
      } else if (!((from, to) in passed)) { passed[from, to] = 1; declare(from, to) }
    }
  }
  # The closure of the declared links; a cycle is refused with its path.
  function reach(l, depth,   n, w, i, d, x, j, k, least, cycle) {
    if (state[l] == 2) return
    if (state[l] == 1) {
      # Told from its least name, so that it reads the same whatever the order of the search.
      for (j = depth - 1; j >= 1 && open[j] != l; j--) ;
      least = j
      for (k = j; k < depth; k++) if (open[k] < open[least]) least = k
      cycle = open[least]
      for (k = (least + 1 < depth ? least + 1 : j); k != least; k = (k + 1 < depth ? k + 1 : j)) cycle = cycle " -> " open[k]
      complain("a cycle of declared links passes through " cycle " -> " open[least])
      return
    }
    state[l] = 1; open[depth] = l
    n = split(adj[l], w, " ")
    for (i = 1; i <= n; i++) {
      d = w[i]; reach(d, depth + 1)
      ok[l, d] = 1
      for (x in layer) if ((d, x) in ok) ok[l, x] = 1
    }
    state[l] = 2
  }
  function folder_of(path) { sub(/\/[^\/]*$/, "", path); return path }
  # The links against src/layers.txt, and the files of src/ in the folder of no library.
  function setup(   k, w, i) {
    for (k in layer) declare(k, k)
    for (k in declared)
      if (!(k in intended)) { split(k, w, SUBSEP); complain("CMake links " w[1] " to " w[2] ", which is not an intended edge of src/layers.txt") }
    for (k in intended)
      if (!(k in declared)) { split(k, w, SUBSEP); complain("src/layers.txt holds " w[1] " -> " w[2] ", which CMake does not declare") }
    for (k in layer) reach(k, 1)
    for (i = 1; i <= nfiles; i++)
      if (!(folder_of(files[i]) in library)) complain(files[i] ": its folder is no library of CMakeLists.txt")
    ready = 1
  }
  # A path with its "." and ".." steps taken.
  function normal(path,   n, w, i, out, k, lead) {
    lead = substr(path, 1, 1) == "/" ? "/" : ""
    n = split(path, w, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (w[i] == "." || w[i] == "") continue
      if (w[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
      out[++k] = w[i]
    }
    path = out[1]
    for (i = 2; i <= k; i++) path = path "/" out[i]
    return lead path
  }
  function relative(path) { path = normal(path); return index(path, root) == 1 ? substr(path, length(root) + 1) : path }
  # Where FILE includes HEADER: ":LINE: includes NAME" from the first #include that names
  # it, or ": includes HEADER" when none does (a name made by a macro).
  function include_at(file, header,   base, line, n, name, found) {
    base = header; sub(/.*\//, "", base)
    found = ": includes " header
    while ((getline line < (root file)) > 0) {
      n++
      if (line !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
      name = line; sub(/^[^"<]*["<]/, "", name); sub(/[">].*/, "", name)
      if (name == base || substr(name, length(name) - length(base)) == "/" base) { found = ":" n ": includes " name; break }
    }
    close(root file)
    return found
  }

  # Part 2: the trees of headers, one source after another.
  !ready { setup() }
  # Whether INCLUDER may include HEADER; the chain of includes that leads to it, else.
  function check(includer, header, chain,   from, to) {
    if (header !~ /^src\// || includer !~ /^src\// || (includer, header) in checked) return
    checked[includer, header] = 1; includes++
    from = library[folder_of(includer)]; to = library[folder_of(header)]
    if (from == "" || to == "" || from == to || (from, to) in ok) return
    complain(includer include_at(includer, header) ", but " from " does not link " to " (" chain ")")
  }
  /^@ / { source = $2; stack[0] = source; error = ""; delete tree; tree[source] = 1; sources++; next }
  /^! failed/ { complain(source ": the preprocessor stops on it:" error); next }
  # A header reached that the tree does not show came in through the command (-include).
  /^= / {
    header = relative($2)
    if (!(header in tree)) check(source, header, source " > " header ", through the compile command")
    next
  }
  !/^\.+ / { if (error == "" && $0 ~ /error/) error = " " $0; next }
  {
    depth = length($1)
    header = relative(substr($0, depth + 2))
    stack[depth] = header; tree[header] = 1
    chain = stack[0]
    for (i = 1; i <= depth; i++) chain = chain " > " stack[i]
    check(stack[depth - 1], header, chain)
  }
  END {
    if (!ready) setup()
    close("sort -u")
    if (!failed)
      print "the includes and links of src/ keep to the intended layers (" nlinks " links, " sources " sources, " includes " includes)"
    exit failed
  }' <(cat "$work/links" "$work/intended" "$work/folders" "$work/files") \
     <(cd "$work/heads" && ls | sort -n | xargs -r cat)
