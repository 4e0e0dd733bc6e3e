#!/usr/bin/env bash
# CI stage: a packager's build and an installed tree.
#  1. A plain Release configure-and-build of the whole tree, tests included,
#     with warnings as errors (build/release).
#  2. cmake --install into a temporary prefix; from that prefix alone (a
#     clean environment, nothing of the build tree on any path): iffhost
#     --version, info and read of the sample; a C program built with
#     pkg-config and the same program built by a CMake project with
#     find_package(aiff), which read an ILBM and a tiled file through the C
#     interface and print width, height and a checksum of the RGBA rows,
#     compared with iffhost read's output.
#  3. The prefix moved to another folder, and everything again.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/release"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
fail() { echo "install stage FAILED: $*" >&2; exit 1; }
step() { echo "-- install: $*"; }

step "Release build of the whole tree with -DAIFF_WERROR=ON"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DAIFF_WERROR=ON > /dev/null
cmake --build "$build" -j "$jobs" > "$build.log" 2>&1 || { grep -E -A5 'error|warning' "$build.log" | head -n 60; fail "the Release build"; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/aiff-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
step "cmake --install into $scratch/first/prefix"
cmake --install "$build" --prefix "$scratch/first/prefix" > /dev/null
(cd "$scratch/first/prefix" && find . -type f -o -type l | sort) > "$scratch/installed.txt"
for f in ./bin/iffhost ./share/man/man1/iffhost.1 ./lib/aiff/aiff.so ./lib/libaiffhost.so ./include/aiff/aiff.h ./include/aiff/aiff_version.h \
         ./include/aiff/host_interface.h ./lib/pkgconfig/aiff.pc ./lib/cmake/aiff/aiffConfig.cmake \
         ./share/doc/aiff/README.md ./share/doc/aiff/LICENSE ./share/doc/aiff/copyright; do
  grep -qxF "$f" "$scratch/installed.txt" || fail "$f is not installed"
done
if grep -rlF "$root" "$scratch/first/prefix" > /dev/null; then
  fail "installed files name the source or build tree: $(grep -rlF "$root" "$scratch/first/prefix" | tr '\n' ' ')"
fi

version=$(sed -n 's/^project(aiff VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
cp "$root/samples/sample.iff" "$scratch/sample.iff"

# Runs a command with only the prefix and the system on its paths.
clean() { env -i HOME="$scratch" PATH="$prefix/bin:/usr/bin:/bin" TMPDIR="$scratch" "$@"; }

check_prefix() {
  prefix=$1
  local work="$scratch/work-$(basename "$(dirname "$prefix")")"
  mkdir -p "$work"
  step "from $prefix"
  said=$(clean iffhost --version) || fail "iffhost --version"
  grep -qxF "iffhost $version" <<< "$said" || fail "iffhost --version says '$said', not $version"
  grep -qF "plug-in $prefix/bin/../lib/aiff/aiff.so" <<< "$said" ||
    fail "iffhost --version does not name the prefix's plug-in: $said"
  clean iffhost info "$scratch/sample.iff" > "$work/info.txt" || fail "iffhost info"
  grep -qx 'width: 64' "$work/info.txt" || fail "iffhost info: $(cat "$work/info.txt")"
  clean iffhost --quiet read "$scratch/sample.iff" "$work/sample.pam" || fail "iffhost read of the ILBM"
  clean iffhost --quiet write "$work/sample.pam" "$work/tiled.iff" || fail "iffhost write"
  clean iffhost --quiet read "$work/tiled.iff" "$work/tiled.pam" || fail "iffhost read of the tiled file"
  python3 "$root/tests/install/rgba_of_pam.py" "$work/sample.pam" "$work/tiled.pam" > "$work/expected.txt"

  # pkg-config, as the README shows it.
  flags=$(clean env PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs aiff) || fail "pkg-config"
  # shellcheck disable=SC2086
  clean cc -std=c99 -Wall -Wextra -Werror -o "$work/read_rgba" "$root/tests/install/read_rgba.c" $flags ||
    fail "compiling against the prefix with pkg-config ($flags)"
  # find_package(aiff), the CMake way.
  clean cmake -S "$root/tests/install/cmake_project" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null ||
    fail "configuring a project with find_package(aiff)"
  clean cmake --build "$work/cmake" > /dev/null || fail "building a project with find_package(aiff)"

  for program in "$work/read_rgba" "$work/cmake/read_rgba"; do
    clean env LD_LIBRARY_PATH="$prefix/lib" "$program" "$scratch/sample.iff" "$work/tiled.iff" > "$work/got.txt" ||
      fail "$program: $(cat "$work/got.txt")"
    head -n 2 "$work/got.txt" | diff "$work/expected.txt" - ||
      fail "$program and iffhost read see different pixels"
    grep -qxF "plug-in: $prefix/lib/aiff/aiff.so" "$work/got.txt" ||
      fail "$program did not load the prefix's plug-in: $(tail -n 2 "$work/got.txt")"
    grep -qxF "library: $version" "$work/got.txt" || fail "$program: the library's version is not $version"
  done
}

check_prefix "$scratch/first/prefix"
step "moving the prefix"
mv "$scratch/first" "$scratch/moved"
check_prefix "$scratch/moved/prefix"
echo "install stage passed: $(wc -l < "$scratch/installed.txt") files installed"
