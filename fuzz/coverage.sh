#!/usr/bin/env bash
# Line and branch coverage of the plug-in's sources by each harness's
# corpus: builds the harnesses for a coverage replay (build/fuzz-coverage:
# clang source-based profiles, no sanitizers), replays CORPUS/<harness>/ and
# prints llvm-cov's summary of src/plugin for each harness and for all of
# them together.
#
#   fuzz/coverage.sh [CORPUS]   (default build/fuzz/long/merged, else build/fuzz/corpus)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${1:-}"
if [ -z "$corpus" ]; then
  corpus="$root/build/fuzz/long/merged"
  [ -d "$corpus" ] || corpus="$root/build/fuzz/corpus"
fi
build="$root/build/fuzz-coverage"
harnesses=(read runs write fault)
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAIFF_BUILD_FUZZ=ON -DAIFF_FUZZ_COVERAGE=ON -DAIFF_SANITIZE=OFF -DAIFF_BUILD_TESTS=OFF \
  -DAIFF_BUILD_TOOLS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target "${harnesses[@]/%/_fuzzer}" > /dev/null

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
ignore='(^|/)(host|tests|fuzz|tools)/|/usr/'
summary() {  # summary NAME PROFDATA BINARY...
  local name=$1 data=$2 first=$3
  shift 3
  local objects=()
  for b in "$@"; do objects+=(-object "$b"); done
  llvm-cov-14 report "$first" "${objects[@]}" -instr-profile="$data" -ignore-filename-regex="$ignore" \
    > "$profiles/$name.txt"
  # TOTAL  regions missed cover  functions missed cover  lines missed cover  branches missed cover
  awk -v n="$name" '$1 == "TOTAL" { printf "coverage: %-6s lines %s (%s of %s)  branches %s (%s of %s)\n", n, $10, $8 - $9, $8, $13, $11 - $12, $11 }' \
    "$profiles/$name.txt"
}

binaries=()
for h in "${harnesses[@]}"; do
  dir="$corpus/$h"
  [ -d "$dir" ] || { echo "coverage: no corpus for $h in $corpus"; continue; }
  LLVM_PROFILE_FILE="$profiles/$h-%p.profraw" "$build/bin/${h}_fuzzer" -runs=0 "$dir" \
    "$root/fuzz/regressions/$h" > "$profiles/$h.log" 2>&1 || true
  llvm-profdata-14 merge -sparse "$profiles/$h"-*.profraw -o "$profiles/$h.profdata"
  summary "$h" "$profiles/$h.profdata" "$build/bin/${h}_fuzzer"
  binaries+=("$build/bin/${h}_fuzzer")
done
if [ ${#binaries[@]} -gt 0 ]; then
  llvm-profdata-14 merge -sparse "$profiles"/*.profdata -o "$profiles/all.profdata"
  summary all "$profiles/all.profdata" "${binaries[@]}"
  echo "coverage: per-file reports in $profiles/*.txt"
fi
