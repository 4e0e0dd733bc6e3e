// Bit planes to chunky pixels.
//
// A plane row holds one bit per pixel, the leftmost pixel in the top bit:
//
//   plane p:   byte j = [x=8j | 8j+1 | ... | 8j+7]     (bit 7 .. bit 0)
//   pixel x:   byte k, bit p  =  plane 8k + p, bit 7 - x mod 8 of byte x / 8
//
// Byte j of eight planes 8k .. 8k + 7 is an 8 x 8 bit matrix, planes down
// and pixels across; its transpose is byte k of the pixels 8j .. 8j + 7.
//
// The 128-bit path holds 16 bytes of each plane in a register, so one
// transpose of eight registers (three rounds of swapping blocks of 4, 2 and
// 1 bits between register pairs) serves 128 pixels. The transposed registers
// hold pixel 8j + i of register i in lane j; byte unpacking puts the pixels
// in order, and pixels of 2 to 4 bytes are the ordered byte k registers
// interleaved. A last part of fewer than 128 pixels goes through the same
// code from a copy on the stack. Where the processor has AVX2, the 256-bit
// path does the same for 256 pixels at a time, 128 in each half of its
// registers, and leaves the rest of the row to the 128-bit path.
#include "planar_to_chunky.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Machines with AVX2 take 256 pixels at a time; the build does not assume
// it, the code asks the processor.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define AIFF_HAVE_AVX2_PATH 1
#include <immintrin.h>
#define AIFF_AVX2 __attribute__((target("avx2")))
#endif

namespace {

// kSpread[b] has, in byte lane i (bits 8i..8i+7), bit (7 - i) of b: the
// eight pixels of one plane byte, leftmost in lane 0, each as 0 or 1.
struct SpreadTable {
  uint64_t lanes[256];
};

constexpr SpreadTable makeSpreadTable() {
  SpreadTable table = {};
  for (uint32_t b = 0; b < 256; ++b) {
    uint64_t lanes = 0;
    for (uint32_t i = 0; i < 8; ++i)
      if (b & (0x80u >> i)) lanes |= uint64_t(1) << (8 * i);
    table.lanes[b] = lanes;
  }
  return table;
}

constexpr SpreadTable kSpread = makeSpreadTable();

// Byte k of every pixel in one row: the planes 8k to 8k + 7 (as many as
// there are) gathered eight pixels at a time through the spread table.
void gatherPixelByte(const uint8_t* source, uint8_t* destination, int32_t width,
                     int32_t firstPlane, int32_t planes, uint32_t planeRowBytes,
                     int32_t bytesPerPixel) {
  int32_t groups = (width + 7) / 8;
  for (int32_t group = 0; group < groups; ++group) {
    uint64_t lanes = 0;
    for (int32_t p = 0; p < planes; ++p) {
      const uint8_t* plane = source + static_cast<uint64_t>(firstPlane + p) * planeRowBytes;
      lanes |= kSpread.lanes[plane[group]] << p;
    }
    int32_t x0 = group * 8;
    int32_t count = width - x0 < 8 ? width - x0 : 8;
    uint8_t* out = destination + static_cast<int64_t>(x0) * bytesPerPixel;
    if (bytesPerPixel == 1 && count == 8) {
      for (int32_t i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(lanes >> (8 * i));
    } else {
      for (int32_t i = 0; i < count; ++i)
        out[i * bytesPerPixel] = static_cast<uint8_t>(lanes >> (8 * i));
    }
  }
}

#if defined(__SSE2__)

constexpr int32_t kBlockPixels = 128;  // 16 bytes of each plane
constexpr int32_t kBlockPlaneBytes = kBlockPixels / 8;

// Swaps the bits that the transpose round of block size D exchanges
// between register r (low) and register r + D (high): bit c + D of low with
// bit c of high, for every c whose bit D is clear (the mask). The 16-bit
// shifts carry bits across lanes only where the mask drops them.
template <int D>
inline void swapBitBlocks(__m128i& low, __m128i& high, __m128i mask) {
  __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi16(low, D), high), mask);
  high = _mm_xor_si128(high, t);
  low = _mm_xor_si128(low, _mm_slli_epi16(t, D));
}

