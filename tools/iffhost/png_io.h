// PNG files through libpng.
#ifndef AIFF_TOOLS_IFFHOST_PNG_IO_H
#define AIFF_TOOLS_IFFHOST_PNG_IO_H

#include <cstdio>

#include "image_files.h"

namespace iffhost {

// Reads a PNG into a document:
//   palette (any depth)       -> indexed, the PNG palette in the document's
//                                (transparency entries are not kept)
//   gray, 1 bit               -> bitmap (black is a set bit)
//   gray, 2 to 8 bits         -> grayscale
//   gray 16 bits              -> rgb16, gray expanded to three channels
//   gray + alpha              -> rgb / rgb16 with 4 channels, alpha channel 3
//   RGB, RGBA, 8 / 16 bits    -> rgb / rgb16 with 3 / 4 channels
// 16-bit samples are taken into the host range. A tRNS colour of a gray or
// RGB picture is not kept. Refuses a picture above `maxBytes` before
// allocating it.
bool readPng(std::FILE* file, uint64_t maxBytes, aiffhost::Image& image, FileError& error);

// Writes a picture: bitmap as 1-bit gray, grayscale as 8-bit gray, indexed
// as a palette PNG (with a tRNS entry for a transparent index), rgb as RGB
// or, with alpha channel 3, RGBA (channels past those are left out), rgb16
// the same with 16-bit samples mapped to 0..65535.
bool writePng(const aiffhost::Image& image, std::FILE* file, FileError& error);

}  // namespace iffhost

#endif  // AIFF_TOOLS_IFFHOST_PNG_IO_H
