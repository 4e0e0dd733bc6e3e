// ByteRun1, the run-length coding of planar bodies (the PackBits scheme, with
// the one difference that a control byte of -128 is a run, not a no-op):
//
//   +-----------+---------------------+
//   | n 0..127  | n + 1 literal bytes |
//   +-----------+-------+-------------+
//   | n -128..-1| value |   value repeated 1 - n times (2..129)
//   +-----------+-------+
//
// Packets are short and many, so while the source and the destination
// surely have room they are moved in whole pieces, the first 32 bytes of
// every packet without a branch on its kind; the last packets go through
// the exact loop.
#include "byte_run1.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kPiece = 16;
// Every packet first writes this many bytes, literal or run alike, so that
// the common short packets take no branch on their kind or length.
constexpr uint32_t kHead = 32;
// A literal of 128 reads at most 128 bytes after its control byte.
constexpr uint32_t kFastSourceRoom = 1 + 128;
// A run of 129 written as whole pieces reaches 144 bytes, at most 16 past
// its count; with 16 bytes still wanted that stays in the slack.
constexpr int32_t kFastWantedRoom = static_cast<int32_t>(kPiece);

// Copies `count` bytes as whole pieces: writes up to 15 bytes past count
// and reads up to 15 bytes past count from `from`, both of which the caller
// has checked are there.
inline void copyPieces_noBoundsCheck(uint8_t* to, const uint8_t* from, uint32_t count) {
  for (uint32_t i = 0; i < count; i += kPiece) memcpy(to + i, from + i, kPiece);
}

inline void fillPieces_noBoundsCheck(uint8_t* to, uint8_t value, uint32_t count) {
  for (uint32_t i = 0; i < count; i += kPiece) memset(to + i, value, kPiece);
}

// The first kHead bytes of the packet at `packet`: its literal bytes or its
// repeated value (runSign -1) chosen by mask rather than by branch. Reads kHead bytes
// after the control byte and writes kHead bytes, checked by the caller.
inline void writeHead_noBoundsCheck(uint8_t* to, const uint8_t* packet, int32_t runSign) {
#if defined(__SSE2__)
  const __m128i runMask = _mm_set1_epi8(static_cast<char>(runSign));
  const __m128i repeated = _mm_set1_epi8(static_cast<char>(packet[1]));
  for (uint32_t i = 0; i < kHead; i += kPiece) {
    __m128i literal = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packet + 1 + i));
    __m128i piece = _mm_or_si128(_mm_and_si128(runMask, repeated), _mm_andnot_si128(runMask, literal));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), piece);
  }
#else
  if (runSign)
    fillPieces_noBoundsCheck(to, packet[1], kHead);
  else
    copyPieces_noBoundsCheck(to, packet + 1, kHead);
#endif
}

}  // namespace

ByteRun1Outcome unpackByteRun1(uint8_t* destination, int32_t wanted, const uint8_t* source,
                               uint32_t sourceLength) {
  ByteRun1Outcome outcome = {0, wanted, false};
  uint32_t at = 0;
  int32_t remaining = wanted;
  uint8_t* out = destination;
  // The destination holds wanted + kByteRun1Overshoot bytes, so with
  // kFastWantedRoom still wanted every piece of any packet fits.
  while (remaining >= kFastWantedRoom && sourceLength - at >= kFastSourceRoom) {
    const uint8_t* packet = source + at;
    // Arithmetic rather than conditions, so that the compiler makes no
    // branch of the packet's kind: runSign is -1 for a run, 0 for a literal.
    int32_t n = static_cast<int8_t>(packet[0]);
    int32_t runSign = n >> 31;
    uint32_t count = static_cast<uint32_t>((n ^ runSign) - runSign + 1);
    writeHead_noBoundsCheck(out, packet, runSign);
    if (count > kHead) {
      if (runSign)
        fillPieces_noBoundsCheck(out + kHead, packet[1], count - kHead);
      else
        copyPieces_noBoundsCheck(out + kHead, packet + 1 + kHead, count - kHead);
    }
    at += static_cast<uint32_t>((n & ~runSign) + 2);
    out += count;
    remaining -= static_cast<int32_t>(count);
  }
  while (remaining > 0) {
    if (at >= sourceLength) {
      outcome.starved = true;
      break;
    }
    int32_t n = static_cast<int8_t>(source[at]);
    if (n >= 0) {
      uint32_t count = static_cast<uint32_t>(n) + 1;
      if (sourceLength - at - 1 < count) {
        outcome.starved = true;
        break;
      }
      memcpy(out, source + at + 1, count);
      at += 1 + count;
      out += count;
      remaining -= static_cast<int32_t>(count);
    } else {
      if (sourceLength - at < 2) {
        outcome.starved = true;
        break;
      }
      uint32_t count = static_cast<uint32_t>(1 - n);
      memset(out, source[at + 1], count);
      at += 2;
      out += count;
      remaining -= static_cast<int32_t>(count);
    }
  }
  outcome.consumed = at;
  outcome.remaining = remaining;
  return outcome;
}
