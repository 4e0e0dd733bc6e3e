// Netpbm files: PAM (P7) and the PNM forms PBM (P1, P4), PGM (P2, P5) and
// PPM (P3, P6).
//
//   P7                  P6 / P5 / P4
//   WIDTH w             w h
//   HEIGHT h            maxval      (not for P4)
//   DEPTH d             one whitespace byte, then rows of samples:
//   MAXVAL m            1 byte each when maxval < 256, else 2 bytes
//   TUPLTYPE t          big-endian; P4 rows are bits, 1 = black,
//   ENDHDR              padded to a byte. The plain forms P1-P3 write
//   rows of d samples   the samples as decimal text.
#ifndef AIFF_TOOLS_IFFHOST_PNM_IO_H
#define AIFF_TOOLS_IFFHOST_PNM_IO_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "image_files.h"

namespace iffhost {

// Reads any of P1-P7 into a document:
//   PBM, PAM BLACKANDWHITE        -> bitmap (PAM: sample 0 is black)
//   gray, maxval <= 255           -> grayscale (scaled to 0..255)
//   gray + alpha, maxval <= 255   -> rgb, 4 channels, alpha channel 3
//   RGB / RGB_ALPHA, <= 255       -> rgb with 3 / 4 channels
//   maxval above 255              -> rgb16 the same way (gray expanded to
//                                    RGB), samples scaled to 0..65535 and
//                                    then into the host range
bool readPnm(std::FILE* file, uint64_t maxBytes, aiffhost::Image& image, FileError& error);

// Writes a picture as PAM exactly (see iffhost's read command) or as the
// natural PNM reduction: PPM keeps the first three channels, PGM the luma,
// PBM the luma below half as black.
bool writePnm(const aiffhost::Image& image, std::FILE* file, ImageFormat format, FileError& error);

// The PAM file writePnm makes, in parts: the header; the bytes of one row;
// whether those rows are the image's own bytes (8-bit grayscale and rgb);
// and `rows` rows of the image's form, the first at `row`, made into `out`,
// which has room for them and one byte more. `image` gives the form only:
// its pixels may be elsewhere.
std::string pamHeader(const aiffhost::Image& image);
size_t pamRowBytes(const aiffhost::Image& image);
bool pamRowsAreImageRows(const aiffhost::Image& image);
void makePamRows(const aiffhost::Image& image, const uint8_t* row, int32_t rows, uint8_t* out);

}  // namespace iffhost

#endif  // AIFF_TOOLS_IFFHOST_PNM_IO_H
