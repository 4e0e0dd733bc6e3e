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
#include "tile_encoder.h"

#include <string.h>

namespace {

const uint32_t kMaxPacket = 128;

uint8_t* emitRun(uint8_t* out, uint8_t value, uint32_t length) {
  while (length > 0) {
    uint32_t piece = length < kMaxPacket ? length : kMaxPacket;
    *out++ = static_cast<uint8_t>(0x80 | (piece - 1));
    *out++ = value;
    length -= piece;
  }
  return out;
}

uint8_t* emitLiteral(uint8_t* out, const uint8_t* bytes, uint32_t length) {
  while (length > 0) {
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

uint32_t packTileRuns(const uint8_t* plane, uint32_t count, uint8_t* out) {
  uint8_t* const start = out;
  uint32_t i = 0;
  while (i < count) {
    uint8_t value = plane[i];
    if (i + 1 < count && plane[i + 1] == value) {
      uint32_t end = i + 2;
      while (end < count && plane[end] == value) ++end;
      out = emitRun(out, value, end - i);
      i = end;
      continue;
    }
    uint32_t end = i + 1;
    while (end + 1 < count && plane[end] != plane[end + 1]) ++end;
    // A last byte with no equal neighbour after it joins the literal.
    if (end + 1 == count) end = count;
    out = emitLiteral(out, plane + i, end - i);
    i = end;
  }
  return static_cast<uint32_t>(out - start);
}