// Eight registers of 16 plane bytes (register r = plane r) to eight
// registers of 16 ordered pixels (register m = pixels 16m .. 16m + 15),
// each pixel the byte those planes make.
inline void transposeEightPlanes(__m128i r[8], __m128i pixels[8]) {
  const __m128i m4 = _mm_set1_epi8(0x0F), m2 = _mm_set1_epi8(0x33), m1 = _mm_set1_epi8(0x55);
  swapBitBlocks<4>(r[0], r[4], m4);
  swapBitBlocks<4>(r[1], r[5], m4);
  swapBitBlocks<4>(r[2], r[6], m4);
  swapBitBlocks<4>(r[3], r[7], m4);
  swapBitBlocks<2>(r[0], r[2], m2);
  swapBitBlocks<2>(r[1], r[3], m2);
  swapBitBlocks<2>(r[4], r[6], m2);
  swapBitBlocks<2>(r[5], r[7], m2);
  swapBitBlocks<1>(r[0], r[1], m1);
  swapBitBlocks<1>(r[2], r[3], m1);
  swapBitBlocks<1>(r[4], r[5], m1);
  swapBitBlocks<1>(r[6], r[7], m1);
  // Register 7 - i now holds pixel 8j + i in lane j.
  __m128i a0 = _mm_unpacklo_epi8(r[7], r[6]), a1 = _mm_unpackhi_epi8(r[7], r[6]);
  __m128i b0 = _mm_unpacklo_epi8(r[5], r[4]), b1 = _mm_unpackhi_epi8(r[5], r[4]);
  __m128i c0 = _mm_unpacklo_epi8(r[3], r[2]), c1 = _mm_unpackhi_epi8(r[3], r[2]);
  __m128i d0 = _mm_unpacklo_epi8(r[1], r[0]), d1 = _mm_unpackhi_epi8(r[1], r[0]);
  __m128i e0 = _mm_unpacklo_epi16(a0, b0), e1 = _mm_unpackhi_epi16(a0, b0);
  __m128i e2 = _mm_unpacklo_epi16(a1, b1), e3 = _mm_unpackhi_epi16(a1, b1);
  __m128i f0 = _mm_unpacklo_epi16(c0, d0), f1 = _mm_unpackhi_epi16(c0, d0);
  __m128i f2 = _mm_unpacklo_epi16(c1, d1), f3 = _mm_unpackhi_epi16(c1, d1);
  pixels[0] = _mm_unpacklo_epi32(e0, f0);
  pixels[1] = _mm_unpackhi_epi32(e0, f0);
  pixels[2] = _mm_unpacklo_epi32(e1, f1);
  pixels[3] = _mm_unpackhi_epi32(e1, f1);
  pixels[4] = _mm_unpacklo_epi32(e2, f2);
  pixels[5] = _mm_unpackhi_epi32(e2, f2);
  pixels[6] = _mm_unpacklo_epi32(e3, f3);
  pixels[7] = _mm_unpackhi_epi32(e3, f3);
}

