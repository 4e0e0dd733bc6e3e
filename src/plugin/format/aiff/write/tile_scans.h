// Where equal neighbours are in a byte plane, 64 pairs at a time: bit j of
// a mask is set when byte j equals byte j + 1. The tile encoder finds its
// runs in these masks. A plain loop and, where the machine has SSE2 (every
// x86-64), a vector one that the tests hold to it.
#ifndef AIFF_WRITE_TILE_SCANS_H
#define AIFF_WRITE_TILE_SCANS_H

#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum { kScanPairs = 64 };

// Index of the lowest set bit; `bits` is not 0.
inline uint32_t lowestSetBit(uint64_t bits) { return static_cast<uint32_t>(__builtin_ctzll(bits)); }

// The mask of the first `pairs` pairs (at most 64), reading at[0..pairs];
// the bits from `pairs` on are clear.
inline uint64_t equalNeighboursPlain(const uint8_t* at, uint32_t pairs) {
  uint64_t equal = 0;
  for (uint32_t j = 0; j < pairs; ++j)
    equal |= static_cast<uint64_t>(at[j] == at[j + 1]) << j;
  return equal;
}

#if defined(__SSE2__)
// The mask of 64 pairs, reading at[0..64], sixteen pairs per compare.
inline uint64_t equalNeighboursVector(const uint8_t* at) {
  uint64_t equal = 0;
  for (uint32_t q = 0; q < kScanPairs; q += 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + q));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + q + 1));
    uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
    equal |= static_cast<uint64_t>(bits) << q;
  }
  return equal;
}
#endif

// The mask of 64 pairs, reading at[0..64], by the fastest loop at hand.
inline uint64_t equalNeighbours(const uint8_t* at) {
#if defined(__SSE2__)
  return equalNeighboursVector(at);
#else
  return equalNeighboursPlain(at, kScanPairs);
#endif
}

#endif  // AIFF_WRITE_TILE_SCANS_H
