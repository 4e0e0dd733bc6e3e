// Builders for small planar pictures: pixels to bit-plane bodies, a plain
// ByteRun1 packer, and whole "FORM" "ILBM" files.
#ifndef AIFF_TESTS_READ_ILBM_FIXTURES_H
#define AIFF_TESTS_READ_ILBM_FIXTURES_H

#include <array>
#include <cstdint>
#include <vector>

#include "support/iff_builder.h"

namespace planartest {

using testiff::Bytes;
using Colour = std::array<uint8_t, 3>;
using Colours = std::vector<Colour>;

// A "BMHD" of the given geometry, the rest at the builder's defaults.
inline testiff::Bmhd picture(uint16_t width, uint16_t height, uint8_t planes,
                             uint8_t masking = 0, uint8_t compression = 0) {
  testiff::Bmhd b;
  b.width = width;
  b.height = height;
  b.planes = planes;
  b.masking = masking;
  b.compression = compression;
  return b;
}

inline uint32_t planeRowBytesFor(uint32_t width) { return ((width + 15) >> 3) & ~1u; }

// The body of a picture: for each row, `planes` plane rows from the pixel
// values (bit p of a value goes to plane p), then a mask plane when
// `maskRows` is given (one bit per pixel, set = opaque).
inline Bytes planarBody(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                        uint32_t planes, const std::vector<uint8_t>* maskBits = nullptr) {
  uint32_t rowBytes = planeRowBytesFor(width);
  Bytes body;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t p = 0; p < planes; ++p) {
      Bytes row(rowBytes, 0);
      for (uint32_t x = 0; x < width; ++x)
        if ((pixels[y * width + x] >> p) & 1) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      body.insert(body.end(), row.begin(), row.end());
    }
    if (maskBits) {
      Bytes row(rowBytes, 0);
      for (uint32_t x = 0; x < width; ++x)
        if ((*maskBits)[y * width + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      body.insert(body.end(), row.begin(), row.end());
    }
  }
  return body;
}

// PackBits of one run of bytes as tight as the format allows: runs of 3 or
// more as repeats, everything else in literals, so a row of n bytes never
// takes more than n + ceil(n / 128) bytes.
inline void packRow(Bytes& out, const uint8_t* data, size_t n) {
  auto runAt = [&](size_t i) {
    size_t run = 1;
    while (i + run < n && run < 128 && data[i + run] == data[i]) ++run;
    return run;
  };
  size_t i = 0;
  while (i < n) {
    size_t run = runAt(i);
    if (run >= 3) {
      out.push_back(uint8_t(257 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    size_t start = i;
    while (i < n && i - start < 128 && runAt(i) < 3) ++i;
    out.push_back(uint8_t(i - start - 1));
    out.insert(out.end(), data + start, data + i);
  }
}

// ByteRun1 of a body, plane row by plane row, as common writers do.
inline Bytes packBody(const Bytes& raw, uint32_t rowBytes) {
  Bytes out;
  for (size_t at = 0; at < raw.size(); at += rowBytes) packRow(out, raw.data() + at, rowBytes);
  return out;
}

// A planar picture file: "FORM" "ILBM" with "BMHD", optional extra chunks,
// an optional "CMAP" and the "BODY".
inline Bytes ilbmFile(const testiff::Bmhd& h, const Colours& colours, const Bytes& body,
                      const Bytes& extra = {}) {
  Bytes inner = testiff::bmhd(h);
  testiff::putBytes(inner, extra);
  if (!colours.empty()) {
    std::vector<std::array<uint8_t, 3>> c(colours.begin(), colours.end());
    testiff::putBytes(inner, testiff::cmap(c));
  }
  testiff::putBytes(inner, testiff::chunk("BODY", body));
  return testiff::group("FORM", "ILBM", inner);
}

inline Bytes camg(uint32_t mode) {
  Bytes d;
  testiff::putBE32(d, mode);
  return testiff::chunk("CAMG", d);
}

inline Bytes dest(uint8_t depth, uint16_t pick, uint16_t onOff, uint16_t mask) {
  Bytes d{depth, 0};
  testiff::putBE16(d, pick);
  testiff::putBE16(d, onOff);
  testiff::putBE16(d, mask);
  return testiff::chunk("DEST", d);
}

// n distinct colours with nonzero low nibbles (so no 4-bit widening).
inline Colours distinctColours(size_t n) {
  Colours c;
  for (size_t i = 0; i < n; ++i)
    c.push_back({uint8_t(i * 37 + 1), uint8_t(i * 11 + 3), uint8_t(255 - i * 5)});
  return c;
}

// A deterministic picture of values below 2^planes.
inline std::vector<uint32_t> patternPixels(uint32_t width, uint32_t height, uint32_t planes) {
  std::vector<uint32_t> p(size_t(width) * height);
  uint32_t limit = planes >= 32 ? 0xFFFFFFFFu : (1u << planes) - 1;
  uint32_t s = 12345;
  for (auto& v : p) {
    s = s * 1103515245u + 12345u;
    v = (s >> 7) & limit;
  }
  return p;
}

}  // namespace planartest

#endif  // AIFF_TESTS_READ_ILBM_FIXTURES_H