inline __m128i load16(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Byte k of 128 pixels from the planes 8k .. 8k + planes - 1 (planes <= 8;
// the planes a pixel byte lacks count as zero).
inline void pixelByteBlock(const uint8_t* firstPlane, size_t planeStride, int32_t planes,
                           __m128i pixels[8]) {
  __m128i r[8];
  if (planes == 8) {
    for (int32_t p = 0; p < 8; ++p) r[p] = load16(firstPlane + static_cast<size_t>(p) * planeStride);
  } else {
    for (int32_t p = 0; p < 8; ++p)
      r[p] = p < planes ? load16(firstPlane + static_cast<size_t>(p) * planeStride)
                        : _mm_setzero_si128();
  }
  transposeEightPlanes(r, pixels);
}

// Four pixels of (b0 b1 b2 0) to their twelve bytes b0 b1 b2 b0 ...; the
// register's last four bytes are zero.
inline __m128i packThreeByteQuad(__m128i quad) {
  const __m128i keepFirst = _mm_set1_epi64x(0x0000000000FFFFFF);
  const __m128i keepSecond = _mm_set1_epi64x(0x0000FFFFFF000000);
  __m128i halves = _mm_or_si128(_mm_and_si128(quad, keepFirst),
                                _mm_and_si128(_mm_srli_epi64(quad, 8), keepSecond));
  const __m128i lowSix = _mm_set_epi64x(0, 0x0000FFFFFFFFFFFF);
  const __m128i nextSix = _mm_set_epi64x(0x00000000FFFFFFFF, static_cast<int64_t>(0xFFFF000000000000));
  return _mm_or_si128(_mm_and_si128(halves, lowSix),
                      _mm_and_si128(_mm_srli_si128(halves, 2), nextSix));
}

inline void store16(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }

// The 128 pixels of one block, BytesPerPixel (1 to 4) bytes each, from
// plane rows planeStride apart: writes exactly 128 x BytesPerPixel bytes.
template <int BytesPerPixel>
void convertBlock(const uint8_t* planes, size_t planeStride, int32_t planeCount, uint8_t* out) {
  __m128i bytes[static_cast<size_t>(BytesPerPixel)][8];
  for (int32_t k = 0; k < BytesPerPixel; ++k) {
    int32_t left = planeCount - 8 * k;
    pixelByteBlock(planes + static_cast<size_t>(8 * k) * planeStride, planeStride,
                   left < 8 ? left : 8, bytes[k]);
  }
  for (int m = 0; m < 8; ++m) {
    if constexpr (BytesPerPixel == 1) {
      store16(out + 16 * m, bytes[0][m]);
    } else if constexpr (BytesPerPixel == 2) {
      store16(out + 32 * m, _mm_unpacklo_epi8(bytes[0][m], bytes[1][m]));
      store16(out + 32 * m + 16, _mm_unpackhi_epi8(bytes[0][m], bytes[1][m]));
    } else if constexpr (BytesPerPixel == 3) {
      const __m128i zero = _mm_setzero_si128();
      __m128i ab0 = _mm_unpacklo_epi8(bytes[0][m], bytes[1][m]);
      __m128i ab1 = _mm_unpackhi_epi8(bytes[0][m], bytes[1][m]);
      __m128i c0 = _mm_unpacklo_epi8(bytes[2][m], zero);
      __m128i c1 = _mm_unpackhi_epi8(bytes[2][m], zero);
      __m128i quads[4] = {_mm_unpacklo_epi16(ab0, c0), _mm_unpackhi_epi16(ab0, c0),
                          _mm_unpacklo_epi16(ab1, c1), _mm_unpackhi_epi16(ab1, c1)};
      uint8_t* at = out + 48 * m;
      for (int q = 0; q < 4; ++q) {
        __m128i packed = packThreeByteQuad(quads[q]);
        if (m < 7 || q < 3) {
          // The four bytes past the twelve are rewritten by the next store.
          store16(at + 12 * q, packed);
        } else {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 36), packed);
          uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
          memcpy(at + 44, &last, 4);
        }
      }
    } else {
      __m128i ab0 = _mm_unpacklo_epi8(bytes[0][m], bytes[1][m]);
      __m128i ab1 = _mm_unpackhi_epi8(bytes[0][m], bytes[1][m]);
      __m128i cd0 = _mm_unpacklo_epi8(bytes[2][m], bytes[3][m]);
      __m128i cd1 = _mm_unpackhi_epi8(bytes[2][m], bytes[3][m]);
      store16(out + 64 * m, _mm_unpacklo_epi16(ab0, cd0));
      store16(out + 64 * m + 16, _mm_unpackhi_epi16(ab0, cd0));
      store16(out + 64 * m + 32, _mm_unpacklo_epi16(ab1, cd1));
      store16(out + 64 * m + 48, _mm_unpackhi_epi16(ab1, cd1));
    }
  }
}

// Whole blocks straight from the plane rows; the rest from a zero-padded
// copy of its plane bytes into a block on the stack.
template <int BytesPerPixel>
void planarToChunkyByVectors(const uint8_t* source, uint8_t* destination, int32_t width,
                             int32_t planeCount, uint32_t planeRowBytes) {
  const int32_t blocks = width / kBlockPixels;
  const size_t blockBytes = static_cast<size_t>(kBlockPixels * BytesPerPixel);
  for (int32_t b = 0; b < blocks; ++b)
    convertBlock<BytesPerPixel>(source + static_cast<size_t>(b) * kBlockPlaneBytes, planeRowBytes,
                                planeCount, destination + static_cast<size_t>(b) * blockBytes);
  const int32_t rest = width - blocks * kBlockPixels;
  if (rest == 0) return;
  uint8_t planes[static_cast<size_t>(8 * BytesPerPixel)][kBlockPlaneBytes] = {};
  const size_t restBytes = static_cast<size_t>((rest + 7) / 8);
  for (int32_t p = 0; p < planeCount; ++p)
    memcpy(planes[p],
           source + static_cast<size_t>(p) * planeRowBytes + static_cast<size_t>(blocks) * kBlockPlaneBytes,
           restBytes);
  uint8_t pixels[static_cast<size_t>(kBlockPixels * BytesPerPixel)];
  convertBlock<BytesPerPixel>(planes[0], kBlockPlaneBytes, planeCount, pixels);
  memcpy(destination + static_cast<size_t>(blocks) * blockBytes, pixels,
         static_cast<size_t>(rest * BytesPerPixel));
}

