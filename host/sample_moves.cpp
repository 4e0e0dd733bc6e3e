// Row moves between interleaved image rows and block rows (drawn in
// sample_moves.h).
#include "sample_moves.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aiffhost {

namespace {

// ---- scalar loops, the channel count and sample size fixed per copy

// The plane pointers are copied to locals first: a store through a byte
// pointer could otherwise change them, and they would be read again for
// every sample.
template <size_t N, uint32_t C>
void gatherScalar(const uint8_t* row, uint32_t from, uint32_t count, uint8_t* const* planes) {
  uint8_t* out[C];
  for (uint32_t j = 0; j < C; ++j) out[j] = planes[j];
  for (uint32_t i = from; i < count; ++i)
    for (uint32_t j = 0; j < C; ++j) std::memcpy(out[j] + i * N, row + (i * C + j) * N, N);
}

template <size_t N, uint32_t C>
void scatterScalar(const uint8_t* const* planes, uint32_t from, uint32_t count, uint8_t* row) {
  const uint8_t* in[C];
  for (uint32_t j = 0; j < C; ++j) in[j] = planes[j];
  for (uint32_t i = from; i < count; ++i)
    for (uint32_t j = 0; j < C; ++j) std::memcpy(row + (i * C + j) * N, in[j] + i * N, N);
}

template <size_t N, uint32_t C>
void permuteScalar(const uint8_t* from, uint32_t count, uint8_t* to, const uint32_t* take) {
  uint32_t source[C];
  for (uint32_t k = 0; k < C; ++k) source[k] = take[k];
  for (uint32_t i = 0; i < count; ++i, from += C * N, to += C * N)
    for (uint32_t k = 0; k < C; ++k) std::memcpy(to + k * N, from + source[k] * N, N);
}


// ---- SSE2 loops; they return how many pixels they did

#if defined(__SSE2__)
__m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
void store(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }

// Byte j of every 32-bit pixel of four vectors, as 16 bytes.
template <int J>
__m128i channelBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i low = _mm_set1_epi32(0xFF);
  __m128i ab = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 8 * J), low),
                               _mm_and_si128(_mm_srli_epi32(b, 8 * J), low));
  __m128i cd = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(c, 8 * J), low),
                               _mm_and_si128(_mm_srli_epi32(d, 8 * J), low));
  return _mm_packus_epi16(ab, cd);
}

// Three channels: 16 pixels (8 of 16-bit samples) in three vectors. One
// round of unpacking moves every sample a step closer to its plane; four
// rounds of bytes (three of 16-bit words) leave the three planes.
template <int Bits>
__m128i unpackLow(__m128i a, __m128i b) {
  return Bits == 8 ? _mm_unpacklo_epi8(a, b) : _mm_unpacklo_epi16(a, b);
}

template <int Bits>
void towardsPlanes(__m128i& a, __m128i& b, __m128i& c) {
  __m128i na = unpackLow<Bits>(a, _mm_unpackhi_epi64(b, b));
  __m128i nb = unpackLow<Bits>(_mm_unpackhi_epi64(a, a), c);
  __m128i nc = unpackLow<Bits>(b, _mm_unpackhi_epi64(c, c));
  a = na, b = nb, c = nc;
}

// The inverse round takes the even and the odd samples of each vector:
// a = (even a, even b), b = (even c, odd a), c = (odd b, odd c). The samples
// are widened to lanes twice their size and packed back; 16-bit ones are
// sign-extended, so that the signed pack keeps every bit pattern.
template <int Bits>
__m128i evenSamples(__m128i v) {
  return Bits == 8 ? _mm_and_si128(v, _mm_set1_epi16(0xFF)) : _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
}
template <int Bits>
__m128i oddSamples(__m128i v) {
  return Bits == 8 ? _mm_srli_epi16(v, 8) : _mm_srai_epi32(v, 16);
}
template <int Bits>
__m128i packSamples(__m128i low, __m128i high) {
  return Bits == 8 ? _mm_packus_epi16(low, high) : _mm_packs_epi32(low, high);
}

template <int Bits>
void towardsPixels(__m128i& a, __m128i& b, __m128i& c) {
  __m128i na = packSamples<Bits>(evenSamples<Bits>(a), evenSamples<Bits>(b));
  __m128i nb = packSamples<Bits>(evenSamples<Bits>(c), oddSamples<Bits>(a));
  __m128i nc = packSamples<Bits>(oddSamples<Bits>(b), oddSamples<Bits>(c));
  a = na, b = nb, c = nc;
}

template <int Bits>
uint32_t gather3Vector(const uint8_t* row, uint32_t count, uint8_t* const* planes) {
  constexpr uint32_t kPixels = Bits == 8 ? 16 : 8, kRounds = Bits == 8 ? 4 : 3;
  uint32_t i = 0;
  for (; i + kPixels <= count; i += kPixels) {
    const uint8_t* at = row + 48 * (i / kPixels);
    __m128i a = load(at), b = load(at + 16), c = load(at + 32);
    for (uint32_t r = 0; r < kRounds; ++r) towardsPlanes<Bits>(a, b, c);
    const size_t offset = i * (Bits / 8);
    store(planes[0] + offset, a);
    store(planes[1] + offset, b);
    store(planes[2] + offset, c);
  }
  return i;
}

