// ByteRun1, the run-length coding of planar bodies (the PackBits scheme, with
// the one difference that a control byte of -128 is a run, not a no-op).
#include "byte_run1.h"

#include <string.h>

ByteRun1Outcome unpackByteRun1(uint8_t* destination, int32_t wanted, const uint8_t* source,
                               uint32_t sourceLength) {
  ByteRun1Outcome outcome = {0, wanted, false};
  uint32_t at = 0;
  int32_t remaining = wanted;
  uint8_t* out = destination;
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