#endif  // __SSE2__

#if defined(AIFF_HAVE_AVX2_PATH)

// The same transpose in 256-bit registers: each 128-bit lane works on its
// own 128 pixels (bytes 0-15 of the planes in the low lane, 16-31 in the
// high), since the unpacking instructions stay within their lanes.
constexpr int32_t kWideBlockPixels = 256;
constexpr int32_t kWideBlockPlaneBytes = kWideBlockPixels / 8;

template <int D>
AIFF_AVX2 inline void swapBitBlocks256(__m256i& low, __m256i& high, __m256i mask) {
  __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi16(low, D), high), mask);
  high = _mm256_xor_si256(high, t);
  low = _mm256_xor_si256(low, _mm256_slli_epi16(t, D));
}

AIFF_AVX2 inline void transposeEightPlanes256(__m256i r[8], __m256i pixels[8]) {
  const __m256i m4 = _mm256_set1_epi8(0x0F), m2 = _mm256_set1_epi8(0x33), m1 = _mm256_set1_epi8(0x55);
  swapBitBlocks256<4>(r[0], r[4], m4);
  swapBitBlocks256<4>(r[1], r[5], m4);
  swapBitBlocks256<4>(r[2], r[6], m4);
  swapBitBlocks256<4>(r[3], r[7], m4);
  swapBitBlocks256<2>(r[0], r[2], m2);
  swapBitBlocks256<2>(r[1], r[3], m2);
  swapBitBlocks256<2>(r[4], r[6], m2);
  swapBitBlocks256<2>(r[5], r[7], m2);
  swapBitBlocks256<1>(r[0], r[1], m1);
  swapBitBlocks256<1>(r[2], r[3], m1);
  swapBitBlocks256<1>(r[4], r[5], m1);
  swapBitBlocks256<1>(r[6], r[7], m1);
  __m256i a0 = _mm256_unpacklo_epi8(r[7], r[6]), a1 = _mm256_unpackhi_epi8(r[7], r[6]);
  __m256i b0 = _mm256_unpacklo_epi8(r[5], r[4]), b1 = _mm256_unpackhi_epi8(r[5], r[4]);
  __m256i c0 = _mm256_unpacklo_epi8(r[3], r[2]), c1 = _mm256_unpackhi_epi8(r[3], r[2]);
  __m256i d0 = _mm256_unpacklo_epi8(r[1], r[0]), d1 = _mm256_unpackhi_epi8(r[1], r[0]);
  __m256i e0 = _mm256_unpacklo_epi16(a0, b0), e1 = _mm256_unpackhi_epi16(a0, b0);
  __m256i e2 = _mm256_unpacklo_epi16(a1, b1), e3 = _mm256_unpackhi_epi16(a1, b1);
  __m256i f0 = _mm256_unpacklo_epi16(c0, d0), f1 = _mm256_unpackhi_epi16(c0, d0);
  __m256i f2 = _mm256_unpacklo_epi16(c1, d1), f3 = _mm256_unpackhi_epi16(c1, d1);
  pixels[0] = _mm256_unpacklo_epi32(e0, f0);
  pixels[1] = _mm256_unpackhi_epi32(e0, f0);
  pixels[2] = _mm256_unpacklo_epi32(e1, f1);
  pixels[3] = _mm256_unpackhi_epi32(e1, f1);
  pixels[4] = _mm256_unpacklo_epi32(e2, f2);
  pixels[5] = _mm256_unpackhi_epi32(e2, f2);
  pixels[6] = _mm256_unpacklo_epi32(e3, f3);
  pixels[7] = _mm256_unpackhi_epi32(e3, f3);
}

