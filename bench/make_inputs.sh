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
#   small8.iff     320 x 200, 8 planes, 256 colours, ByteRun1, with "CAMG"
#                  and four "CRNG" colour-cycling chunks (as paint programs
#                  save them; inserted here, ppmtoilbm writes neither)
#   small5.iff     320 x 256, 5 planes, 32 colours, the same chunks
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

for tool in ppmpat ppmtoilbm pnmquant pgmramp pgmnoise rgb3toppm pamstack pamdepth pamtopng oiiotool python3; do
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

# Small pictures: ramps with a little noise, quantised, as an Amiga paint
# program's 256- and 32-colour screens; then "CAMG" and "CRNG" chunks go in
# after the colour map.
small_picture() {  # width height colours planes output
  pgmramp -lr "$1" "$2" > r.pgm
  pgmramp -tb "$1" "$2" > g.pgm
  pgmnoise -randomseed 3 "$1" "$2" | pnmdepth 255 > n.pgm
  pamarith -mean r.pgm n.pgm > b.pgm 2> /dev/null
  rgb3toppm r.pgm g.pgm b.pgm | pnmquant "$3" 2> /dev/null | ppmtoilbm -fixplanes "$4" 2> /dev/null > plain.iff
  python3 - plain.iff "$5" << 'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
chunks, at = [], 12
while at + 8 <= len(data):
    size = struct.unpack('>I', data[at + 4:at + 8])[0]
    chunks.append(data[at:at + 8 + size + (size & 1)])
    at += 8 + size + (size & 1)
extra = struct.pack('>4sII', b'CAMG', 4, 0x00029000)
for rate, low, high in ((0x0AAA, 16, 31), (0x1554, 32, 47), (0x1FFE, 48, 63), (0x2AA8, 1, 15)):
    extra += struct.pack('>4sIHHHBB', b'CRNG', 8, 0, rate, 1, low, high)
cmap = next(i for i, c in enumerate(chunks) if c[:4] == b'CMAP')
inner = b'ILBM' + b''.join(chunks[:cmap + 1]) + extra + b''.join(chunks[cmap + 1:])
open(sys.argv[2], 'wb').write(b'FORM' + struct.pack('>I', len(inner)) + inner)
PY
  rm -f r.pgm g.pgm n.pgm b.pgm plain.iff
}
small_picture 320 200 256 8 small8.iff
small_picture 320 256 32 5 small5.iff

echo "$stamp" > stamp
cd "$root"
rm -rf "$dir"
mv "$work" "$dir"
echo "$dir"
