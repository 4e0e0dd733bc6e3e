// The exchange's fast row moves against the plain sample-by-sample moves:
// the row kernels (vector loops against scalar ones and a naive loop), and
// whole transfers of many layouts, both directions, through both.
#include "sample_moves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "exchange.h"

namespace {

using aiffhost::BlockBounds;
using aiffhost::Image;
using aiffhost::SampleMoves;
using Bytes = std::vector<uint8_t>;

Bytes randomBytes(std::mt19937& random, size_t n) {
  Bytes b(n);
  for (uint8_t& v : b) v = uint8_t(random());
  return b;
}

// Counts around the vector loops' 8 and 16 pixels, so that tails of every
// length are taken.
const uint32_t kCounts[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100};

TEST(SampleMoves, PlanesGatheredAndScatteredAsANaiveLoopDoes) {
  std::mt19937 random(1);
  for (size_t n : {1u, 2u})
    for (uint32_t channels : {3u, 4u})
      for (uint32_t count : kCounts) {
        SCOPED_TRACE(std::to_string(n) + " bytes, " + std::to_string(channels) + " channels, " +
                     std::to_string(count) + " pixels");
        const Bytes row = randomBytes(random, count * channels * n);
        std::vector<Bytes> naive(channels, Bytes(count * n));
        for (uint32_t i = 0; i < count; ++i)
          for (uint32_t j = 0; j < channels; ++j)
            std::memcpy(&naive[j][i * n], &row[(i * channels + j) * n], n);

        for (bool vector : {false, true}) {
          std::vector<Bytes> planes(channels, Bytes(count * n + 1, 0xEE));
          uint8_t* out[4];
          for (uint32_t j = 0; j < channels; ++j) out[j] = planes[j].data();
          if (vector)
            aiffhost::gatherPlanes(n, channels, row.data(), count, out);
          else
            aiffhost::gatherPlanesScalar(n, channels, row.data(), count, out);
          for (uint32_t j = 0; j < channels; ++j) {
            EXPECT_EQ(Bytes(planes[j].begin(), planes[j].end() - 1), naive[j]) << "plane " << j;
            EXPECT_EQ(planes[j].back(), 0xEE) << "wrote past plane " << j;
          }

          Bytes back(count * channels * n + 1, 0xEE);
          const uint8_t* in[4];
          for (uint32_t j = 0; j < channels; ++j) in[j] = naive[j].data();
          if (vector)
            aiffhost::scatterPlanes(n, channels, in, count, back.data());
          else
            aiffhost::scatterPlanesScalar(n, channels, in, count, back.data());
          EXPECT_EQ(Bytes(back.begin(), back.end() - 1), row);
          EXPECT_EQ(back.back(), 0xEE) << "wrote past the row";
        }
      }
}

// A block layout drawn at random: planes or pixels, any channel order, a
// sub-area, rows with slack, sometimes a map the fast moves do not serve.
struct RandomCase {
  Image image;
  FormatParams p{};
  Bytes block;
};

RandomCase randomCase(std::mt19937& random) {
  RandomCase c;
  const bool wide = random() % 2;
  c.image.mode = wide ? kModeRgb16 : kModeRgb;
  c.image.channels = 1 + int32_t(random() % 5);
  c.image.width = 1 + int32_t(random() % 70);
  c.image.height = 1 + int32_t(random() % 5);
  c.image.allocate();
  for (uint8_t& b : c.image.pixels) b = uint8_t(random());
  if (wide)  // host samples stay in 0..32768
    for (size_t i = 1; i < c.image.pixels.size(); i += 2) c.image.pixels[i] &= 0x7F;

  FormatParams& p = c.p;
  const int32_t n = wide ? 2 : 1;
  const uint32_t left = uint32_t(random() % uint32_t(c.image.width));
  const uint32_t top = uint32_t(random() % uint32_t(c.image.height));
  const int32_t cols = 1 + int32_t(random() % (uint32_t(c.image.width) - left));
  const int32_t rows = 1 + int32_t(random() % (uint32_t(c.image.height) - top));
  const int32_t nk = random() % 4 == 0 ? 1 + int32_t(random() % uint32_t(c.image.channels)) : c.image.channels;
  for (int i = 0; i < kChannelMapEntries; ++i) p.channelMap[i] = int16_t(i);
  std::vector<int16_t> order(size_t(c.image.channels));
  for (size_t i = 0; i < order.size(); ++i) order[i] = int16_t(i);
  std::shuffle(order.begin(), order.end(), random);
  if (random() % 5 == 0) order[0] = order.back();  // a channel twice: not a permutation
  for (int32_t k = 0; k < nk; ++k) p.channelMap[k] = order[size_t(k)];
  p.firstChannel = 0;
  p.lastChannel = int16_t(nk - 1);
  p.sampleBits = int16_t(8 * n);
  p.areaLeft = int16_t(left), p.areaRight = int16_t(left + uint32_t(cols));
  p.areaTop = int16_t(top), p.areaBottom = int16_t(top + uint32_t(rows));
  const int32_t slack = int32_t(random() % 3) * n;
  if (random() % 2) {  // channel planes, each a block of rows
    p.sampleStride = int16_t(n);
    p.rowStride = cols * n + slack;
    p.channelStride = p.rowStride * rows + int32_t(random() % 2) * n;
  } else {  // whole pixels
    p.sampleStride = int16_t(nk * n);
    p.channelStride = n;
    p.rowStride = nk * cols * n + slack;
  }
  const size_t bytes = size_t(p.rowStride) * size_t(rows) + size_t(p.channelStride) * size_t(nk) + 16;
  c.block = randomBytes(random, bytes);
  if (wide)
    for (size_t i = 1; i < c.block.size(); i += 2) c.block[i] &= 0x7F;
  p.pixelData = c.block.data();
  return c;
}

// One sample of every value class at every place of rows around the vector
// loop's 32 samples: the vector scan agrees with the scalar one.
TEST(SampleMoves, RangeScanFindsTheSampleTheScalarScanFinds) {
  for (size_t count : {0u, 1u, 31u, 32u, 33u, 64u, 95u})
    for (uint16_t value : {uint16_t{32767}, uint16_t{32768}, uint16_t{32769}, uint16_t{0xFFFF}})
      for (size_t at = 0; at < count; ++at) {
        SCOPED_TRACE(std::to_string(count) + " samples, " + std::to_string(value) + " at " + std::to_string(at));
        std::vector<uint16_t> row(count, 32768);
        row[at] = value;
        const auto* bytes = reinterpret_cast<const uint8_t*>(row.data());
        ASSERT_EQ(aiffhost::anyAbove16BitRange(bytes, count), value > 32768);
        ASSERT_EQ(aiffhost::anyAbove16BitRangeScalar(bytes, count), value > 32768);
      }
}

TEST(SampleMoves, FastTransfersMoveWhatThePlainOnesMove) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RandomCase c = randomCase(random);
    for (bool intoImage : {false, true}) {
      Image fastImage = c.image, plainImage = c.image;
      Bytes fastBlock = c.block, plainBlock = c.block;
      FormatParams fast = c.p, plain = c.p;
      fast.pixelData = fastBlock.data();
      plain.pixelData = plainBlock.data();
      aiffhost::Coverage fastCoverage, plainCoverage;
      fastCoverage.reset(c.image);
      plainCoverage.reset(c.image);
      const auto f = aiffhost::transferBlockWith(SampleMoves::fast, fast, fastImage, intoImage,
                                                 BlockBounds{fastBlock.data(), fastBlock.data() + fastBlock.size()},
                                                 &fastCoverage);
      const auto s = aiffhost::transferBlockWith(SampleMoves::plain, plain, plainImage, intoImage,
                                                 BlockBounds{plainBlock.data(), plainBlock.data() + plainBlock.size()},
                                                 &plainCoverage);
      ASSERT_EQ(f.code, 0) << f.error;
      ASSERT_EQ(s.code, 0) << s.error;
      ASSERT_EQ(fastImage.pixels, plainImage.pixels) << (intoImage ? "into the image" : "from the image");
      ASSERT_EQ(fastBlock, plainBlock) << (intoImage ? "into the image" : "from the image");
      ASSERT_EQ(fastCoverage.unset(), plainCoverage.unset());
      ASSERT_EQ(f.sampleAboveRange, s.sampleAboveRange);
    }
  }
}

// fillBlock is the write direction of transferBlock, on a const document.
TEST(SampleMoves, FillBlockFillsAsTransferBlockDoes) {
  std::mt19937 random(9);
  for (int round = 0; round < 200; ++round) {
    RandomCase c = randomCase(random);
    Bytes a = c.block, b = c.block;
    FormatParams pa = c.p, pb = c.p;
    pa.pixelData = a.data();
    pb.pixelData = b.data();
    const Image& document = c.image;
    Image copy = c.image;
    ASSERT_EQ(aiffhost::fillBlock(pa, document, {a.data(), a.data() + a.size()}).code, 0);
    ASSERT_EQ(aiffhost::transferBlock(pb, copy, false, {b.data(), b.data() + b.size()}, nullptr).code, 0);
    ASSERT_EQ(a, b) << "round " << round;
  }
}

}  // namespace
