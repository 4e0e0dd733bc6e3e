#!/usr/bin/env bash
# Builds the packages: the Debian package from a Release build installed to
# /usr (build/package, then build/package/aiff_<version>_<arch>.deb), and
# with --windows also the Windows ZIP from the mingw build (build/mingw).
# Prints the paths of what it made, one a line, last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
made=()

build="$root/build/package"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DAIFF_WERROR=ON \
  -DAIFF_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$jobs" > /dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB > cpack-deb.log 2>&1) || { tail -n 40 "$build/cpack-deb.log"; exit 1; }
made+=("$(ls "$build"/*.deb)")

if [ "${1:-}" = "--windows" ]; then
  win="$root/build/mingw"
  (cd "$root" && cmake --preset mingw > /dev/null && cmake --build --preset mingw -j "$jobs" > /dev/null)
  rm -f "$win"/*.zip
  (cd "$win" && cpack -G ZIP > cpack-zip.log 2>&1) || { tail -n 40 "$win/cpack-zip.log"; exit 1; }
  made+=("$(ls "$win"/*.zip)")
fi
printf '%s\n' "${made[@]}"
