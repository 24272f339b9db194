#!/usr/bin/env bash
# The layers check (layers.sh) on a small tree of three libraries, base <- mid <- top, an
# executable and a test, with changes planted in it: each case says whether the check must
# pass, or fail with a given message.
#   layers_cases.sh [CHECKER]    (CHECKER: layers.sh beside this file by default)
# The cases of one group are planted together and checked by one run (the harmless ones, and
# the includes that each go through a file of their own); the others are planted alone, since
# one link changes what every other file may reach. The runs are shared among as many workers
# as there are processors; each worker lays its copy of the tree anew for each run, so that its
# scratch build folder is configured again rather than from nothing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
checker=${1:-$here/layers.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree as it is, in the folder DIR: every include and link keeps to src/layers.txt.
lay_tree() {
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
  mkdir -p src/base src/mid src/top src/zevan tests/mid
  cat >CMakeLists.txt <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(layers_cases CXX)
set(CMAKE_CXX_STANDARD 20)
include_directories(${CMAKE_SOURCE_DIR}/src)
function(zevan_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
zevan_library(zv_base base)
zevan_library(zv_mid mid zv_base)
zevan_library(zv_top top zv_mid)
add_executable(zevan src/zevan/main.cpp)
target_link_libraries(zevan PRIVATE zv_top)
add_subdirectory(tests)
EOF
  cat >tests/CMakeLists.txt <<'EOF'
add_executable(test_mid mid/mid_test.cpp)
target_link_libraries(test_mid PRIVATE zv_mid)
EOF
  printf '%s\n' '# The intended links.' 'zv_mid zv_base' 'zv_top zv_mid' 'zevan zv_top' >src/layers.txt
  printf '%s\n' '#pragma once' 'int base();' >src/base/base.h
  printf '%s\n' '#include "base/base.h"' 'int base() { return 1; }' >src/base/base.cpp
  printf '%s\n' '#pragma once' '#include "base/base.h"' 'int mid();' >src/mid/mid.h
  printf '%s\n' '#include "mid/mid.h"' 'int mid() { return base() + 1; }' >src/mid/mid.cpp
  printf '%s\n' '#pragma once' '#include "mid/mid.h"' 'int top();' >src/top/top.h
  printf '%s\n' '#include "top/top.h"' 'int top() { return mid() + 1; }' >src/top/top.cpp
  printf '%s\n' '#include "top/top.h"' 'int main() { return top(); }' >src/zevan/main.cpp
  printf '%s\n' '#include "mid/mid.h"' 'int main() { return mid(); }' >tests/mid/mid_test.cpp
}
# Planting: "add FILE LINE..." appends lines to a file (making it), "first FILE LINE" puts a line
# before the others; a program put in bin/ of the tree is found first on the check's path.
add() { local f=$1; shift; mkdir -p "$(dirname "$f")"; printf '%s\n' "$@" >>"$f"; }
first() { printf '%s\n' "$2" | cat - "$1" >"$1.new" && mv "$1.new" "$1"; }
trim() { local s=${1#"${1%%[! ]*}"}; printf '%s' "${s%"${s##*[! ]}"}"; }

# GROUP | EXPECTED | CASE | PLANTING: EXPECTED is "pass" or the text the failure must show;
# GROUP "-" is a case planted alone, and "clang" one planted alone that needs clang++.
cases=$(cat <<'EOF'
harmless | pass | the tree as it is | :
harmless | pass | a header reached through the links, not named by them | add src/top/top.cpp '#include "base/base.h"'
harmless | pass | an include inside #if 0 | add src/mid/mid.cpp '#if 0' '#include "top/top.h"' '#endif'
harmless | pass | an include inside a comment | add src/mid/mid.cpp '/*' '#include "top/top.h"' '*/'
harmless | pass | an include inside a raw string | add src/mid/mid.cpp 'const char* text = R"(' '#include "top/top.h"' ')";'
harmless | pass | a link inside a bracket comment of CMake | add CMakeLists.txt '#[[' 'target_link_libraries(zv_base PUBLIC zv_top)' ']]'
harmless | pass | a link CMake never makes | add CMakeLists.txt 'if(FALSE)' 'target_link_libraries(zv_base PUBLIC zv_top)' 'endif()'
harmless | pass | a test that includes a library it does not link | add tests/mid/mid_test.cpp '#include "top/top.h"'
harmless | pass | an include under a condition, of a library the links reach | add src/top/top.cpp '#ifdef __aarch64__' '#include "base/base.h"' '#endif'
harmless | pass | an include inside #if (0) | add src/mid/mid.cpp '#if (0)' '#include "top/top.h"' '#endif'
harmless | pass | a folder of headers alone within a library's folder | add src/mid/detail/helper.h '#pragma once' '#include "base/base.h"'; add src/mid/mid.cpp '#include "mid/detail/helper.h"'
harmless | pass | src/layers.txt with CRLF line ends | sed -i 's/$/\r/' src/layers.txt
includes | src/mid/mid.h:4: includes top/top.h, but zv_mid does not link zv_top | an include in a header | add src/mid/mid.h '#include "top/top.h"'
includes | src/mid/arm.cpp:2: includes top/top.h, but zv_mid does not link zv_top (read under #ifdef __aarch64__) | an include for 64-bit ARM alone | add src/mid/arm.cpp '#ifdef __aarch64__' '#include "top/top.h"' '#endif'
includes | src/mid/debug.cpp:2: includes top/top.h, but zv_mid does not link zv_top (read under #ifndef NDEBUG) | an include for the debug builds alone | add src/mid/debug.cpp '#ifndef NDEBUG' '#include "top/top.h"' '#endif'
includes | src/mid/wide.cpp:3: includes top/top.h, but zv_mid does not link zv_top (read under #if defined(__x86_64__) and #ifdef __AVX512F__) | an include for a processor extension alone | add src/mid/wide.cpp '#if defined(__x86_64__)' '#ifdef __AVX512F__' '#  include <top/top.h>' '#endif' '#endif'
includes | src/mid/clang.cpp:2: includes top/top.h, but zv_mid does not link zv_top (read under #ifdef __clang__) | an include for clang alone | add src/mid/clang.cpp '#ifdef __clang__' '#include "top/top.h"' '#endif'
includes | src/mid/fuzz.cpp:2: includes ../top/top.h, but zv_mid does not link zv_top (read under #ifdef ZEVAN_FUZZ) | an include for the fuzz build alone | add src/mid/fuzz.cpp '#ifdef ZEVAN_FUZZ' '#include "../top/top.h"' '#endif'
includes | src/mid/alone.h:1: includes top/top.h, but zv_mid does not link zv_top (in no source of the release build) | an include in a header no source includes | add src/mid/alone.h '#include "top/top.h"'
includes | src/mid/more.hpp:1: includes top/top.h, but zv_mid | an include in a .hpp header | add src/mid/more.hpp '#include "top/top.h"'; add src/mid/more.cpp '#include "mid/more.hpp"'
includes | src/mid/table.inc:1: includes top/top.h, but zv_mid | an include in a .inc file | add src/mid/table.inc '#include "top/top.h"'; add src/mid/table.cpp '#include "table.inc"'
includes | src/mid/relative.cpp:1: includes ../top/top.h, but zv_mid | an include by a relative path | add src/mid/relative.cpp '#include "../top/top.h"'
includes | src/mid/angle.cpp:1: includes top/top.h, but zv_mid | an include in angle brackets | add src/mid/angle.cpp '#include <top/top.h>'
includes | src/mid/macro.cpp: includes src/top/top.h, but zv_mid | an include whose name a macro makes | add src/mid/macro.cpp '#define TOP_HEADER "top/top.h"' '#include TOP_HEADER'
includes | src/base/base.cpp:3: includes mid.h, but zv_base does not link zv_mid | an include found through target_include_directories | add CMakeLists.txt 'target_include_directories(zv_base PRIVATE ${CMAKE_SOURCE_DIR}/src/mid)'; add src/base/base.cpp '#include "mid.h"'
includes | src/mid/detail/up.h:1: includes top/top.h, but zv_mid does not link zv_top | an include in a folder of headers alone within a library's folder | add src/mid/detail/up.h '#include "top/top.h"'
includes | src/base/extra.cc:1: includes top/top.h, but zv_base does not link zv_top | an include in a source that target_sources adds | add src/base/extra.cc '#include "top/top.h"'; add CMakeLists.txt 'target_sources(zv_base PRIVATE ${CMAKE_SOURCE_DIR}/src/base/extra.cc)'
- | src/base/base.cpp: includes src/top/top.h, but zv_base does not link zv_top | a header forced in by a compile option | add CMakeLists.txt 'target_compile_options(zv_base PRIVATE -include ${CMAKE_SOURCE_DIR}/src/top/top.h)'
- | CMake links zv_top to zv_base, which is not an intended edge | a link down that is not intended | add CMakeLists.txt 'target_link_libraries(zv_top PUBLIC zv_base)'
- | CMake links zv_base to zv_top, which is not | a link command in capitals | add CMakeLists.txt 'TARGET_LINK_LIBRARIES(zv_base PUBLIC zv_top)'
- | CMake links zv_base to zv_top, which is not | a link command with a blank before its bracket | add CMakeLists.txt 'target_link_libraries (zv_base PUBLIC zv_top)'
- | CMake links zv_base to zv_top, which is not | a link through a variable | add CMakeLists.txt 'set(above zv_top)' 'target_link_libraries(zv_base PUBLIC ${above})'
- | CMake links zv_base to zv_top, which is not | a link through a generator expression | add CMakeLists.txt 'target_link_libraries(zv_base PUBLIC $<$<CONFIG:Release>:zv_top>)'
- | CMake links zv_base to zv_top, which is not | a link in the debug build alone | add CMakeLists.txt 'target_link_libraries(zv_base PUBLIC $<$<CONFIG:Debug>:zv_top>)'
- | CMake links zv_base to zv_top, which is not | a link through an interface library | add CMakeLists.txt 'add_library(zv_all INTERFACE)' 'target_link_libraries(zv_all INTERFACE zv_top)' 'target_link_libraries(zv_base PUBLIC zv_all)'
- | CMake links zv_base to zv_top, which is not | a link made in tests/CMakeLists.txt | add tests/CMakeLists.txt 'target_link_libraries(zv_base PUBLIC zv_top)'
- | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the sanitize build) | a link in the sanitizer build alone | add CMakeLists.txt 'option(ZEVAN_SANITIZE "sanitizers" OFF)' 'if(ZEVAN_SANITIZE)' 'target_link_libraries(zv_base PUBLIC zv_top)' 'endif()'
- | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the extra build) | a link under an option made by set(... CACHE BOOL) | add CMakeLists.txt 'set(ZEVAN_EXTRA OFF CACHE BOOL "extra")' 'if(ZEVAN_EXTRA)' 'target_link_libraries(zv_base PUBLIC zv_top)' 'endif()'
- | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the deep build) | a link under a cmake_dependent_option | add CMakeLists.txt 'include(CMakeDependentOption)' 'option(ZEVAN_SANITIZE "sanitizers" OFF)' 'cmake_dependent_option(ZEVAN_DEEP "deep checks" OFF "ZEVAN_SANITIZE" OFF)' 'if(ZEVAN_DEEP)' 'target_link_libraries(zv_base PUBLIC zv_top)' 'endif()'
- | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the more build) | a link under an option of an included file | add cmake/options.cmake 'option(ZEVAN_MORE' '  "more" OFF)'; add CMakeLists.txt 'include(${CMAKE_SOURCE_DIR}/cmake/options.cmake)' 'if(ZEVAN_MORE)' 'target_link_libraries(zv_base PUBLIC zv_top)' 'endif()'
- | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the inner build) | a link under an option that another option makes | add CMakeLists.txt 'option(ZEVAN_BENCH "benchmarks" OFF)' 'if(ZEVAN_BENCH)' 'option(ZEVAN_INNER "inner" OFF)' 'endif()' 'if(ZEVAN_INNER)' 'target_link_libraries(zv_base PUBLIC zv_top)' 'endif()'
- | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the minsizerel build) | a link in the MinSizeRel build alone | add CMakeLists.txt 'target_link_libraries(zv_base PUBLIC $<$<CONFIG:MinSizeRel>:zv_top>)'
clang | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the clang build) | a link in the clang build alone | add CMakeLists.txt 'target_link_libraries(zv_base PUBLIC $<$<CXX_COMPILER_ID:Clang>:zv_top>)'
- | pass | a cross compiler installed that cannot configure the aarch64 build (as without arm64 ICU) | add bin/aarch64-linux-gnu-g++ '#!/bin/sh' 'exit 1'; chmod +x bin/aarch64-linux-gnu-g++; add cmake/aarch64-linux-gnu.cmake 'set(CMAKE_SYSTEM_NAME Linux)' 'set(CMAKE_SYSTEM_PROCESSOR aarch64)' 'set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)'
- | CMake links zv_base to zv_top, which is not an intended edge of src/layers.txt (in the aarch64 build) | a link in the 64-bit ARM build alone | add cmake/aarch64-linux-gnu.cmake 'set(CMAKE_SYSTEM_NAME Linux)' 'set(CMAKE_SYSTEM_PROCESSOR aarch64)' 'set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)'; add CMakeLists.txt 'if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")' 'target_link_libraries(zv_base PUBLIC zv_top)' 'endif()'
- | CMake links zv_base to -lzv_top, a raw link to zv_top | a link by a -l flag | add CMakeLists.txt 'target_link_libraries(zv_base PUBLIC -lzv_top)'
- | CMake links zv_base to -Wl,--library=zv_top, a raw link to zv_top | a link by the linker's --library= | add CMakeLists.txt 'target_link_libraries(zv_base PUBLIC -Wl,--library=zv_top)'
- | a raw link to zv_base | a link option LINKER:-l | add CMakeLists.txt 'target_link_options(zevan PRIVATE LINKER:-l,zv_base)'
- | a raw link to zv_base | a link option LINKER:--library= | add CMakeLists.txt 'target_link_options(zevan PRIVATE LINKER:--library=zv_base)'
- | libzv_top.a, a raw link to zv_top | a link by the path of an archive | add CMakeLists.txt 'target_link_libraries(zv_mid PUBLIC ${CMAKE_BINARY_DIR}/libzv_top.a)'
- | a raw link to the folders of the project (a search path) | a link by a -L flag | add CMakeLists.txt 'target_link_libraries(zevan PRIVATE -L${CMAKE_BINARY_DIR})'
- | the link command of zevan holds -lzv_base, a raw link to zv_base | a link option | add CMakeLists.txt 'target_link_options(zevan PRIVATE -lzv_base)'
- | src/layers.txt holds zv_top -> zv_mid, which CMake does not declare | an intended edge CMake does not declare | sed -i 's/zevan_library(zv_top top zv_mid)/zevan_library(zv_top top)/' CMakeLists.txt
- | a cycle of declared links passes through zv_base -> zv_top -> zv_mid -> zv_base | a cycle | add src/layers.txt 'zv_base zv_top'; add CMakeLists.txt 'target_link_libraries(zv_base PUBLIC zv_top)'
- | src/stray/stray.h: its folder is no library | a folder of sources that builds nothing | add src/stray/stray.h 'int stray();'
- | src/layers.txt:5: a line is | a line of src/layers.txt that is no edge | add src/layers.txt 'zv_top'
- | src/mid/mid.cpp: the preprocessor stops on it | an include of a header that is not there | first src/mid/mid.cpp '#include "mid/gone.h"'
EOF
)

# The cases of the clang build need clang++.
if ! command -v clang++ >/dev/null; then
  cases=$(grep -v '^clang |' <<<"$cases"); echo "no clang++: the cases of the clang build left out"
fi
# The runs, one line each: the numbers of the cases planted together.
runs=$(awk -F'|' '{ g = $1; gsub(/ /, "", g); if (g == "-" || g == "clang") g = "-" NR
                    if (!(g in at)) at[g] = ++n
                    numbers[at[g]] = numbers[at[g]] " " NR }
                  END { for (i = 1; i <= n; i++) print numbers[i] }' <<<"$cases")

# One run in the tree and scratch build folder of worker DIR, with the cases NUMBER...: "ok CASE"
# for each that holds, or "FAIL CASE" and what the check said.
run() {
  local dir=$1 i group expected name planting out status ok
  shift
  lay_tree "$dir/tree"
  for i; do
    IFS='|' read -r group expected name planting <<<"$(sed -n "${i}p" <<<"$cases")"
    eval "$planting" || echo "FAIL $(trim "$name"): the planting fails"
  done
  # The programs a case puts in the tree's bin/ come first on the path (a cross compiler).
  out=$(PATH="$dir/tree/bin:$PATH" bash "$checker" "$dir/tree" "$dir/build" 2>&1)
  status=$?
  for i; do
    IFS='|' read -r group expected name planting <<<"$(sed -n "${i}p" <<<"$cases")"
    expected=$(trim "$expected") name=$(trim "$name")
    if [ "$expected" = pass ]; then
      ok=$([ $status -eq 0 ] && echo 1)
    else
      ok=$([ $status -ne 0 ] && grep -qF -- "$expected" <<<"$out" && echo 1)
    fi
    if [ -n "$ok" ]; then
      echo "ok $name"
    else
      echo "FAIL $name: expected ${expected}, the check said (exit $status):"
      sed 's/^/  /' <<<"$out"
    fi
  done
}

workers=$(nproc 2>/dev/null || echo 2)
for ((k = 0; k < workers; k++)); do
  (
    j=0
    while read -r numbers; do
      [ $((j++ % workers)) -eq $k ] && run "$work/$k" $numbers
    done <<<"$runs"
  ) >"$work/out.$k" &
done
wait
cat "$work"/out.* | grep -v '^ok '
passed=$(cat "$work"/out.* | grep -c '^ok ')
failed=$(cat "$work"/out.* | grep -c '^FAIL ')
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -eq "$(grep -c . <<<"$cases")" ]
