// The row reversals that both directions use: tiles store their bottom row
// first, the host's rows run top first.
#ifndef AIFF_FORMAT_ROW_FLIPS_H
#define AIFF_FORMAT_ROW_FLIPS_H

#include <stddef.h>
#include <stdint.h>

// Reverses the `rows` rows of rowBytes bytes at block, in place. Fewer than
// two rows, or rows of no bytes, move nothing.
void flipTileRows(uint8_t* block, int32_t rows, size_t rowBytes);

// The same for each of `planes` planes, plane g at block + g * planeStride;
// planes < 1 moves nothing.
void flipChannelRows(uint8_t* block, int32_t rows, size_t rowBytes, int32_t planes,
                     size_t planeStride);

#endif  // AIFF_FORMAT_ROW_FLIPS_H