template <int Bits>
uint32_t scatter3Vector(const uint8_t* const* planes, uint32_t count, uint8_t* row) {
  constexpr uint32_t kPixels = Bits == 8 ? 16 : 8, kRounds = Bits == 8 ? 4 : 3;
  uint32_t i = 0;
  for (; i + kPixels <= count; i += kPixels) {
    const size_t offset = i * (Bits / 8);
    __m128i a = load(planes[0] + offset), b = load(planes[1] + offset), c = load(planes[2] + offset);
    for (uint32_t r = 0; r < kRounds; ++r) towardsPixels<Bits>(a, b, c);
    uint8_t* at = row + 48 * (i / kPixels);
    store(at, a);
    store(at + 16, b);
    store(at + 32, c);
  }
  return i;
}

uint32_t gather8x4Vector(const uint8_t* row, uint32_t count, uint8_t* const* planes) {
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const uint8_t* at = row + 4 * i;
    __m128i a = load(at), b = load(at + 16), c = load(at + 32), d = load(at + 48);
    store(planes[0] + i, channelBytes<0>(a, b, c, d));
    store(planes[1] + i, channelBytes<1>(a, b, c, d));
    store(planes[2] + i, channelBytes<2>(a, b, c, d));
    store(planes[3] + i, channelBytes<3>(a, b, c, d));
  }
  return i;
}

// Two pixels of four 16-bit samples per vector; two rounds of unpacking
// turn four such vectors into eight samples of each channel.
uint32_t gather16x4Vector(const uint8_t* row, uint32_t count, uint8_t* const* planes) {
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8_t* at = row + 8 * i;
    __m128i a = load(at), b = load(at + 16), c = load(at + 32), d = load(at + 48);
    __m128i t0 = _mm_unpacklo_epi16(a, b), t1 = _mm_unpackhi_epi16(a, b);
    __m128i t2 = _mm_unpacklo_epi16(c, d), t3 = _mm_unpackhi_epi16(c, d);
    __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);  // pixels 0-3
    __m128i w0 = _mm_unpacklo_epi16(t2, t3), w1 = _mm_unpackhi_epi16(t2, t3);  // pixels 4-7
    store(planes[0] + 2 * i, _mm_unpacklo_epi64(u0, w0));
    store(planes[1] + 2 * i, _mm_unpackhi_epi64(u0, w0));
    store(planes[2] + 2 * i, _mm_unpacklo_epi64(u1, w1));
    store(planes[3] + 2 * i, _mm_unpackhi_epi64(u1, w1));
  }
  return i;
}

uint32_t scatter8x4Vector(const uint8_t* const* planes, uint32_t count, uint8_t* row) {
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i c0 = load(planes[0] + i), c1 = load(planes[1] + i);
    __m128i c2 = load(planes[2] + i), c3 = load(planes[3] + i);
    __m128i x0 = _mm_unpacklo_epi8(c0, c1), y0 = _mm_unpacklo_epi8(c2, c3);
    __m128i x1 = _mm_unpackhi_epi8(c0, c1), y1 = _mm_unpackhi_epi8(c2, c3);
    uint8_t* at = row + 4 * i;
    store(at, _mm_unpacklo_epi16(x0, y0));
    store(at + 16, _mm_unpackhi_epi16(x0, y0));
    store(at + 32, _mm_unpacklo_epi16(x1, y1));
    store(at + 48, _mm_unpackhi_epi16(x1, y1));
  }
  return i;
}

// Above 32768 exactly when the value with its top bit flipped is a positive
// signed number. Four accumulators keep the loop off one chain of or-s.
size_t above16BitRangeVector(const uint8_t* samples, size_t count, bool& above) {
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000)), zero = _mm_setzero_si128();
  __m128i any0 = zero, any1 = zero, any2 = zero, any3 = zero;
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* at = samples + 2 * i;
    any0 = _mm_or_si128(any0, _mm_cmpgt_epi16(_mm_xor_si128(load(at), flip), zero));
    any1 = _mm_or_si128(any1, _mm_cmpgt_epi16(_mm_xor_si128(load(at + 16), flip), zero));
    any2 = _mm_or_si128(any2, _mm_cmpgt_epi16(_mm_xor_si128(load(at + 32), flip), zero));
    any3 = _mm_or_si128(any3, _mm_cmpgt_epi16(_mm_xor_si128(load(at + 48), flip), zero));
  }
  const __m128i any = _mm_or_si128(_mm_or_si128(any0, any1), _mm_or_si128(any2, any3));
  above = _mm_movemask_epi8(any) != 0;
  return i;
}

