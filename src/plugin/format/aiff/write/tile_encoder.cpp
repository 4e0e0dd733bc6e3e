// The tile run-length coding, writing side. Packets, each a control byte c
// with count = (c & 0x7F) + 1:
//
//   +---------+----------------------+
//   | 0xxxxxxx| count literal bytes  |   c = 0x00..0x7F
//   +---------+----------------------+
//   | 1xxxxxxx| value                |   c = 0x80..0xFF, count copies
//   +---------+-------+
//
// A run is as long as the equal bytes go and is cut into pieces of at most
// 128 (so 129 equal bytes become 0xFF v 0x80 v). A literal stops just before
// the next pair of equal neighbours, or at the end of the plane, and is cut
// the same way (129 bytes: 0x7F and 128 bytes, then 0x00 and one byte).
//
// The two scans (where does the run end, where is the next equal pair) look
// at eight bytes at a time where the plane allows it; the byte-at-a-time
// loops finish each scan and are the whole scan on big-endian machines.
#include "tile_encoder.h"

#include <string.h>

namespace {

const uint32_t kMaxPacket = 128;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && \
    (defined(__GNUC__) || defined(__clang__))
#define AIFF_WORD_SCANS 1
const uint64_t kOnes = 0x0101010101010101ull;
const uint64_t kHighs = 0x8080808080808080ull;

uint64_t loadWord(const uint8_t* at) {
  uint64_t word;
  memcpy(&word, at, sizeof word);
  return word;
}

// Index of the lowest byte of `word` that is zero; `word` has one. The
// borrow of the subtraction only runs upwards, so the lowest flag is exact.
uint32_t lowestZeroByte(uint64_t word) {
  uint64_t flags = (word - kOnes) & ~word & kHighs;
  return static_cast<uint32_t>(__builtin_ctzll(flags)) >> 3;
}

bool hasZeroByte(uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; }

uint32_t lowestNonZeroByte(uint64_t word) {
  return static_cast<uint32_t>(__builtin_ctzll(word)) >> 3;
}
#endif

// First index from `from` on whose byte differs from `value`, or count.
uint32_t runEnd(const uint8_t* plane, uint32_t from, uint32_t count, uint8_t value) {
  uint32_t at = from;
#ifdef AIFF_WORD_SCANS
  const uint64_t pattern = kOnes * value;
  for (; count - at >= 8; at += 8) {
    uint64_t differing = loadWord(plane + at) ^ pattern;
    if (differing != 0) return at + lowestNonZeroByte(differing);
  }
#endif
  while (at < count && plane[at] == value) ++at;
  return at;
}

// First index j from `from` on with plane[j] == plane[j + 1], or count when
// no two neighbours from there on are equal.
uint32_t nextEqualPair(const uint8_t* plane, uint32_t from, uint32_t count) {
  uint32_t at = from;
#ifdef AIFF_WORD_SCANS
  // Both words, at and at + 1, lie inside the plane.
  for (; count - at >= 9; at += 8) {
    uint64_t neighbours = loadWord(plane + at) ^ loadWord(plane + at + 1);
    if (hasZeroByte(neighbours)) return at + lowestZeroByte(neighbours);
  }
#endif
  for (; at + 1 < count; ++at)
    if (plane[at] == plane[at + 1]) return at;
  return count;
}

// Where a bounded code stands: it is given up once `limit` bytes from
// `start` are written.
struct CodeBound {
  const uint8_t* start;
  uint32_t limit;
  bool reached(const uint8_t* out) const { return static_cast<size_t>(out - start) >= limit; }
};

// Emitters stop between pieces once the bound is reached.
uint8_t* emitRun(uint8_t* out, const CodeBound& bound, uint8_t value, uint32_t length) {
  while (length > 0 && !bound.reached(out)) {
    uint32_t piece = length < kMaxPacket ? length : kMaxPacket;
    *out++ = static_cast<uint8_t>(0x80 | (piece - 1));
    *out++ = value;
    length -= piece;
  }
  return out;
}

uint8_t* emitLiteral(uint8_t* out, const CodeBound& bound, const uint8_t* bytes, uint32_t length) {
  while (length > 0 && !bound.reached(out)) {
    uint32_t piece = length < kMaxPacket ? length : kMaxPacket;
    *out++ = static_cast<uint8_t>(piece - 1);
    memcpy(out, bytes, piece);
    out += piece;
    bytes += piece;
    length -= piece;
  }
  return out;
}

}  // namespace

uint32_t packTileRunsWithin(const uint8_t* plane, uint32_t count, uint8_t* out, uint32_t limit) {
  const CodeBound bound = {out, limit};
  uint32_t i = 0;
  while (i < count && !bound.reached(out)) {
    uint8_t value = plane[i];
    if (i + 1 < count && plane[i + 1] == value) {
      uint32_t end = runEnd(plane, i + 2, count, value);
      out = emitRun(out, bound, value, end - i);
      i = end;
      continue;
    }
    // The literal runs up to the next equal pair; a last byte with no equal
    // neighbour after it joins it (nextEqualPair then answers count).
    uint32_t end = nextEqualPair(plane, i + 1, count);
    out = emitLiteral(out, bound, plane + i, end - i);
    i = end;
  }
  return static_cast<uint32_t>(out - bound.start);
}

uint32_t packTileRuns(const uint8_t* plane, uint32_t count, uint8_t* out) {
  // No code reaches this limit (2 * count at most), so none is given up.
  return packTileRunsWithin(plane, count, out, 0xFFFFFFFFu);
}
