#!/usr/bin/env bash
# Saving a large image as a tiled "FOR4" "CIMG" file: `iffhost write` (our
# plug-in, whole process) against `oiiotool` writing .iff from the same
# pixels, 4000 x 3000 RGB and RGBA at 8 and 16 bits.
#
#   rgb8, rgb16    both tools read the same PPM (P6, maxval 255 / 65535)
#   rgba8, rgba16  we read the PAM; oiiotool, which reads no PAM, the
#                  uncompressed TIFF of the same pixels
#   *-png          both tools read the same PNG (decoding it dominates)
#
# oiiotool is told --compression rle, its default for .iff (from a TIFF it
# would otherwise copy the input's "none" and write raw tiles), and reads
# with oiio:UnassociatedAlpha, so that it does not multiply colour by alpha
# and codes the same pixels as we do. Prints the
# median wall times (hyperfine, RUNS runs after a warm-up), the speed-up
# (oiiotool's time / ours; the target is 10x) and both file sizes (the
# target: ours no larger), each with its own mark. Our bytes are fixed by
# the coding rules (every pair of equal neighbours is a run); oiiotool's
# coder splits a few tiles differently, so the sizes may differ by some
# tens of bytes either way.
#
#   bench/tiled_write.sh [BUILD_DIR]      (default: build/bench)
#   RUNS=7 BENCH_INPUTS=dir bench/tiled_write.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
iffhost=$build/bin/iffhost
runs=${RUNS:-5}

for tool in "$iffhost" oiiotool hyperfine jq pamdepth; do
  command -v "$tool" > /dev/null || { echo "tiled_write: missing: $tool" >&2; exit 1; }
done
inputs=${BENCH_INPUTS:-$("$root/bench/make_inputs.sh")}

scratch_base=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch_base=/dev/shm
work=$(mktemp -d "$scratch_base/aiff-tiled-write-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The one input make_inputs.sh does not make: src.ppm widened (v * 257).
pamdepth 65535 "$inputs/src.ppm" > "$work/rgb16.ppm"

# case | our input | oiiotool's input
cases=(
  "rgb8|$inputs/src.ppm|$inputs/src.ppm"
  "rgba8|$inputs/rgba8.pam|$inputs/rgba8.tif"
  "rgb16|$work/rgb16.ppm|$work/rgb16.ppm"
  "rgba16|$inputs/rgba16.pam|$inputs/rgba16.tif"
  "rgba8-png|$inputs/rgba8.png|$inputs/rgba8.png"
  "rgba16-png|$inputs/rgba16.png|$inputs/rgba16.png"
)

line() { printf '%-11s %9s %9s %9s %5s %11s %11s %8s %s\n' "$@"; }
line case "ours s" "oiio s" speed-up mark "ours bytes" "oiio bytes" size mark
failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name ours_in oiio_in <<< "$entry"
  ours_out=$work/$name.ours.iff oiio_out=$work/$name.oiio.iff
  ours_cmd="'$iffhost' --quiet write '$ours_in' '$ours_out'"
  oiio_cmd="oiiotool --iconfig oiio:UnassociatedAlpha 1 '$oiio_in' --compression rle -o '$oiio_out'"
  if ! hyperfine --warmup 1 --runs "$runs" --style none --export-json "$work/$name.json" \
      -n ours "$ours_cmd" -n oiiotool "$oiio_cmd" > "$work/$name.log" 2>&1; then
    line "$name" failed "" "" FAIL "" "" "" FAIL
    tail -5 "$work/$name.log"
    failures=$((failures + 2))
    continue
  fi
  ours=$(jq -r '.results[] | select(.command == "ours") | .median' "$work/$name.json")
  theirs=$(jq -r '.results[] | select(.command == "oiiotool") | .median' "$work/$name.json")
  ours_bytes=$(stat -c %s "$ours_out") oiio_bytes=$(stat -c %s "$oiio_out")
  read -r speedup speed_mark size size_mark < <(awk -v a="$ours" -v b="$theirs" -v x="$ours_bytes" \
    -v y="$oiio_bytes" 'BEGIN { s = b / a; printf "%.1f %s %.5f %s\n", s, ((s >= 10) ? "pass" : "FAIL"),
                                x / y, ((x <= y) ? "pass" : "FAIL") }')
  [[ $speed_mark == FAIL ]] && failures=$((failures + 1))
  [[ $size_mark == FAIL ]] && failures=$((failures + 1))
  line "$name" "$(printf %.3f "$ours")" "$(printf %.3f "$theirs")" "${speedup}x" "$speed_mark" \
    "$ours_bytes" "$oiio_bytes" "$size" "$size_mark"
done
echo "targets: speed-up >= 10x, size <= 1; load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores;" \
  "$failures mark(s) short of a target"
