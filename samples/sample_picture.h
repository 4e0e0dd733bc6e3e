// The bundled sample picture: a 64 x 48 sunset over the sea in 32 colours,
// five bit planes, ByteRun1. samples/make_sample.cpp writes it; the tests
// check that samples/sample.iff is exactly these bytes.
#ifndef AIFF_SAMPLES_SAMPLE_PICTURE_H
#define AIFF_SAMPLES_SAMPLE_PICTURE_H

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "read/ilbm_fixtures.h"

namespace sample {

constexpr uint16_t kWidth = 64, kHeight = 48;
constexpr uint32_t kHorizon = 30;

// Entries 0-15 sky (deep blue at the top to orange), 16-23 sun (white-gold
// to deep orange), 24-31 sea (light to dark).
inline planartest::Colours palette() {
  planartest::Colours c;
  for (int i = 0; i < 16; ++i)
    c.push_back({uint8_t(20 + i * 15), uint8_t(30 + i * 8), uint8_t(140 - i * 7)});
  for (int i = 0; i < 8; ++i) c.push_back({255, uint8_t(250 - i * 18), uint8_t(200 - i * 25)});
  for (int i = 0; i < 8; ++i) c.push_back({uint8_t(40 - i * 4), uint8_t(110 - i * 10), uint8_t(170 - i * 12)});
  return c;
}

inline std::vector<uint32_t> indexes() {
  std::vector<uint32_t> p(size_t(kWidth) * kHeight);
  const int sunX = 40, sunY = 26, sunR = 11;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      int dx = int(x) - sunX, dy = int(y) - sunY;
      int d2 = dx * dx + dy * dy;
      uint32_t v;
      if (y < kHorizon && d2 <= sunR * sunR)
        v = 16 + uint32_t(d2 * 8 / (sunR * sunR + 1));
      else if (y < kHorizon)
        v = y * 16 / kHorizon;
      else if (((x + y * 3) / 5) % 4 == 0 && std::abs(dx) < 14 - int(y - kHorizon) / 2)
        v = 16 + (y - kHorizon) % 8;  // the sun's glitter on the water
      else
        v = 24 + (y - kHorizon) * 8 / (kHeight - kHorizon);
      p[y * kWidth + x] = v;
    }
  return p;
}

inline testiff::Bytes file() {
  testiff::Bmhd h;
  h.width = kWidth;
  h.height = kHeight;
  h.planes = 5;
  h.compression = 1;
  h.pad = 0x80;  // the colour map holds true 8-bit values
  h.aspectX = 1;
  h.aspectY = 1;
  h.pageWidth = kWidth;
  h.pageHeight = kHeight;
  testiff::Bytes body = planartest::planarBody(indexes(), kWidth, kHeight, 5);
  return planartest::ilbmFile(h, palette(), planartest::packBody(body, planartest::planeRowBytesFor(kWidth)));
}

}  // namespace sample

#endif  // AIFF_SAMPLES_SAMPLE_PICTURE_H
