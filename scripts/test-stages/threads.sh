#!/usr/bin/env bash
# CI stage: threads under ThreadSanitizer. Builds the tests, the plug-in,
# libaiffhost and iffhost with GCC and -fsanitize=thread (build/tsan; GCC's
# runtime is a shared library, which libraries linked with --no-undefined
# need) and runs the C interface's suites, among them four threads reading at
# once through one plug-in, and iffhost's PAM stream, whose writer thread
# reads rows while the read fills others.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/tsan"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

echo "threads: building with ThreadSanitizer"
CC=gcc CXX=g++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAIFF_WERROR=ON \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread > /dev/null
cmake --build "$build" -j "$jobs" --target aiff_tests > "$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }

echo "threads: the C interface's suites and the PAM stream"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$build/bin/aiff_tests" --gtest_brief=1 \
  --gtest_filter='CApi.*:PamStream.*:IffhostTest.ALarge*' > "$build/threads.log" 2>&1 ||
  { tail -n 60 "$build/threads.log"; echo "threads: a race or a failure under ThreadSanitizer"; exit 1; }
tail -n 2 "$build/threads.log"
echo "threads: clean"
