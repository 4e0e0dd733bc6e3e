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
  local h=$1
  mkdir -p "$long/corpus/$h"
  # -fork keeps going past a finding, so one hour is one hour.
  "$build/bin/${h}_fuzzer" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -dict="$root/fuzz/iff.dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$long/artifacts/$h-" "$long/corpus/$h" "$build/seeds/$h" "$root/fuzz/regressions/$h" \
    > "$long/$h.log" 2>&1 || true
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
  execs=$(grep -o '#[0-9]*' "$long/$h.log" | tail -n 1 | tr -d '#')
  found=$(ls "$long/artifacts" | grep -c "^$h-" || true)
  echo "long run: $h: ${execs:-?} executions, $(ls "$long/merged/$h" | wc -l) inputs after merge, $found findings"
done
"$root/fuzz/coverage.sh" "$long/merged"
