#!/usr/bin/env bash
# The layers of src/, as CMake and the preprocessor see them, without a build (make layers):
#   layers.sh [SOURCE_ROOT [SCRATCH_BUILD]]
# The project is configured, in every configuration it builds (each build type; each option
# that CMake meets in its files, as its make target builds it: the sanitizers,
# ThreadSanitizer, the fuzz targets with clang, the benchmarks; clang; the 64-bit ARM cross
# build, with the host compiler standing in where the cross compiler or its arm64 ICU is
# missing), each in a folder of
# SCRATCH_BUILD (kept for the next run, or a temporary one): CMake's graph of its targets
# gives the links of each, and the release build's compile commands give every source with its
# own flags, which the preprocessor alone then reads (in parallel) to name every header the
# source reaches and through which includes. Nothing is compiled.
# 1. Every link CMake declares between the project's libraries, in any configuration
#    (wherever it is made: in CMakeLists.txt or tests/, through a variable, a generator
#    expression, an if() of an option or a library that only passes links on) is one of the
#    intended edges of src/layers.txt, and every intended edge is declared: a new link, upward
#    or sideways, is a reviewed change of that list, never a line of CMake alone. A link to a
#    library of the project by a flag (-l, -L into the project's folders, in a link item, a
#    link option or a linker flag, in any of the linker's forms: -lNAME, -l NAME,
#    --library=NAME, through -Wl, or LINKER:) or by the path of its archive goes round the
#    graph and is refused wherever it is made.
# 2. The declared links have no cycle.
# 3. Every include of a header of src/ that the preprocessor meets is of the including file's
#    own library or of one its declared links reach (taken transitively); an include that goes
#    elsewhere is named with its file, its line, the chain of includes from the source and the
#    edge it would need. Every #include line of every file of src/ is also read as written,
#    and one the release build does not meet (under #ifdef __aarch64__, #ifndef NDEBUG, a
#    compiler's or an option's macro; in a header no source includes) is held to the same
#    rule, with the conditions it sits under: only #if 0 (or #if (0), #if false) leaves an
#    include out.
# A library is known by the sources it builds: each folder of src/ is the library (or, for
# src/zevan/, the executable) that builds the most of its sources, and a folder of headers
# alone within it is of the same library; a folder of src/ that holds sources and builds none,
# or headers outside any library's folder, is named. src/layers.txt may have CRLF line ends.
# The tests, the fuzz replayers and the benchmarks may link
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

