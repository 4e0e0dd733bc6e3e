#!/usr/bin/env bash
# Opening a large tiled "FOR4" "CIMG" file: `iffhost read` (our plug-in)
# against `oiiotool` decoding the same file, for 4000 x 3000 RGBA at 8 and
# 16 bits written by oiiotool, run-length coded and raw. Prints median wall
# times over RUNS runs of each tool saving the picture uncompressed (ours
# PAM, oiiotool TIFF without compression) and their ratio (ours / oiiotool;
# below 1 means we are faster). For scale, the last column is oiiotool
# decoding into its null writer, which saves nothing.
#
#   bench/tiled_read.sh [BUILD_DIR]      (default: build)
#   RUNS=7 WIDTH=4000 HEIGHT=3000 bench/tiled_read.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
iffhost=$build/bin/iffhost
runs=${RUNS:-5}
width=${WIDTH:-4000}
height=${HEIGHT:-3000}

for tool in "$iffhost" oiiotool ppmpat pnmtopng bc; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

# Outputs go to tmpfs when there is one, for both tools alike.
scratch=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
work=$(mktemp -d "$scratch/tiled-read-XXXXXX")
trap 'rm -rf "$work"' EXIT

# A picture with both flat areas and texture, so that tiles go both ways.
ppmpat -camo -randomseed 7 "$width" "$height" | pnmtopng > "$work/rgb8.png"
oiiotool "$work/rgb8.png" --ch R,G,B,A=0.5 -o "$work/rgba8.png"
oiiotool "$work/rgba8.png" -d uint16 -o "$work/rgba16.png"
oiiotool "$work/rgba8.png" -o "$work/rgba8.iff"
oiiotool "$work/rgba16.png" -o "$work/rgba16.iff"
oiiotool "$work/rgba8.png" --compression none -o "$work/rgba8_raw.iff"
oiiotool "$work/rgba16.png" --compression none -o "$work/rgba16_raw.iff"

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

printf '%-11s %9s %9s %7s %10s\n' case "ours s" "oiio s" ratio "oiio null"
for name in rgba8 rgba16 rgba8_raw rgba16_raw; do
  in=$work/$name.iff
  ours=$(median_time "$iffhost" --quiet read "$in" "$work/$name.pam")
  theirs=$(median_time oiiotool "$in" --compression none -o "$work/$name.tif")
  decode_only=$(median_time oiiotool "$in" -o "null:$work/$name.tif")
  printf '%-11s %9.3f %9.3f %7.2f %10.3f\n' "$name" "$ours" "$theirs" \
    "$(echo "$ours / $theirs" | bc -l)" "$decode_only"
done