AIFF_AVX2 inline void pixelByteBlock256(const uint8_t* firstPlane, size_t planeStride, int32_t planes,
                                        __m256i pixels[8]) {
  __m256i r[8];
  for (int32_t p = 0; p < 8; ++p)
    r[p] = p < planes ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                            firstPlane + static_cast<size_t>(p) * planeStride))
                      : _mm256_setzero_si256();
  transposeEightPlanes256(r, pixels);
}

// Stores the low lane at `low` and the high lane at `high`.
AIFF_AVX2 inline void storeLanes(uint8_t* low, uint8_t* high, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(v, 1));
}

// Byte selectors that interleave 16 pixels' bytes 0, 1 and 2 into the 48
// bytes b0 b1 b2 b0 ...: output piece q (16 bytes) takes, from byte
// register k, pixel (16q + i) / 3 where (16q + i) mod 3 = k, and zero
// (0x80) elsewhere.
struct ThreeByteSelectors {
  int8_t from[3][3][16];  // [piece q][byte register k][i]
};

constexpr ThreeByteSelectors makeThreeByteSelectors() {
  ThreeByteSelectors t = {};
  for (int q = 0; q < 3; ++q)
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 16; ++i) {
        int j = 16 * q + i;
        t.from[q][k][i] = static_cast<int8_t>(j % 3 == k ? j / 3 : -128);
      }
  return t;
}

constexpr ThreeByteSelectors kThreeByteSelectors = makeThreeByteSelectors();

AIFF_AVX2 inline __m256i selector256(const int8_t (&bytes)[16]) {
  __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return _mm256_broadcastsi128_si256(s);
}

// The 256 pixels of one wide block: the low lanes make pixels 0-127, the
// high lanes 128-255. Writes exactly 256 x BytesPerPixel bytes.
template <int BytesPerPixel>
AIFF_AVX2 void convertWideBlock(const uint8_t* planes, size_t planeStride, int32_t planeCount, uint8_t* out) {
  __m256i bytes[static_cast<size_t>(BytesPerPixel)][8];
  for (int32_t k = 0; k < BytesPerPixel; ++k) {
    int32_t left = planeCount - 8 * k;
    pixelByteBlock256(planes + static_cast<size_t>(8 * k) * planeStride, planeStride, left < 8 ? left : 8,
                      bytes[k]);
  }
  constexpr size_t kHalf = static_cast<size_t>(kBlockPixels * BytesPerPixel);  // bytes of 128 pixels
  uint8_t* high = out + kHalf;
  if constexpr (BytesPerPixel == 3) {
    __m256i select[3][3];
    for (int q = 0; q < 3; ++q)
      for (int k = 0; k < 3; ++k) select[q][k] = selector256(kThreeByteSelectors.from[q][k]);
    for (int m = 0; m < 8; ++m)
      for (int q = 0; q < 3; ++q) {
        __m256i piece = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(bytes[0][m], select[q][0]),
                            _mm256_shuffle_epi8(bytes[1][m], select[q][1])),
            _mm256_shuffle_epi8(bytes[2][m], select[q][2]));
        storeLanes(out + 48 * m + 16 * q, high + 48 * m + 16 * q, piece);
      }
    return;
  }
  for (int m = 0; m < 8; ++m) {
    if constexpr (BytesPerPixel == 1) {
      storeLanes(out + 16 * m, high + 16 * m, bytes[0][m]);
    } else if constexpr (BytesPerPixel == 2) {
      storeLanes(out + 32 * m, high + 32 * m, _mm256_unpacklo_epi8(bytes[0][m], bytes[1][m]));
      storeLanes(out + 32 * m + 16, high + 32 * m + 16, _mm256_unpackhi_epi8(bytes[0][m], bytes[1][m]));
    } else {
      __m256i ab0 = _mm256_unpacklo_epi8(bytes[0][m], bytes[1][m]);
      __m256i ab1 = _mm256_unpackhi_epi8(bytes[0][m], bytes[1][m]);
      __m256i cd0 = _mm256_unpacklo_epi8(bytes[2][m], bytes[3][m]);
      __m256i cd1 = _mm256_unpackhi_epi8(bytes[2][m], bytes[3][m]);
      storeLanes(out + 64 * m, high + 64 * m, _mm256_unpacklo_epi16(ab0, cd0));
      storeLanes(out + 64 * m + 16, high + 64 * m + 16, _mm256_unpackhi_epi16(ab0, cd0));
      storeLanes(out + 64 * m + 32, high + 64 * m + 32, _mm256_unpacklo_epi16(ab1, cd1));
      storeLanes(out + 64 * m + 48, high + 64 * m + 48, _mm256_unpackhi_epi16(ab1, cd1));
    }
  }
}

