// 16-bit host samples to stored bytes (drawn in wide_samples.h).
//
// The vector loops use the same value in 16-bit lanes: for every v below
// 65536, (v * 65535 + 16384) >> 15 equals 2v - (((v + 16383) >> 1) >> 14)
// in the low 16 bits, and (v + 16383) >> 1 is the rounding average of v and
// 16382, which cannot overflow.
#include "wide_samples.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint16_t loadSample(const uint8_t* at) {
  uint16_t value;
  memcpy(&value, at, sizeof value);
  return value;
}

#if defined(__SSE2__)
__m128i storedSamples(__m128i host) {
  __m128i correction = _mm_srli_epi16(_mm_avg_epu16(host, _mm_set1_epi16(16382)), 14);
  return _mm_sub_epi16(_mm_add_epi16(host, host), correction);
}

__m128i loadVector(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
void storeVector(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
#endif

}  // namespace

void splitWideRowPlain(const uint8_t* samples, uint32_t count, uint8_t* high, uint8_t* low) {
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t stored = storedWideSample(loadSample(samples + 2 * static_cast<size_t>(i)));
    high[i] = static_cast<uint8_t>(stored >> 8);
    low[i] = static_cast<uint8_t>(stored & 0xFF);
  }
}

void storeWideRowPlain(const uint8_t* samples, uint32_t count, uint8_t* out) {
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t stored = storedWideSample(loadSample(samples + 2 * static_cast<size_t>(i)));
    out[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(stored >> 8);
    out[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(stored & 0xFF);
  }
}

void splitWideRow(const uint8_t* samples, uint32_t count, uint8_t* high, uint8_t* low) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  for (; i + 16 <= count; i += 16) {
    __m128i a = storedSamples(loadVector(samples + 2 * static_cast<size_t>(i)));
    __m128i b = storedSamples(loadVector(samples + 2 * static_cast<size_t>(i) + 16));
    storeVector(high + i, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    storeVector(low + i, _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte)));
  }
#endif
  splitWideRowPlain(samples + 2 * static_cast<size_t>(i), count - i, high + i, low + i);
}

void storeWideRow(const uint8_t* samples, uint32_t count, uint8_t* out) {
  uint32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    __m128i stored = storedSamples(loadVector(samples + 2 * static_cast<size_t>(i)));
    // High byte first: the two bytes of each lane swapped.
    storeVector(out + 2 * static_cast<size_t>(i), _mm_or_si128(_mm_slli_epi16(stored, 8), _mm_srli_epi16(stored, 8)));
  }
#endif
  storeWideRowPlain(samples + 2 * static_cast<size_t>(i), count - i, out + 2 * static_cast<size_t>(i));
}
