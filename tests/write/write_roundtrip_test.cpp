// Every kind of document saved and opened again through FilterMain: the
// image read back equals the document, 16-bit samples exactly through both
// mappings (host 0..32768 to the file's 0..65535 on the way out, and back on
// the way in).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "write/write_session.h"

namespace {

using aiffhost::Image;

// The colour the file holds for a sample of an expanded document.
uint32_t expandedSample(const Image& image, int32_t x, int32_t y, int32_t c) {
  switch (image.mode) {
    case kModeGrayscale: return image.sample(x, y, 0);
    case kModeIndexed: return image.palette[c][image.sample(x, y, 0)];
    default: return image.sample(x, y, 0) ? 0 : 255;  // bitmap: set is black
  }
}

Image documentOf(int16_t mode, int32_t width, int32_t height, int32_t channels) {
  uint32_t top = mode == kModeRgb16 ? 32768 : mode == kModeBitmap ? 1 : 255;
  Image image = writetest::makeImage(mode, width, height, channels, [top](int32_t x, int32_t y, int32_t c) {
    uint32_t v = x % 80 < 40 ? writetest::noise(x, y, c) * 257u : uint32_t(y / 9 * 33 + c * 5);
    return v % (top + 1);
  });
  for (int i = 0; i < 256; ++i) {
    image.palette[0][i] = uint8_t(i * 5);
    image.palette[1][i] = uint8_t(i ^ 0x5A);
    image.palette[2][i] = uint8_t(255 - i);
  }
  return image;
}

TEST(WriteRoundTrip, EveryModeReadsBackAsTheDocument) {
  struct Case {
    const char* name;
    int16_t mode;
    int32_t channels;
  } cases[] = {{"rgb", kModeRgb, 3},           {"rgba", kModeRgb, 4},       {"rgb16", kModeRgb16, 3},
               {"rgba16", kModeRgb16, 4},      {"grayscale", kModeGrayscale, 1},
               {"indexed", kModeIndexed, 1},  {"bitmap", kModeBitmap, 1}};
  for (const Case& c : cases) {
    for (auto [width, height] : {std::pair{131, 70}, std::pair{64, 64}, std::pair{1, 1}, std::pair{65, 129}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width) + "x" + std::to_string(height));
      Image document = documentOf(c.mode, width, height, c.channels);
      writetest::TempFile file({}, std::string("-") + c.name + ".iff");
      aiffhost::WriteOutcome saved = aiffhost::writeFile(FilterMain, document, file.fd(), {});
      ASSERT_EQ(saved.result, 0);
      aiffhost::Outcome read = aiffhost::readPath(FilterMain, file.path(), {});
      ASSERT_EQ(read.result, 0) << read.hostError;
      EXPECT_EQ(read.unsetSamples, 0u);
      EXPECT_EQ(read.ledger.buffersHeld, 0u);
      const Image& back = read.image;
      bool colour = c.mode == kModeRgb || c.mode == kModeRgb16;
      ASSERT_EQ(back.mode, c.mode == kModeRgb16 ? kModeRgb16 : kModeRgb);
      ASSERT_EQ(back.width, width);
      ASSERT_EQ(back.height, height);
      ASSERT_EQ(back.channels, colour ? c.channels : 3);
      if (c.channels == 4) {
        EXPECT_EQ(back.alphaChannel, 3);
      }
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          for (int32_t ch = 0; ch < back.channels; ++ch) {
            uint32_t want = colour ? document.sample(x, y, ch) : expandedSample(document, x, y, ch);
            ASSERT_EQ(back.sample(x, y, ch), want) << "pixel " << x << "," << y << " channel " << ch;
          }
    }
  }
}

}  // namespace
