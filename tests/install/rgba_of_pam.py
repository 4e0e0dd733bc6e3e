#!/usr/bin/env python3
"""Prints "width height crc32" of the RGBA rows of 8-bit PAM files, the way
read_rgba.c prints them, for comparing iffhost read's output with the C
interface's."""
import sys
import zlib


def rgba_of_pam(path):
    with open(path, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in data[:end].split(b"\n")[1:-2])
    width, height = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    depth, maxval = int(fields[b"DEPTH"]), int(fields[b"MAXVAL"])
    tupltype = fields.get(b"TUPLTYPE", b"").strip()
    if maxval not in (1, 255):
        raise SystemExit(f"{path}: only 8-bit PAM files are compared (maxval {maxval})")
    raster = data[end:end + width * height * depth]
    out = bytearray()
    for i in range(width * height):
        px = raster[i * depth:(i + 1) * depth]
        if tupltype.startswith(b"BLACKANDWHITE"):
            v = 255 if px[0] else 0
            rgb, alpha = (v, v, v), (255 if depth == 1 else 255 * px[1])
        elif depth <= 2:
            rgb, alpha = (px[0],) * 3, (255 if depth == 1 else px[1])
        else:
            rgb, alpha = tuple(px[:3]), (255 if depth == 3 else px[3])
        out += bytes(rgb) + bytes([alpha])
    return f"{width} {height} {zlib.crc32(bytes(out)) & 0xFFFFFFFF:08x}"


for p in sys.argv[1:]:
    print(rgba_of_pam(p))
