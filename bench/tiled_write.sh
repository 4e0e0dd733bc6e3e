#!/usr/bin/env bash
# Saving a large image as a tiled "FOR4" "CIMG" file: `iffhost write`
# (our plug-in) against `oiiotool` writing .iff from the same PNG, for
# 4000 x 3000 RGB and RGBA at 8 and 16 bits. Prints median wall times over
# RUNS runs, the ratio (ours / oiiotool; below 1 means we are faster) and
# both file sizes. Both tools decode the same PNG first, so both times
# include that.
#
#   bench/tiled_write.sh [BUILD_DIR]      (default: build)
#   RUNS=7 WIDTH=4000 HEIGHT=3000 bench/tiled_write.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
iffhost=$build/bin/iffhost
runs=${RUNS:-5}
width=${WIDTH:-4000}
height=${HEIGHT:-3000}

for tool in "$iffhost" oiiotool ppmpat pnmtopng; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A picture with both flat areas and texture, so that tiles go both ways.
ppmpat -camo -randomseed 7 "$width" "$height" | pnmtopng > "$work/rgb8.png"
oiiotool "$work/rgb8.png" --ch R,G,B,A=0.5 -o "$work/rgba8.png"
oiiotool "$work/rgb8.png" -d uint16 -o "$work/rgb16.png"
oiiotool "$work/rgba8.png" -d uint16 -o "$work/rgba16.png"

# Median wall time in seconds of running "$@" $runs times.
median_time() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

printf '%-8s %10s %10s %7s %12s %12s\n' case "ours s" "oiio s" ratio "ours bytes" "oiio bytes"
for name in rgb8 rgba8 rgb16 rgba16; do
  in=$work/$name.png
  ours=$(median_time "$iffhost" write "$in" "$work/$name.ours.iff")
  theirs=$(median_time oiiotool "$in" -o "$work/$name.oiio.iff")
  "$iffhost" write "$in" "$work/$name.ours.iff" > /dev/null 2>&1
  oiiotool "$in" -o "$work/$name.oiio.iff"
  printf '%-8s %10.3f %10.3f %7.2f %12d %12d\n' "$name" "$ours" "$theirs" \
    "$(echo "$ours / $theirs" | bc -l)" \
    "$(stat -c %s "$work/$name.ours.iff")" "$(stat -c %s "$work/$name.oiio.iff")"
done
