// Bitmap, grayscale and indexed documents travel from the host in their own
// form (one 8-bit channel, or rows of bits) and are stored as 8-bit tiles of
// blue, green and red, because the tiled form has neither palettes nor
// one-channel tiles. These turn one tile of the host's form into the three
// byte planes of such a tile.
#ifndef AIFF_WRITE_DOCUMENT_EXPAND_H
#define AIFF_WRITE_DOCUMENT_EXPAND_H

#include <stdint.h>

#include "host_interface.h"

enum { kExpandedChannels = 3 };

// True for the modes whose tiles are expanded: bitmap, grayscale, indexed.
inline bool isExpandedMode(int16_t colorMode) {
  return colorMode == kModeBitmap || colorMode == kModeGrayscale || colorMode == kModeIndexed;
}

// The three planes of `count` bytes each at `planes` (blue, green, red, as
// channel positions 0, 1, 2). Sources hold the tile's pixels in the planes'
// order; they must not overlap `planes`.

// Gray g becomes (g, g, g).
void expandGrayTile(const uint8_t* gray, uint32_t count, uint8_t* planes);

// Index i becomes its palette entry (red, green, blue tables of the block).
void expandIndexedTile(const uint8_t* indices, uint32_t count, const FormatParams* params,
                       uint8_t* planes);

// `rows` rows of `rowBytes` bytes, `columns` pixels each, leftmost in the top
// bit: a set bit becomes black (0, 0, 0), a clear one white (255, 255, 255).
// rowBytes must be at least (columns + 7) / 8.
void expandBitmapTile(const uint8_t* bits, uint32_t rowBytes, uint32_t columns, uint32_t rows,
                      uint8_t* planes);

// Interleaves `channels` planes of `count` bytes into pixels of `channels`
// bytes (the raw layout of an 8-bit tile).
void interleavePlanes(const uint8_t* planes, uint32_t count, uint32_t channels, uint8_t* pixels);

#endif  // AIFF_WRITE_DOCUMENT_EXPAND_H
