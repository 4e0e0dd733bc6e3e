#!/usr/bin/env bash
# Makes the large benchmark inputs once into a cache directory, with peer
# tools only (none of these files is written by our plug-in):
#
#   src.ppm        ppmpat -camo, WIDTH x HEIGHT (default 4000 x 3000)
#   planar24.iff   ppmtoilbm -24force          (24 planes, ByteRun1)
#   planar8.iff    pnmquant 256 | ppmtoilbm -fixplanes 8   (8-plane indexed)
#   ham6.iff       ppmtoilbm -ham6             (HAM6)
#   rgba8.pam      src.ppm with an elliptic ramp as alpha (pamstack)
#   rgba16.pam     the same widened to 16 bits (pamdepth: v * 257)
#   rgba8.png, rgba16.png   the same pixels as PNG (pamtopng)
#   rgba8.tif, rgba16.tif   the same pixels as uncompressed TIFF: what
#                  oiiotool, which reads no PAM, saves from in the write bench
#   rgba8.iff, rgba16.iff   oiiotool -o (tiled "FOR4" "CIMG", RLE tiles)
#
# oiiotool reads with oiio:UnassociatedAlpha set: by default it multiplies
# colour by alpha on reading a PNG or TIFF, and its files would then hold
# other pixels than our PAM documents.
#
#   bench/make_inputs.sh [DIR]      (default: build/bench-inputs)
#   WIDTH=8000 HEIGHT=6000 bench/make_inputs.sh
#
# A stamp file records the size and this script's checksum; a directory with
# a matching stamp is left as it is. Prints the directory.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/bench-inputs}
width=${WIDTH:-4000}
height=${HEIGHT:-3000}

for tool in ppmpat ppmtoilbm pnmquant pgmramp pamstack pamdepth pamtopng oiiotool; do
  command -v "$tool" > /dev/null || { echo "make_inputs: missing tool: $tool" >&2; exit 1; }
done

stamp="$width x $height $(sha1sum "$0" | cut -c1-12)"
if [[ -f $dir/stamp && $(cat "$dir/stamp") == "$stamp" ]]; then
  echo "$dir"
  exit 0
fi

echo "make_inputs: making $width x $height inputs in $dir" >&2
work="$dir.partial"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

ppmpat -camo -randomseed 7 "$width" "$height" > src.ppm
ppmtoilbm -24force src.ppm > planar24.iff 2> /dev/null
pnmquant 256 src.ppm 2> /dev/null | ppmtoilbm -fixplanes 8 > planar8.iff 2> /dev/null
ppmtoilbm -ham6 src.ppm > ham6.iff 2> /dev/null

pgmramp -ellipse "$width" "$height" > alpha.pgm
pamstack -tupletype RGB_ALPHA src.ppm alpha.pgm > rgba8.pam 2> /dev/null
pamdepth 65535 rgba8.pam > rgba16.pam 2> /dev/null
for depth in 8 16; do
  pamtopng "rgba$depth.pam" > "rgba$depth.png"
  oiiotool --iconfig oiio:UnassociatedAlpha 1 "rgba$depth.png" --compression none -o "rgba$depth.tif"
  oiiotool --iconfig oiio:UnassociatedAlpha 1 "rgba$depth.png" -o "rgba$depth.iff"
done
rm -f alpha.pgm

echo "$stamp" > stamp
cd "$root"
rm -rf "$dir"
mv "$work" "$dir"
echo "$dir"