// Whole wide blocks; returns how many pixels they covered.
template <int BytesPerPixel>
AIFF_AVX2 int32_t wideBlocks(const uint8_t* source, uint8_t* destination, int32_t width, int32_t planeCount,
                             uint32_t planeRowBytes) {
  const int32_t blocks = width / kWideBlockPixels;
  const size_t blockBytes = static_cast<size_t>(kWideBlockPixels * BytesPerPixel);
  for (int32_t b = 0; b < blocks; ++b)
    convertWideBlock<BytesPerPixel>(source + static_cast<size_t>(b) * kWideBlockPlaneBytes, planeRowBytes,
                                    planeCount, destination + static_cast<size_t>(b) * blockBytes);
  return blocks * kWideBlockPixels;
}

#endif  // AIFF_HAVE_AVX2_PATH

// The 128-bit path for a whole row; with `wide`, 256-bit blocks first.
template <int BytesPerPixel>
void planarToChunkyOfSize(const uint8_t* source, uint8_t* destination, int32_t width, int32_t planeCount,
                          uint32_t planeRowBytes, bool wide) {
  int32_t done = 0;
#if defined(AIFF_HAVE_AVX2_PATH)
  if (wide) done = wideBlocks<BytesPerPixel>(source, destination, width, planeCount, planeRowBytes);
#else
  (void)wide;
#endif
  if (done < width)
    planarToChunkyByVectors<BytesPerPixel>(source + done / 8, destination + static_cast<size_t>(done) * BytesPerPixel,
                                           width - done, planeCount, planeRowBytes);
}

}  // namespace

bool hasWideVectors() {
#if defined(AIFF_HAVE_AVX2_PATH)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

void planarToChunkyByTable(const uint8_t* source, uint8_t* destination, int16_t width,
                           int16_t planeCount, uint32_t planeRowBytes) {
  if (width <= 0 || planeCount <= 0) return;
  int32_t bytesPerPixel = (planeCount + 7) / 8;
  for (int32_t k = 0; k < bytesPerPixel; ++k) {
    int32_t planes = planeCount - 8 * k < 8 ? planeCount - 8 * k : 8;
    gatherPixelByte(source, destination + k, width, 8 * k, planes, planeRowBytes, bytesPerPixel);
  }
}

namespace {

void planarToChunkyBy(const uint8_t* source, uint8_t* destination, int16_t width, int16_t planeCount,
                      uint32_t planeRowBytes, bool wide) {
  if (width <= 0 || planeCount <= 0) return;
#if defined(__SSE2__)
  switch ((planeCount + 7) / 8) {
    case 1: planarToChunkyOfSize<1>(source, destination, width, planeCount, planeRowBytes, wide); return;
    case 2: planarToChunkyOfSize<2>(source, destination, width, planeCount, planeRowBytes, wide); return;
    case 3: planarToChunkyOfSize<3>(source, destination, width, planeCount, planeRowBytes, wide); return;
    case 4: planarToChunkyOfSize<4>(source, destination, width, planeCount, planeRowBytes, wide); return;
    default: break;
  }
#else
  (void)wide;
#endif
  planarToChunkyByTable(source, destination, width, planeCount, planeRowBytes);
}

}  // namespace

void planarToChunkyWide_noCpuCheck(const uint8_t* source, uint8_t* destination, int16_t width,
                                   int16_t planeCount, uint32_t planeRowBytes) {
  planarToChunkyBy(source, destination, width, planeCount, planeRowBytes, true);
}

void planarToChunkyNarrow(const uint8_t* source, uint8_t* destination, int16_t width,
                          int16_t planeCount, uint32_t planeRowBytes) {
  planarToChunkyBy(source, destination, width, planeCount, planeRowBytes, false);
}
