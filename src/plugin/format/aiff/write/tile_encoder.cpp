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
// So the plane is a sequence of stretches of equal bytes: each stretch of
// two or more is a run, and the single bytes between them are literal. The
// encoder finds where the stretches end in masks of 64 neighbour pairs
// (tile_scans.h) and walks those ends, instead of comparing byte by byte.
#include "tile_encoder.h"

#include <string.h>

#include "tile_scans.h"

namespace {

const uint32_t kMaxPacket = 128;

// The code being written: given up once `limit` bytes from `start` are out.
// The walk keeps its position in locals (stores through byte pointers could
// alias anything else) and hands it to these helpers.
struct Bound {
  const uint8_t* start;
  uint32_t limit;
  bool reached(const uint8_t* out) const { return static_cast<size_t>(out - start) >= limit; }
};

// Emitters stop between pieces once the bound is reached.
uint8_t* emitRun(uint8_t* out, const Bound& bound, uint8_t value, uint32_t length) {
  while (length > 0 && !bound.reached(out)) {
    uint32_t piece = length < kMaxPacket ? length : kMaxPacket;
    out[0] = static_cast<uint8_t>(0x80 | (piece - 1));
    out[1] = value;
    out += 2;
    length -= piece;
  }
  return out;
}

uint8_t* emitLiteral(uint8_t* out, const Bound& bound, const uint8_t* bytes, uint32_t length) {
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

// Where the walk over the plane stands: bytes before `pending` are coded,
// bytes from `pending` to `segment` are literal, and the stretch of equal
// bytes that begins at `segment` has not ended yet.
struct Walk {
  uint8_t* out;
  uint32_t pending;
  uint32_t segment;
};

// Codes the stretches that end among bytes base .. base + 63: bit j of
// `ends` is set when byte base + j differs from the next byte (or is the
// last of the plane). A stretch of two or more bytes is a run, coded with
// the literal before it.
inline Walk walkEnds(const uint8_t* plane, const Bound& bound, Walk walk, uint32_t base,
                     uint64_t ends) {
  uint8_t* out = walk.out;
  uint32_t pending = walk.pending, segment = walk.segment;
  // No two neighbours equal: past the first end, every byte is literal.
  const bool lonely = ends == ~0ull;
  if (lonely) ends = 1;
  while (ends != 0) {
    uint32_t last = base + lowestSetBit(ends);
    ends &= ends - 1;
    if (last > segment) {
      if (segment > pending) out = emitLiteral(out, bound, plane + pending, segment - pending);
      uint32_t length = last - segment + 1;
      if (length <= kMaxPacket && !bound.reached(out)) {
        out[0] = static_cast<uint8_t>(0x80 | (length - 1));
        out[1] = plane[segment];
        out += 2;
      } else {
        out = emitRun(out, bound, plane[segment], length);
      }
      pending = last + 1;
      if (bound.reached(out)) break;
    }
    segment = last + 1;
  }
  if (lonely) segment = base + kScanPairs;
  Walk after = {out, pending, segment};
  return after;
}

}  // namespace

uint32_t packTileRunsWithin(const uint8_t* plane, uint32_t count, uint8_t* out, uint32_t limit) {
  const Bound bound = {out, limit};
  Walk walk = {out, 0, 0};
  uint32_t base = 0;
  for (; count - base > kScanPairs && !bound.reached(walk.out); base += kScanPairs)
    walk = walkEnds(plane, bound, walk, base, ~equalNeighbours(plane + base));
  if (base < count && !bound.reached(walk.out)) {
    // The last pairs, fewer than a mask, and the plane's last byte, which
    // ends its stretch; nothing past it.
    uint32_t last = count - 1 - base;
    uint64_t within = last == kScanPairs - 1 ? ~0ull : (1ull << (last + 1)) - 1;
    walk = walkEnds(plane, bound, walk, base, ~equalNeighboursPlain(plane + base, last) & within);
  }
  if (walk.pending < count)
    walk.out = emitLiteral(walk.out, bound, plane + walk.pending, count - walk.pending);
  return static_cast<uint32_t>(walk.out - bound.start);
}