# Every #include line of every file of src/, as written, whatever the configuration: the
# compiler strips the comments and leaves the directives (-fpreprocessed), an awk keeps each
# include with the conditions it sits under (none in a block of #if 0, nor in a raw string):
# "incl<TAB>FILE<TAB>LINE<TAB>FORM<TAB>NAME<TAB>CONDITIONS". Read in the background, while
# CMake configures.
(cd "$root" && find src -type f -regex '.*\.\(h\|hh\|hpp\|hxx\|inc\|ipp\|tpp\|c\|cc\|cpp\|cxx\)' |
  sort | xargs -r g++ -x c++ -std=c++20 -fpreprocessed -dD -E 2>/dev/null |
  awk '
    function reset() { depth = 0; dead = 0; inraw = 0 }
    /^# [0-9]+ "/ {
      name = $3; gsub(/"/, "", name)
      if (name != file) { file = name; reset() }
      line = $2 - 1; next
    }
    { line++ }
    inraw { if (index($0, ")" raw "\"")) inraw = 0; next }
    {
      # A raw string left open on this line: its lines up to ")DELIM\"" are text.
      rest = $0
      while (match(rest, /R"[^ ()\\"]*\(/)) {
        delim = substr(rest, RSTART + 2, RLENGTH - 3); rest = substr(rest, RSTART + RLENGTH)
        if ((k = index(rest, ")" delim "\"")) == 0) { raw = delim; inraw = 1; break }
        rest = substr(rest, k + length(delim) + 2)
      }
    }
    !/^[ \t]*#/ { next }
    {
      d = $0; sub(/^[ \t]*#[ \t]*/, "", d); gsub(/[ \t]+/, " ", d); sub(/ $/, "", d)
      word = d; sub(/[ <"].*/, "", word)
    }
    word == "if" || word == "ifdef" || word == "ifndef" {
      cond[++depth] = "#" d; first[depth] = "#" d
      e = d; sub(/^if/, "", e); gsub(/[ ()]/, "", e)
      if (!dead && word == "if" && (e == "0" || e == "false")) dead = depth
      next
    }
    word == "elif" || word == "else" {
      if (dead == depth) dead = 0
      cond[depth] = word == "else" ? "#else of " first[depth] : "#" d
      next
    }
    word == "endif" { if (dead == depth) dead = 0; if (depth > 0) depth--; next }
    word == "include" && !dead {
      inc = substr(d, 8); sub(/^ /, "", inc)
      if (inc ~ /^"[^"]*"/) { form = "quote"; sub(/^"/, "", inc); sub(/".*/, "", inc) }
      else if (inc ~ /^<[^>]*>/) { form = "angle"; sub(/^</, "", inc); sub(/>.*/, "", inc) }
      else next
      conditions = ""
      for (i = 1; i <= depth; i++) conditions = conditions (i > 1 ? " and " : "") cond[i]
      printf "incl\t%s\t%d\t%s\t%s\t%s\n", file, line, form, inc, conditions
    }') >"$work/text" &
text_pid=$!

# The configurations the project builds, each configured in a scratch build of its own:
# "NAME COMPILER ARGUMENTS". A link may hang on any of them (a build type, an option, the
# compiler, the target processor). The options are CMake's own: each configure is traced, and
# every option(), cmake_dependent_option() or set(... CACHE BOOL) that a file of the tree runs
# (an included one too) is an option, configured on once, in the build its make target uses,
# with the options its condition names; an option first met in such a build gets its own in
# the next round, until no new one comes. The preprocessor reads the release build's compile
# commands.
printf 'set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n' \
  >"$work/graphviz.cmake"
configs="release g++ -DCMAKE_BUILD_TYPE=Release
debug g++ -DCMAKE_BUILD_TYPE=Debug
relwithdebinfo g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
minsizerel g++ -DCMAKE_BUILD_TYPE=MinSizeRel
clang clang++ -DCMAKE_BUILD_TYPE=Release"
# The clang builds need clang++ (CI installs it); the aarch64 build is configured with the
# project's cross toolchain, the host compiler standing in for the cross compiler when that is
# not installed, or finds no arm64 ICU (Debian's libicu-dev:arm64, which the configure needs):
# the graph hangs on the target processor's name, not on the compiler's code.
skipped=""
if ! command -v clang++ >/dev/null; then
  configs=$(grep -v '^[a-z0-9]* clang++ ' <<<"$configs"); skipped="the clang builds (no clang++)"
fi
toolchain=$root/cmake/aarch64-linux-gnu.cmake
standin() {
  printf 'include(%s)\nset(CMAKE_CXX_COMPILER %s)\n' "$toolchain" "$(command -v g++)" \
    >"$scratch/aarch64-standin.cmake"
  echo "$scratch/aarch64-standin.cmake"
}
if [ -f "$toolchain" ]; then
  cross=$(sed -n 's/^[ \t]*set([ \t]*CMAKE_CXX_COMPILER[ \t]\{1,\}\([^ \t)]*\).*/\1/p' "$toolchain" | head -n 1)
  cross=${cross:-aarch64-linux-gnu-g++}
  cross_icu=$(command -v "$cross" >/dev/null && "$cross" -print-file-name=libicuuc.so 2>/dev/null)
  aarch64_toolchain=$toolchain
  if ! command -v "$cross" >/dev/null; then
    aarch64_toolchain=$(standin)
  elif [ "${cross_icu#/}" = "$cross_icu" ] && [ ! -e /usr/lib/aarch64-linux-gnu/libicuuc.so ]; then
    echo "layers: $cross finds no arm64 ICU: the aarch64 build is configured with the host" \
         "compiler standing in (make aarch64 needs it: dpkg --add-architecture arm64;" \
         "apt-get update; apt-get install libicu-dev:arm64)"
    aarch64_toolchain=$(standin)
  fi
  configs="$configs
aarch64 - -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$aarch64_toolchain"
fi

# One configuration, traced: its graph of links, "flag CONFIG TARGET TOKEN" for each link to a
# library by a flag in the link command of one of its targets (a link option or flag, which
# no graph shows: -lNAME, -l NAME, --library=NAME, -Wl,-l,NAME, -L...), and the options its
# trace meets.
configure() {
  local name=$1 compiler=$2 dir=$scratch/$1 log
  shift 2
  mkdir -p "$dir" && cp "$work/graphviz.cmake" "$dir/CMakeGraphVizOptions.cmake"
  [ "$compiler" = - ] || set -- -DCMAKE_CXX_COMPILER="$compiler" "$@"
  log=$work/configure.$name.log
  # shellcheck disable=SC2086
  if ! cmake -S "$root" -B "$dir" "$@" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
       --trace-format=json-v1 --trace-expand --trace-redirect="$work/trace.$name" \
       --graphviz="$work/links.$name.dot" >"$log" 2>&1; then
    # A cross compiler that fails the configure for want of what it builds against: the host
    # compiler stands in, as without it, and the reason is said.
    if [ "$name" = aarch64 ] && [ "$aarch64_toolchain" = "$toolchain" ]; then
      echo "layers: the aarch64 build does not configure with $cross: the host compiler stands in:"
      grep -m 3 -i 'error\|could not' "$log" | sed 's/^/  /'
      aarch64_toolchain=$(standin)
      rm -rf "$dir"
      configure aarch64 - -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$aarch64_toolchain"
      return
    fi
    echo "layers: the configure of $root fails ($name):"
    cat "$log"
    return 1
  fi
  awk -v root="$root/" -v scratch="$scratch/" '
    {
      if (!match($0, /"cmd":"[^"]*"/)) next
      cmd = tolower(substr($0, RSTART + 7, RLENGTH - 8))
      if (cmd != "option" && cmd != "set" && cmd != "cmake_dependent_option") next
      if (!match($0, /"file":"[^"]*"/)) next
      file = substr($0, RSTART + 8, RLENGTH - 9)
      if (index(file, root) != 1 || index(file, scratch) == 1 || file ~ /\/CMakeFiles\//) next
      s = $0; sub(/^.*"args":\[/, "", s); n = 0
      while (substr(s, 1, 1) == "\"") {
        s = substr(s, 2); a = ""
        while (s != "") {
          c = substr(s, 1, 1)
          if (c == "\\") { a = a substr(s, 2, 1); s = substr(s, 3); continue }
          s = substr(s, 2)
          if (c == "\"") break
          a = a c
        }
        arg[++n] = a
        if (substr(s, 1, 1) != ",") break
        s = substr(s, 2)
      }
      if (n == 0 || arg[1] !~ /^[A-Za-z_][A-Za-z0-9_]*$/) next
      if (cmd == "set") {
        for (i = 2; i < n; i++) if (arg[i] == "CACHE" && arg[i + 1] == "BOOL") { print "option", arg[1]; next }
        next
      }
      needs = ""
      if (cmd == "cmake_dependent_option") {
        m = split(arg[4], w, ";")
        for (i = 1; i <= m; i++) if (w[i] ~ /^[A-Za-z_][A-Za-z0-9_]*$/) needs = needs " " w[i]
      }
      print "option", arg[1] needs
    }' "$work/trace.$name" | sort -u >"$work/options.$name"
  rm -f "$work/trace.$name"
  # A folder kept from an earlier run may hold the link commands of targets it no longer makes.
  sed -n 's|.*\[ label = "\(.*\)", shape = [a-z]* \];$|\1|p' "$work/links.$name.dot" >"$work/targets.$name"
  find "$dir" -name link.txt -path '*/CMakeFiles/*' -print0 |
    xargs -0 -r awk -v name="$name" -v targets="$work/targets.$name" '
      BEGIN { while ((getline t < targets) > 0) target[t] = 1 }
      {
        t = FILENAME; sub(/\.dir\/link\.txt$/, "", t); sub(/.*\//, "", t)
        if (!(t in target)) next
        n = split($0, w, /[ ,]+/)
        for (i = 1; i <= n; i++) {
          if (w[i] ~ /^-[lL]./) print "flag", name, t, w[i]
          else if (w[i] ~ /^--library=./) print "flag", name, t, "-l" substr(w[i], 11)
          else if (w[i] ~ /^--library-path=./) print "flag", name, t, "-L" substr(w[i], 16)
          else if ((w[i] == "-l" || w[i] == "--library") && i < n) print "flag", name, t, "-l" w[i + 1]
          else if ((w[i] == "-L" || w[i] == "--library-path") && i < n) print "flag", name, t, "-L" w[i + 1]
        }
      }' >"$work/flags.$name"
}
# Configures the configurations of $1 ("NAME COMPILER ARGUMENTS" lines) all at once.
configure_all() {
  local pids=() status=0 name compiler args p
  while read -r name compiler args; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    configure "$name" "$compiler" $args & pids+=($!)
  done <<<"$1"
  for p in "${pids[@]}"; do wait "$p" || status=1; done
  return $status
}
configure_all "$configs" || exit 1
# The options, round after round: "NAME [NEEDED...]".
done_options=""
while :; do
  found=$(cat "$work"/options.* | sed 's/^option //' | sort -u)
  round=""
  while read -r o needs; do
    [ -n "$o" ] || continue
    case " $done_options " in *" $o "*) continue ;; esac
    done_options="$done_options $o"
    case $o in
      ZEVAN_SANITIZE) line="sanitize g++ -DCMAKE_BUILD_TYPE=Debug" ;;
      ZEVAN_TSAN) line="tsan g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
      ZEVAN_FUZZ) line="fuzz clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
      *) line="$(tr 'A-Z' 'a-z' <<<"${o#ZEVAN_}") g++ -DCMAKE_BUILD_TYPE=Release" ;;
    esac
    case $line in *" clang++ "*) command -v clang++ >/dev/null || continue ;; esac
    for n in $needs; do line="$line -D$n=ON"; done
    round="$round
$line -D$o=ON"
  done <<<"$found"
  [ -n "$(tr -d '\n' <<<"$round")" ] || break
  configure_all "$round" || exit 1
  configs="$configs$round"
done
nconfigs=$(grep -c . <<<"$configs")

# "link FROM TO CONFIG", one line per link of CMake's graph in each configuration, and "raw
# NAME" for each item of a link that is no target (a flag, a path).
# A path into a configuration's own scratch build is written "<build>/...", the same in all.
for dot in "$work"/links.*.dot; do
  name=${dot#"$work/links."}; name=${name%.dot}
  { sed -n "s|.*// \(.*\) -> \(.*\)\$|link \1 \2 $name|p" "$dot"
    sed -n 's|.*\[ label = "\(.*\)", shape = septagon \];$|raw \1|p' "$dot"
    cat "$work/flags.$name"; } | sed "s|$scratch/$name\([/ ,]\)|<build>\1|g; s|$scratch/$name\$|<build>|"
done | sort -u >"$work/links"
echo "configs $nconfigs" >>"$work/links"
scratch_base=$scratch scratch=$scratch/release
# "intended FROM TO", one line per edge of src/layers.txt, or "bad LINE".
sed -e 's/\r$//' -e 's/#.*//' "$edges_file" |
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
    # The include folders of each folder of src/, in order, from a command of its library:
    # "incdir FOLDER PATH".
    for (i = 1; i <= n; i++) {
      fo = folder(f[i])
      if (f[i] !~ /^src\// || owner[fo] != t[i] || (fo in searched)) continue
      searched[fo] = 1
      m = split(c[i], w, " ")
      for (k = 1; k < m; k++) {
        dir = ""
        if (w[k] == "-I" || w[k] == "-isystem" || w[k] == "-iquote") dir = w[k + 1]
        else if (w[k] ~ /^-I./) dir = substr(w[k], 3)
        if (dir != "") print "incdir", fo, (dir ~ /^\// ? dir : d[i] "/" dir) > folders
      }
    }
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

wait "$text_pid"
[ -z "$skipped" ] || echo "layers: $skipped not configured"
awk -v root="$root/" -v scratch="$scratch_base" '
  FNR == 1 { part++ }
  # Part 1: the links, the intended edges, the library of each folder, the files of src/.
  part == 1 && $1 == "link" {
    if (!(($2, $3) in linked)) graph[$2] = graph[$2] " " $3
    linked[$2, $3] = linked[$2, $3] " " $4; nlinked[$2, $3]++
    next
  }
  part == 1 && $1 == "raw" {
    raw[substr($0, 5)] = 1
    n = split(substr($0, 5), w, ","); for (i = 1; i <= n; i++) raw_part[w[i]] = 1
    next
  }
  part == 1 && $1 == "flag" {
    if (!(($3, $4) in flag_seen)) { flag_seen[$3, $4] = 1; flag_targets[$4] = flag_targets[$4] " " $3; ntargets[$4]++ }
    if (!(($4, $2) in flag_config)) { flag_config[$4, $2] = 1; flagged[$4] = flagged[$4] " " $2; nflagged[$4]++ }
    next
  }
  part == 1 && $1 == "configs" { nconfigs = $2; next }
  part == 1 && $1 == "incdir" { incdirs[$2] = incdirs[$2] SUBSEP $3; next }
  part == 1 && $1 == "intended" { intended[$2, $3] = 1; layer[$2] = 1; layer[$3] = 1; next }
  part == 1 && $1 == "bad" { complain("src/layers.txt:" $2 ": a line is \"LIBRARY DEPENDENCY\""); next }
  part == 1 && $1 == "folder" {
    library[$2] = $3; layer[$3] = 1
    if ($4 != "") complain($2 "/: its sources are built into both " $3 " and " $4)
    next
  }
  part == 1 && $1 == "file" {
    files[++nfiles] = $2; isfile[$2] = 1
    if ($2 ~ /\.(c|cc|cpp|cxx)$/) sources_in[folder_of($2)] = 1
    next
  }
  part == 1 { next }

  function complain(message) { print message | "sort -u"; failed = 1 }
  # The configurations a link is made in, when not all: " (in the sanitize, tsan builds)".
  function only_in(list, n) {
    if (n >= nconfigs) return ""
    sub(/^ /, "", list); gsub(/ /, ", ", list)
    return " (in the " list (n > 1 ? " builds)" : " build)")
  }
  # The library of the project a raw link item names (a -l flag, the path of its archive, in
  # a -Wl, list too), or "a search path into the project" for a -L flag to the source tree or
  # to a build of it; empty for another item (a system library, a flag).
  function raw_library(item,   n, w, i, name, dir) {
    n = split(item, w, ",")
    for (i = 1; i <= n; i++) {
      name = ""
      # The long forms of the linker and an argument apart: --library=NAME, -l NAME, -L DIR.
      if (w[i] ~ /^--library=/) w[i] = "-l" substr(w[i], 11)
      else if (w[i] ~ /^--library-path=/) w[i] = "-L" substr(w[i], 16)
      else if ((w[i] == "-l" || w[i] == "--library") && i < n) { w[i + 1] = "-l" w[i + 1]; continue }
      else if ((w[i] == "-L" || w[i] == "--library-path") && i < n) { w[i + 1] = "-L" w[i + 1]; continue }
      if (w[i] ~ /^-L/) {
        dir = substr(w[i], 3)
        if (index(dir "/", root) == 1 || index(dir "/", scratch "/") == 1 || index(dir "/", "<build>/") == 1)
          return "the folders of the project (a search path)"
        continue
      }
      if (w[i] ~ /^-l/) name = substr(w[i], 3)
      else if (w[i] ~ /(^|\/)lib[^\/]*\.(a|so)$/) { name = w[i]; sub(/.*\//, "", name) }
      sub(/^:/, "", name)
      if (name ~ /^lib.*\.(a|so)$/) { sub(/^lib/, "", name); sub(/\.(a|so)$/, "", name) }
      if (name in layer) return name
    }
    return ""
  }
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
  # The folder whose library a folder of src/ belongs to: itself, or, for a folder of headers
  # alone (src/cards/detail/), the nearest folder above it that is of a library; "" for none.
  function owner(fo) {
    while (!(fo in library) && !(fo in sources_in) && fo ~ /^src\/.*\//) fo = folder_of(fo)
    return (fo in library) ? fo : ""
  }
  # The links against src/layers.txt, and the files of src/ in the folder of no library.
  function setup(   k, w, i) {
    for (k in layer) declare(k, k)
    for (k in declared)
      if (!(k in intended)) { split(k, w, SUBSEP); complain("CMake links " w[1] " to " w[2] ", which is not an intended edge of src/layers.txt" only_in(linked[k], nlinked[k])) }
    for (k in intended)
      if (!(k in declared)) { split(k, w, SUBSEP); complain("src/layers.txt holds " w[1] " -> " w[2] ", which CMake does not declare") }
    # A link to a library of the project by a flag or a path goes round the graph: refused
    # wherever it is made, between any targets.
    for (k in linked) {
      split(k, w, SUBSEP)
      if (!(w[2] in raw) || (lib = raw_library(w[2])) == "") continue
      complain("CMake links " w[1] " to " w[2] ", a raw link to " lib only_in(linked[k], nlinked[k]) \
               ": a library of the project is linked by its target name")
    }
    # A flag of the link commands that no link of the graph gives: a link option or flag,
    # said once, with the first of the targets whose command holds it.
    for (k in flagged) {
      if ((k in raw_part) || (lib = raw_library(k)) == "") continue
      n = split(flag_targets[k], w, " "); first = w[1]
      for (i = 2; i <= n; i++) if (w[i] < first) first = w[i]
      complain("the link command of " first " holds " k ", a raw link to " lib only_in(flagged[k], nflagged[k]) \
               " (a link option or flag" (n > 1 ? "; " n - 1 " other targets too" : "") \
               "): a library of the project is linked by its target name")
    }
    for (k in layer) reach(k, 1)
    for (i = 1; i <= nfiles; i++)
      if (owner(folder_of(files[i])) == "") complain(files[i] ": its folder is no library of CMakeLists.txt")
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
  # AT, when given, says where the include is written.
  function check(includer, header, chain, at,   from, to) {
    if (header !~ /^src\// || includer !~ /^src\// || (includer, header) in checked) return
    checked[includer, header] = 1; includes++
    from = library[owner(folder_of(includer))]; to = library[owner(folder_of(header))]
    if (from == "" || to == "" || from == to || (from, to) in ok) return
    complain(includer (at != "" ? at : include_at(includer, header)) ", but " from " does not link " to " (" chain ")")
  }
  # Part 3: every include as written. One the preprocessor did not meet (under a condition
  # that the release build does not meet, in a header no source of it reaches) is checked as
  # if it were met: the header it names is found as the compiler would, in the folder of the
  # including file (for "NAME") and then in the include folders of its library.
  /^incl\t/ {
    split($0, x, "\t")
    fo = folder_of(x[2]); header = ""
    if (x[4] == "quote") { header = relative(root fo "/" x[5]); if (!(header in isfile)) header = "" }
    n = split(incdirs[owner(fo)], w, SUBSEP)
    for (i = 2; i <= n && header == ""; i++) { header = relative(w[i] "/" x[5]); if (!(header in isfile)) header = "" }
    if (header == "") next
    check(x[2], header, x[6] != "" ? "read under " x[6] : "in no source of the release build", ":" x[3] ": includes " x[5])
    next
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
      print "the includes and links of src/ keep to the intended layers (" nlinks " links in " nconfigs " configurations, " sources " sources, " includes " includes)"
    exit failed
  }' <(cat "$work/links" "$work/intended" "$work/folders" "$work/files") \
     <(cd "$work/heads" && ls | sort -n | xargs -r cat) "$work/text"
