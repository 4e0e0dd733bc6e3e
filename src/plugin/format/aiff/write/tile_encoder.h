// The tile run-length encoder: one byte plane in, packets out.
#ifndef AIFF_WRITE_TILE_ENCODER_H
#define AIFF_WRITE_TILE_ENCODER_H

#include <stdint.h>

// The most a bounded code goes past its limit: one piece of literal (a
// control byte and 128 bytes) begun one byte below it.
enum { kPackOvershoot = 128 };

// Codes `count` bytes (count >= 1) of one byte plane into `out`: every pair
// of equal neighbours starts a run; everything else is literal. The longest
// code a plane can have is 2 * count bytes (a literal costs one control byte
// per 128 bytes, a run never more than its own length).
//
// The code is given up once it reaches `limit` bytes: returns the coded
// length when that is below `limit`, with `out` holding the whole code;
// otherwise a value of at least `limit`, with `out` holding a prefix of the
// code. Writes at most limit + kPackOvershoot bytes (and never more than
// 2 * count).
uint32_t packTileRunsWithin(const uint8_t* plane, uint32_t count, uint8_t* out, uint32_t limit);

#endif  // AIFF_WRITE_TILE_ENCODER_H
