#!/usr/bin/env bash
# Runs every protocol case on executables built for another processor, under qemu-user:
#   run_protocols.sh BUILD_DIR QEMU SYSROOT [JOBS]
# BUILD_DIR holds the cross-built zevan and tests/zevan_test; each case runs through run_case.sh as
# `make test` runs it, and must give the same bytes as on this machine.
set -u
build=$(cd "$1" && pwd); qemu=$2; sysroot=$3; jobs=${4:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
cases=$here/../protocols
command -v "$qemu" >/dev/null || { echo "$qemu is not installed"; exit 1; }
for exe in zevan tests/zevan_test; do
  [ -x "$build/$exe" ] || { echo "$build/$exe is not built"; exit 1; }
  wrapper=$build/$(basename "$exe").emulated
  # Each run on one processor: qemu-user here hangs as the emulated program starts its second
  # thread (a program built before any change of ours hangs the same way). The bytes are the
  # same on any thread count, so one thread shows them; the processors are taken in turn.
  printf '#!/bin/sh\nexec taskset -c $(($$ %% %s)) %s -L %s %s "$@"\n' \
    "$(nproc)" "$qemu" "$sysroot" "$build/$exe" >"$wrapper"
  chmod +x "$wrapper"
done
log=$build/protocols-emulated
rm -rf "$log"; mkdir -p "$log"
export build cases log
find "$cases" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort |
  xargs -P "$jobs" -I{} sh -c \
    'bash "$cases/run_case.sh" "$build/zevan.emulated" "$build/zevan_test.emulated" "$cases/{}" \
       >"$log/{}.out" 2>&1; echo $? >"$log/{}.status"'
passed=0; failed=0; skipped=0
for s in "$log"/*.status; do
  name=$(basename "$s" .status)
  case $(cat "$s") in
    0) passed=$((passed + 1)) ;;
    77) skipped=$((skipped + 1)) ;;
    *) failed=$((failed + 1)); echo "FAILED: $name"; head -n 20 "$log/$name.out" ;;
  esac
done
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
