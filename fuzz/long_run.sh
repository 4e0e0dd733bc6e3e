#!/usr/bin/env bash
# A long fuzz run: each harness for SECONDS (default an hour), JOBS (default
# 2) at a time, under ASan + UBSan. Corpora are kept in build/fuzz/long/ so
# that a later run goes on from them; at the end each is merged into a
# minimal corpus (build/fuzz/long/merged/<harness>) and fuzz/coverage.sh
# reports line and branch coverage of the plug-in for it.
#
#   fuzz/long_run.sh [SECONDS] [HARNESS...]
#
# Findings are left in build/fuzz/long/artifacts/: fix the fault, then copy
# the input to fuzz/regressions/<harness>/ under a name that says what broke.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-3600}"
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(read runs write fault)
jobs="${JOBS:-2}"
build="$root/build/fuzz"
long="$build/long"

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAIFF_BUILD_FUZZ=ON -DAIFF_SANITIZE=ON -DAIFF_BUILD_TESTS=OFF -DAIFF_BUILD_TOOLS=OFF > /dev/null
cmake --build "$build" -j 8 --target read_fuzzer runs_fuzzer write_fuzzer fault_fuzzer fuzz_seed_fixtures > /dev/null
"$root/fuzz/make_seeds.sh" "$build/seeds" "$build" > /dev/null
mkdir -p "$long/artifacts" "$long/merged"

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run() {
  local h=$1 end=$(( $(date +%s) + seconds )) left
  mkdir -p "$long/corpus/$h"
  local inputs=("$long/corpus/$h" "$build/seeds/$h")
  [ -d "$root/fuzz/regressions/$h" ] && inputs+=("$root/fuzz/regressions/$h")
  : > "$long/$h.log"
  # A finding ends a libFuzzer run; start again from the corpus until the
  # time is spent, so that one hour is one hour.
  while left=$(( end - $(date +%s) )); [ "$left" -gt 5 ]; do
    "$build/bin/${h}_fuzzer" -max_total_time="$left" -dict="$root/fuzz/iff.dict" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$long/artifacts/$h-" \
      "${inputs[@]}" >> "$long/$h.log" 2>&1 || true
  done
  rm -rf "$long/merged/$h"
  mkdir -p "$long/merged/$h"
  "$build/bin/${h}_fuzzer" -merge=1 -max_len=65536 -timeout=10 "$long/merged/$h" "$long/corpus/$h" \
    > "$long/$h-merge.log" 2>&1 || true
}

echo "long run: ${seconds} s per harness, $jobs at a time: ${harnesses[*]}"
for ((i = 0; i < ${#harnesses[@]}; i += jobs)); do
  for h in "${harnesses[@]:i:jobs}"; do run "$h" & done
  wait
done

for h in "${harnesses[@]}"; do
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$long/$h.log" | awk '{n += $2} END {print n}')
  found=$(ls "$long/artifacts" | grep -c "^$h-" || true)
  echo "long run: $h: ${execs:-?} executions, $(ls "$long/merged/$h" | wc -l) inputs after merge, $found findings"
done
"$root/fuzz/coverage.sh" "$long/merged"
