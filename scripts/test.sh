#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# the normal suite, the same suite under ASan + UBSan, and the stages that
# later scripts add (Windows build under Wine, fuzz corpus replay, valgrind).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

run_suite() {
  local preset=$1
  echo "== $preset: configure and build"
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
}

run_suite default
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite asan

for stage in scripts/test-stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage" .sh)"
  bash "$stage"
done

echo "all tests passed"
