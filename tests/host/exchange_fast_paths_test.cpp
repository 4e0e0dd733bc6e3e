// The host's block applier on the layouts readers send, by its fast loops,
// against the layout formula applied sample by sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "exchange.h"

namespace {

using aiffhost::BlockBounds;
using aiffhost::Coverage;
using aiffhost::Image;
using aiffhost::transferBlock;
using Bytes = std::vector<uint8_t>;

// Interleaved keeps the channels of a pixel side by side; planar stores all the rows of one
// channel before the next channel begins.
enum class Form { interleaved, planar };

struct Case {
  const char* name;
  int channels;                // host channels
  bool wide;                   // 16-bit samples
  Form form;
  std::vector<int16_t> map;    // channelMap entries firstChannel.. (block channel k -> host)
};

// Reference: every sample by the formula in exchange.h.
void applyBySamples(const FormatParams& p, Image& image, size_t sampleBytes) {
  // The offsets are widened to 64 bits before multiplying. For a 4 x 3 planar 16-bit block, column
  // 1, row 2, channel 1 lies at 2 * 8 + 1 * 2 + 1 * 24 = 42.
  const auto* base = static_cast<const uint8_t*>(p.pixelData);
  const int nk = p.lastChannel - p.firstChannel + 1;
  for (int r = p.areaTop; r < p.areaBottom; ++r)
    for (int c = p.areaLeft; c < p.areaRight; ++c)
      for (int k = 0; k < nk; ++k) {
        const uint8_t* at = base + int64_t(r - p.areaTop) * p.rowStride + int64_t(c - p.areaLeft) * p.sampleStride +
                            int64_t(k) * p.channelStride;
        uint32_t v = at[0];
        if (sampleBytes == 2) {
          uint16_t w;
          // Copied because the address need not be aligned for a 16-bit read; the bytes are in
          // native order.
          std::memcpy(&w, at, 2);
          v = w;
        }
        // Channels are applied in ascending k, so when the map names a host channel twice the
        // later one stays: with {0, 0, 2}, host channel 0 ends up with block channel 1.
        image.setSample(c, r, p.channelMap[p.firstChannel + k], v);
      }
}

Image blankImage(const Case& c, int width, int height) {
  Image im;
  im.mode = c.wide ? kModeRgb16 : (c.channels == 1 ? kModeGrayscale : kModeRgb);
  im.width = width;
  im.height = height;
  im.channels = c.channels;
  im.allocate();
  return im;
}

// Applies random sub-areas twice, once through transferBlock and once by the formula, to two blank
// images that must end up identical. Comparing whole images also catches writes outside the area.
TEST(ExchangeFastPaths, MatchTheLayoutFormula) {
  const Case cases[] = {
      {"planar rows, host order", 3, false, Form::interleaved, {0, 1, 2}},
      {"raw tile rgba", 4, false, Form::interleaved, {3, 2, 1, 0}},
      {"raw tile rgb 16-bit", 3, true, Form::interleaved, {2, 1, 0}},
      {"coded tile rgba", 4, false, Form::planar, {3, 2, 1, 0}},
      {"coded tile rgba 16-bit", 4, true, Form::planar, {3, 2, 1, 0}},
      {"coded tile with depth channel", 5, false, Form::planar, {4, 3, 2, 1, 0}},
      {"gray", 1, false, Form::interleaved, {0}},
      {"any order", 4, true, Form::planar, {1, 3, 0, 2}},
      {"depth tile: one channel of five", 5, false, Form::planar, {4}},
      {"colour of an image with depth", 5, true, Form::planar, {3, 2, 1, 0}},
      {"a channel twice", 3, false, Form::interleaved, {0, 0, 2}},
  };
  // A fixed seed gives the same sequence on each run, so the trial named in a failure can be
  // repeated.
  std::mt19937 rng(31);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 40; ++trial) {
      const int width = 1 + int(rng() % 90), height = 1 + int(rng() % 70);
      const int left = int(rng() % width), top = int(rng() % height);
      // Counts from 1 up to what is left of the image, so areas are never empty and may touch the
      // right or bottom edge.
      const int cols = 1 + int(rng() % (width - left)), rows = 1 + int(rng() % (height - top));
      const int nk = int(c.map.size());
      const size_t b = c.wide ? 2 : 1;
      FormatParams p{};
      for (int i = 0; i < kChannelMapEntries; ++i) p.channelMap[i] = int16_t(i);
      // Starting at entry 0, 1 or 2 shows whether the map is indexed from firstChannel; five
      // channels then reach entry 6 at most.
      p.firstChannel = int16_t(rng() % 3);
      p.lastChannel = int16_t(p.firstChannel + nk - 1);
      for (int k = 0; k < nk; ++k) p.channelMap[p.firstChannel + k] = c.map[size_t(k)];
      p.sampleBits = c.wide ? 16 : 8;
      p.areaTop = int16_t(top), p.areaLeft = int16_t(left);
      p.areaBottom = int16_t(top + rows), p.areaRight = int16_t(left + cols);
      if (c.form == Form::interleaved) {
        p.channelStride = int32_t(b);
        p.sampleStride = int16_t(nk * b);
        p.rowStride = int32_t(cols * nk * b);
      } else {
        // No padding between columns, rows or planes. With 4 columns, 3 rows and 16-bit samples
        // the strides are 2, 8 and 24.
        p.sampleStride = int16_t(b);
        p.rowStride = int32_t(cols * b);
        p.channelStride = int32_t(rows * cols * b);
      }
      Bytes block(size_t(rows) * cols * nk * b);
      // Half the 16-bit blocks stay inside the host range, half do not.
      const bool inRange = trial % 2 == 0;
      for (size_t i = 0; i < block.size(); i += b) {
        if (c.wide) {
          // The modulus 32769 keeps 32768 itself, the highest value in range; the other branch can
          // give any 16-bit value.
          const uint16_t v = uint16_t(inRange ? rng() % 32769 : rng());
          std::memcpy(&block[i], &v, 2);
        } else {
          block[i] = uint8_t(rng());
        }
      }
      p.pixelData = block.data();
      SCOPED_TRACE(testing::Message() << c.name << ", trial " << trial << ": " << cols << "x" << rows << " at " << left
                                      << "," << top << " of " << width << "x" << height);
      Image got = blankImage(c, width, height), want = blankImage(c, width, height);
      Coverage coverage;
      coverage.reset(got);
      // The bounds are exactly the block, so an extent computed even one byte too long would be
      // refused.
      const aiffhost::TransferResult r =
          transferBlock(p, got, true, BlockBounds{block.data(), block.data() + block.size()}, &coverage);
      ASSERT_EQ(r.code, 0) << r.error;
      applyBySamples(p, want, b);
      ASSERT_EQ(got.pixels, want.pixels);
      std::vector<int16_t> hosts(c.map);
      std::sort(hosts.begin(), hosts.end());
      // A host channel named twice is covered once: {0, 0, 2} counts as 2. On a 10 x 10 image of
      // three channels, a 4 x 5 area then leaves 300 - 40 = 260 samples unset.
      const uint64_t distinct = uint64_t(std::unique(hosts.begin(), hosts.end()) - hosts.begin());
      EXPECT_EQ(coverage.unset(), uint64_t(width) * height * c.channels - distinct * rows * cols);
      if (c.wide) {
        // Found by scanning the block, because a small block of unrestricted values may happen to
        // hold none above 32768.
        bool above = false;
        for (size_t i = 0; i < block.size(); i += 2) {
          uint16_t v;
          std::memcpy(&v, &block[i], 2);
          above = above || v > 32768;
        }
        EXPECT_EQ(r.sampleAboveRange, above);
      }
    }
  }
}

}  // namespace
