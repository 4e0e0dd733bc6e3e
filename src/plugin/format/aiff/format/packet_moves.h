// Moving the bytes of run-length packets (ByteRun1 and the tile coding):
// a literal copied or a value repeated. A picture has millions of packets,
// most of them shorter than 16 bytes, so a library call for each costs
// more than its bytes. Two ways to move one:
//
// - In whole pieces (the decoders' main loops): the first 32 bytes are
//   written whatever the count, then 16-byte pieces up to the count. That
//   writes up to 31 bytes past the packet, which the packets after it
//   rewrite: every packet starts where the one before ended and writes at
//   least 32 bytes. Only the last packets of a stream may leave such bytes
//   behind, so the decoders move those exactly: they use pieces only while
//   at least kPieceReserveOut bytes are still to be produced (so a stream
//   cannot end, or overrun its end, within 31 bytes of the last piece) and
//   at least kPieceReserveIn source bytes remain (so that, should the
//   source run dry, the exact packets before that point produce at least
//   31 bytes: a packet's output is at least half of its source bytes, and
//   a packet that cannot be taken holds at most 130 of them).
//
// - Exactly `count` bytes, in a few fixed-size, possibly overlapping
//   pieces: 16-byte pieces with the last one ending at the count, or two
//   overlapping 8-, 4- or 2-byte pieces for shorter counts.
//
// Either way the destination ends up as a byte-at-a-time decoder leaves
// it, and nothing is read outside the packet's own bytes but the pieces'
// reach, which the callers check first.
#ifndef AIFF_FORMAT_PACKET_MOVES_H
#define AIFF_FORMAT_PACKET_MOVES_H

#include <stdint.h>
#include <string.h>

enum : uint32_t {
  kPacketPiece = 16,
  kPacketHead = 32,  // written by every packet moved in pieces
  // Source bytes that must remain for a packet to go in pieces: a literal
  // of 128 reads 128 bytes after its control byte, and the source reserve.
  kPieceReserveIn = 129 + 192,
  // Bytes still to be produced for a packet to go in pieces: its count (up
  // to 128 in tiles; ByteRun1's 129 overruns nothing), the up to 31 bytes
  // past it, and room for a tile packet that overruns the tile (up to 128)
  // beyond those. It also keeps every piece inside a tile block, which has
  // no slack (ByteRun1's destination has 128 bytes of it).
  kPieceReserveOut = 128 + 31 + 128,
};

// Writes the packet's count bytes, and up to 31 more, in whole pieces:
// max(kPacketHead, count rounded up to 16) bytes are written and, for a
// literal, read from `literal`.
inline void movePacketInPieces_noBoundsCheck(uint8_t* to, const uint8_t* literal, uint8_t value,
                                             bool isRun, uint32_t count) {
  if (isRun) {
    memset(to, value, kPacketHead);
    for (uint32_t i = kPacketHead; i < count; i += kPacketPiece) memset(to + i, value, kPacketPiece);
  } else {
    memcpy(to, literal, kPacketHead);
    for (uint32_t i = kPacketHead; i < count; i += kPacketPiece) memcpy(to + i, literal + i, kPacketPiece);
  }
}

// Copies count (1 or more) bytes; `from` and `to` do not overlap.
inline void copyPacketBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
  if (count >= 16) {
    for (uint32_t i = 0; i + 16 < count; i += 16) memcpy(to + i, from + i, 16);
    memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    uint64_t head, tail;
    memcpy(&head, from, 8);
    memcpy(&tail, from + count - 8, 8);
    memcpy(to, &head, 8);
    memcpy(to + count - 8, &tail, 8);
  } else if (count >= 4) {
    uint32_t head, tail;
    memcpy(&head, from, 4);
    memcpy(&tail, from + count - 4, 4);
    memcpy(to, &head, 4);
    memcpy(to + count - 4, &tail, 4);
  } else if (count >= 2) {
    uint16_t head, tail;
    memcpy(&head, from, 2);
    memcpy(&tail, from + count - 2, 2);
    memcpy(to, &head, 2);
    memcpy(to + count - 2, &tail, 2);
  } else if (count == 1) {
    to[0] = from[0];
  }
}

// Writes count (1 or more) copies of value.
inline void fillPacketBytes(uint8_t* to, uint8_t value, uint32_t count) {
  if (count >= 16) {
    for (uint32_t i = 0; i + 16 < count; i += 16) memset(to + i, value, 16);
    memset(to + count - 16, value, 16);
  } else if (count >= 8) {
    const uint64_t eight = value * 0x0101010101010101ull;
    memcpy(to, &eight, 8);
    memcpy(to + count - 8, &eight, 8);
  } else if (count >= 4) {
    const uint32_t four = value * 0x01010101u;
    memcpy(to, &four, 4);
    memcpy(to + count - 4, &four, 4);
  } else if (count >= 2) {
    const uint16_t two = static_cast<uint16_t>(value * 0x0101u);
    memcpy(to, &two, 2);
    memcpy(to + count - 2, &two, 2);
  } else if (count == 1) {
    to[0] = value;
  }
}

#endif  // AIFF_FORMAT_PACKET_MOVES_H
