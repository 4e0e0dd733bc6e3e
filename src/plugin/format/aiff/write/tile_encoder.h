// The tile run-length encoder: one byte plane in, packets out.
#ifndef AIFF_WRITE_TILE_ENCODER_H
#define AIFF_WRITE_TILE_ENCODER_H

#include <stdint.h>

// Codes `count` bytes (count >= 1) of one byte plane into `out` and returns
// the coded length. Every pair of equal neighbours starts a run; everything
// else is literal. `out` must hold 2 * count bytes, the longest code a plane
// can have (a literal costs one control byte per 128 bytes, a run never more
// than its own length).
uint32_t packTileRuns(const uint8_t* plane, uint32_t count, uint8_t* out);

#endif  // AIFF_WRITE_TILE_ENCODER_H
