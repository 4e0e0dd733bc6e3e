// The host's 16-bit samples (0 to 32768) as a tiled file stores them (0 to
// 65535): s = (v * 65535 + 16384) >> 15, low 16 bits kept, so 0 gives 0,
// 16384 gives 32768 and 32768 gives 65535. Rows of native samples become
// either a plane of high bytes and a plane of low bytes (coded tiles) or
// big-endian pairs (raw tiles). A plain loop, and where the machine has SSE2
// a vector loop that the tests hold to it.
#ifndef AIFF_WRITE_WIDE_SAMPLES_H
#define AIFF_WRITE_WIDE_SAMPLES_H

#include <stdint.h>

// The stored value of one host sample.
inline uint16_t storedWideSample(uint16_t hostValue) {
  return static_cast<uint16_t>((hostValue * 65535u + 16384u) >> 15);  // low 16 bits kept
}

// `count` native samples at `samples` (any alignment) to the high and the
// low bytes of their stored values.
void splitWideRow(const uint8_t* samples, uint32_t count, uint8_t* high, uint8_t* low);
void splitWideRowPlain(const uint8_t* samples, uint32_t count, uint8_t* high, uint8_t* low);

// `count` native samples to their stored values, high byte first.
void storeWideRow(const uint8_t* samples, uint32_t count, uint8_t* out);
void storeWideRowPlain(const uint8_t* samples, uint32_t count, uint8_t* out);

#endif  // AIFF_WRITE_WIDE_SAMPLES_H
