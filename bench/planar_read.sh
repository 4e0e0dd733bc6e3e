#!/usr/bin/env bash
# Whole-process speed of opening large planar pictures: `iffhost read` to PAM
# against ilbmtoppm and ffmpeg on the same files, in one run.
#
#   bench/planar_read.sh [BUILD_DIR]     (default build/bench, then build/default)
#
# The pictures (4000 x 3000, made with ppmtoilbm, ByteRun1): 24 planes, 8-plane
# indexed and HAM6. Prints the median of several runs of each program and the
# peers' times over ours (above 1 means we are faster). Every program writes
# its output to tmpfs (/dev/shm) when there is one, so that disk writeback
# does not weigh on either side.
#
# The last column is a floor no reader of these pictures can go below here:
# the time `dd` takes to write as many bytes as our PAM into the same
# directory (36 MB of new file pages, and the old file's freed), with the
# best ratio to ilbmtoppm that floor would allow.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-}"
if [ -z "$build" ]; then
  for candidate in "$root/build/bench" "$root/build/default" "$root/build"; do
    [ -x "$candidate/bin/iffhost" ] && build="$candidate" && break
  done
fi
iffhost="$build/bin/iffhost"
[ -x "$iffhost" ] || { echo "no iffhost under '${build:-build}': build it first" >&2; exit 1; }
for tool in ppmtoilbm ilbmtoppm ffmpeg pgmramp rgb3toppm pnmdepth; do
  command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 1; }
done

scratch=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
work="$(mktemp -d "$scratch/planar-read-XXXXXX")"
trap 'rm -rf "$work"' EXIT
width=4000 height=3000 runs=7

echo "making ${width}x${height} pictures in $work"
pgmramp -lr $width $height > "$work/r.pgm"
pgmramp -tb $width $height > "$work/g.pgm"
pgmramp -ellipse $width $height > "$work/b.pgm"
rgb3toppm "$work/r.pgm" "$work/g.pgm" "$work/b.pgm" > "$work/in.ppm"
ppmtoilbm -24force "$work/in.ppm" > "$work/rgb24.iff" 2> /dev/null
pnmdepth 5 "$work/in.ppm" | ppmtoilbm > "$work/indexed8.iff" 2> /dev/null
ppmtoilbm -ham6 "$work/in.ppm" > "$work/ham6.iff" 2> /dev/null

# Median wall time of a command line, in milliseconds.
median_ms() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    bash -c "$1" > /dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

printf '\n%-10s %10s %11s %10s %13s %10s %9s %15s\n' picture "iffhost ms" "ilbmtoppm ms" "ffmpeg ms" "ilbmtoppm/us" \
  "ffmpeg/us" "floor ms" "ilbmtoppm/floor"
for name in rgb24 indexed8 ham6; do
  f="$work/$name.iff"
  ours=$(median_ms "'$iffhost' read --quiet '$f' '$work/ours.pam'")
  ilbm=$(median_ms "ilbmtoppm '$f' > '$work/ilbm.ppm'")
  ff=$(median_ms "ffmpeg -v error -y -i '$f' -frames:v 1 -pix_fmt rgb24 -c:v ppm -f image2 '$work/ff.ppm'")
  megabytes=$((($(stat -c %s "$work/ours.pam") + 1048575) / 1048576))
  floor=$(median_ms "dd if=/dev/zero of='$work/floor.pam' bs=1M count=$megabytes")
  printf '%-10s %10s %11s %10s %13s %10s %9s %15s\n' "$name" "$ours" "$ilbm" "$ff" "$(ratio "$ilbm" "$ours")" \
    "$(ratio "$ff" "$ours")" "$floor" "$(ratio "$ilbm" "$floor")"
done
echo
echo "median of $runs runs each, whole processes, files of $(du -h "$work/rgb24.iff" | cut -f1) (rgb24), $(du -h "$work/indexed8.iff" | cut -f1) (indexed8), $(du -h "$work/ham6.iff" | cut -f1) (ham6)"
