#!/usr/bin/env bash
# CI stage: valgrind's memcheck over the unsanitised test suite
# (build/default, made by the Linux suite before this stage), which replays
# every fuzz regression input, and over the corpora of the fuzz stage when
# it left them (build/fuzz/corpus, else the seeds). Programs the tests start
# (peers, iffhost) run outside valgrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/default"
tests="$build/bin/aiff_tests"
if [ ! -x "$tests" ]; then
  (cd "$root" && cmake --preset default > /dev/null && cmake --build --preset default -j 8 > /dev/null)
fi

corpus=""
for dir in "$root/build/fuzz/corpus" "$root/build/fuzz/seeds"; do
  if [ -d "$dir/read" ]; then corpus="$dir"; break; fi
done

memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
          --show-leak-kinds=definite,indirect --track-origins=no --num-callers=30)

echo "valgrind: the test suite"
"${memcheck[@]}" "$tests" --gtest_brief=1 > "$build/valgrind-suite.log" 2>&1 ||
  { tail -n 60 "$build/valgrind-suite.log"; echo "valgrind: the suite failed under memcheck"; exit 1; }
tail -n 3 "$build/valgrind-suite.log"

if [ -n "$corpus" ]; then
  echo "valgrind: the fuzz corpora in $corpus"
  AIFF_FUZZ_CORPUS="$corpus" "${memcheck[@]}" "$tests" --gtest_filter='Fuzz/Corpus.*' --gtest_brief=1 \
    > "$build/valgrind-corpus.log" 2>&1 ||
    { tail -n 60 "$build/valgrind-corpus.log"; echo "valgrind: a corpus input failed under memcheck"; exit 1; }
  tail -n 3 "$build/valgrind-corpus.log"
fi
echo "valgrind: clean"