uint32_t scatter16x4Vector(const uint8_t* const* planes, uint32_t count, uint8_t* row) {
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i c0 = load(planes[0] + 2 * i), c1 = load(planes[1] + 2 * i);
    __m128i c2 = load(planes[2] + 2 * i), c3 = load(planes[3] + 2 * i);
    __m128i x0 = _mm_unpacklo_epi16(c0, c1), y0 = _mm_unpacklo_epi16(c2, c3);
    __m128i x1 = _mm_unpackhi_epi16(c0, c1), y1 = _mm_unpackhi_epi16(c2, c3);
    uint8_t* at = row + 8 * i;
    store(at, _mm_unpacklo_epi32(x0, y0));
    store(at + 16, _mm_unpackhi_epi32(x0, y0));
    store(at + 32, _mm_unpacklo_epi32(x1, y1));
    store(at + 48, _mm_unpackhi_epi32(x1, y1));
  }
  return i;
}
#endif

// ---- one table: the loops of each sample size and channel count

using GatherLoop = void (*)(const uint8_t* row, uint32_t from, uint32_t count, uint8_t* const* planes);
using ScatterLoop = void (*)(const uint8_t* const* planes, uint32_t from, uint32_t count, uint8_t* row);
using PermuteLoop = void (*)(const uint8_t* from, uint32_t count, uint8_t* to, const uint32_t* take);
using GatherVector = uint32_t (*)(const uint8_t* row, uint32_t count, uint8_t* const* planes);
using ScatterVector = uint32_t (*)(const uint8_t* const* planes, uint32_t count, uint8_t* row);

// The moves of one layout: the scalar loops, and the vector loops that go
// first and return how many pixels they moved (null without SSE2).
struct Moves {
  GatherLoop gather;
  ScatterLoop scatter;
  PermuteLoop permute;
  GatherVector gatherVector;
  ScatterVector scatterVector;
};

template <size_t N, uint32_t C>
constexpr Moves movesOf() {
  Moves m = {gatherScalar<N, C>, scatterScalar<N, C>, permuteScalar<N, C>, nullptr, nullptr};
#if defined(__SSE2__)
  if constexpr (C == 4) {
    m.gatherVector = N == 1 ? gather8x4Vector : gather16x4Vector;
    m.scatterVector = N == 1 ? scatter8x4Vector : scatter16x4Vector;
  } else {
    m.gatherVector = gather3Vector<static_cast<int>(8 * N)>;
    m.scatterVector = scatter3Vector<static_cast<int>(8 * N)>;
  }
#endif
  return m;
}

// [sample bytes - 1][channels - 3]
constexpr Moves kMoves[2][2] = {{movesOf<1, 3>(), movesOf<1, 4>()},
                                {movesOf<2, 3>(), movesOf<2, 4>()}};

// The moves of a layout rowMovesServe accepts.
const Moves& movesFor(size_t sampleBytes, uint32_t channels) {
  return kMoves[sampleBytes - 1][channels - 3];
}

}  // namespace

bool rowMovesServe(size_t sampleBytes, uint32_t channels) {
  return (sampleBytes == 1 || sampleBytes == 2) && (channels == 3 || channels == 4);
}

bool anyAbove16BitRangeScalar(const uint8_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, samples + 2 * i, 2);
    if (v > 32768) return true;
  }
  return false;
}

bool anyAbove16BitRange(const uint8_t* samples, size_t count) {
  size_t done = 0;
#if defined(__SSE2__)
  bool above = false;
  done = above16BitRangeVector(samples, count, above);
  if (above) return true;
#endif
  return anyAbove16BitRangeScalar(samples + 2 * done, count - done);
}

void gatherPlanesScalar(size_t sampleBytes, uint32_t channels, const uint8_t* row, uint32_t count,
                        uint8_t* const* planes) {
  movesFor(sampleBytes, channels).gather(row, 0, count, planes);
}

void scatterPlanesScalar(size_t sampleBytes, uint32_t channels, const uint8_t* const* planes,
                         uint32_t count, uint8_t* row) {
  movesFor(sampleBytes, channels).scatter(planes, 0, count, row);
}

void gatherPlanes(size_t sampleBytes, uint32_t channels, const uint8_t* row, uint32_t count,
                  uint8_t* const* planes) {
  const Moves& m = movesFor(sampleBytes, channels);
  const uint32_t done = m.gatherVector ? m.gatherVector(row, count, planes) : 0;
  if (done < count) m.gather(row, done, count, planes);  // the call alone costs a tile row's worth
}

void scatterPlanes(size_t sampleBytes, uint32_t channels, const uint8_t* const* planes, uint32_t count,
                   uint8_t* row) {
  const Moves& m = movesFor(sampleBytes, channels);
  const uint32_t done = m.scatterVector ? m.scatterVector(planes, count, row) : 0;
  if (done < count) m.scatter(planes, done, count, row);
}

void permutePixels(size_t sampleBytes, uint32_t channels, const uint8_t* from, uint32_t count,
                   uint8_t* to, const uint32_t* take) {
  movesFor(sampleBytes, channels).permute(from, count, to, take);
}

}  // namespace aiffhost
