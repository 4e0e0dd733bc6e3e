// The host's block applier against layouts computed by hand.
#include "exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using aiffhost::BlockBounds;
using aiffhost::Coverage;
using aiffhost::Image;
using aiffhost::transferBlock;
using Bytes = std::vector<uint8_t>;

// Two bytes of a native 16-bit sample.
Bytes n16(std::initializer_list<uint16_t> values) {
  Bytes b;
  for (uint16_t v : values) {
    uint8_t two[2];
    // Copying the value's own bytes gives the block the machine's byte order, so the tables hold
    // on little-endian and big-endian hosts alike.
    std::memcpy(two, &v, 2);
    b.insert(b.end(), two, two + 2);
  }
  return b;
}

// One case serves both directions, which binds its data: samples outside the area or the channel
// range must be 0, as in a blank image, and unused bits of the block must be 0, as in the cleared
// block that the fill test starts from.
struct Layout {
  const char* name;
  int16_t mode;
  int32_t width, height, channels;
  int16_t top, left, bottom, right, first, last, sampleStride;
  int32_t rowStride, channelStride;
  std::vector<int16_t> map;  // channelMap from entry 0; the rest identity
  Bytes block;
  // Nonzero when pixelData is not the lowest address: with a row stride of -2, offset 2 points at
  // the last stored row and the next image row is read from offset 0.
  size_t dataOffset;              // pixelData = block + dataOffset
  std::vector<uint32_t> samples;  // the whole image after the apply, (y, x, c) order
};

// GoogleTest finds this overload by its name and prints the case's name instead of a dump of all
// its fields.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

int16_t bitsOf(int16_t mode) { return mode == kModeBitmap ? 1 : mode == kModeRgb16 ? 16 : 8; }

// Turns a case into the host's record. pixelData points into the caller's block, so the block has
// to outlive the record and must not be resized after this call.
FormatParams fieldsOf(const Layout& l, Bytes& block) {
  FormatParams p{};
  for (int i = 0; i < kChannelMapEntries; ++i) p.channelMap[i] = static_cast<int16_t>(i);
  // Only the leading entries are replaced. A map of four entries leaves entry 4 as identity, which
  // the case with the lone fifth channel depends on.
  for (size_t i = 0; i < l.map.size(); ++i) p.channelMap[i] = l.map[i];
  p.sampleBits = bitsOf(l.mode);
  p.areaTop = l.top, p.areaLeft = l.left, p.areaBottom = l.bottom, p.areaRight = l.right;
  p.firstChannel = l.first, p.lastChannel = l.last;
  p.sampleStride = l.sampleStride, p.rowStride = l.rowStride, p.channelStride = l.channelStride;
  p.pixelData = block.data() + l.dataOffset;
  return p;
}

Image imageOf(const Layout& l) {
  Image im;
  im.mode = l.mode, im.width = l.width, im.height = l.height, im.channels = l.channels;
  im.allocate();
  return im;
}

// Flattens the image by row, then column, then channel, the order in which the tables list their
// samples.
std::vector<uint32_t> samplesOf(const Image& im) {
  std::vector<uint32_t> s;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      for (int c = 0; c < im.channels; ++c) s.push_back(im.sample(x, y, c));
  return s;
}

// The end is one past the last byte, so a block that fills its buffer exactly is accepted.
BlockBounds boundsOf(Bytes& block) { return {block.data(), block.data() + block.size()}; }

// Entries 0, 3 and 7 are also used by index in later tests, so add new cases at the end. In the
// planar case, x = 1, y = 0, channel 2 is at 1 + 2 * 4 = 9, where the block holds 6, the sixth
// sample expected. Bitmaps put the leftmost pixel in the highest bit: 0xA0 gives 1, 0, 1 and then
// zeros.
const Layout kLayouts[] = {
    {"interleaved rgb", kModeRgb, 2, 2, 3, 0, 0, 2, 2, 0, 2, 3, 6, 1, {},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"planar rgb", kModeRgb, 2, 2, 3, 0, 0, 2, 2, 0, 2, 1, 2, 4, {},
     {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12}, 0,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    // Tiled blocks carry their channels reversed: alpha, blue, green, red.
    {"channel map reversed", kModeRgb, 2, 1, 4, 0, 0, 1, 2, 0, 3, 4, 8, 1, {3, 2, 1, 0},
     {40, 30, 20, 10, 41, 31, 21, 11}, 0,
     {10, 20, 30, 40, 11, 21, 31, 41}},
    {"16-bit interleaved", kModeRgb16, 2, 1, 3, 0, 0, 1, 2, 0, 2, 6, 12, 2, {},
     n16({0, 1, 256, 32768, 16384, 2}), 0,
     {0, 1, 256, 32768, 16384, 2}},
    {"16-bit planar reversed", kModeRgb16, 2, 1, 3, 0, 0, 1, 2, 0, 2, 2, 4, 4, {2, 1, 0},
     n16({300, 301, 200, 201, 100, 101}), 0,
     {100, 200, 300, 101, 201, 301}},
    {"bitmap rows", kModeBitmap, 10, 2, 1, 0, 0, 2, 10, 0, 0, 1, 2, 1, {},
     {0xA0, 0x40, 0xFF, 0xC0}, 0,
     {1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    // Column c of a 1-bit block is bit c - areaLeft.
    {"bitmap at column 3", kModeBitmap, 12, 1, 1, 0, 3, 1, 8, 0, 0, 1, 2, 1, {},
     {0xB0, 0x00}, 0,
     {0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0}},
    {"sub-area of a gray image", kModeGrayscale, 3, 3, 1, 1, 1, 3, 3, 0, 0, 1, 2, 1, {},
     {1, 2, 3, 4}, 0,
     {0, 0, 0, 0, 1, 2, 0, 3, 4}},
    // pixelData at the last row and a negative row stride: bottom row first.
    {"negative row stride", kModeGrayscale, 2, 2, 1, 0, 0, 2, 2, 0, 0, 1, -2, 1, {},
     {3, 4, 1, 2}, 2,
     {1, 2, 3, 4}},
    // A depth channel travels alone through an identity entry of the map.
    {"fifth channel alone", kModeRgb, 1, 1, 5, 0, 0, 1, 1, 4, 4, 1, 1, 1, {3, 2, 1, 0},
     {77}, 0,
     {0, 0, 0, 0, 77}},
};

class LayoutTest : public testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, TakesTheBlockIntoTheImage) {
  const Layout& l = GetParam();
  // A private copy, since the record needs a writable pointer while the case is shared and const.
  Bytes block = l.block;
  FormatParams p = fieldsOf(l, block);
  Image im = imageOf(l);
  const auto r = transferBlock(p, im, true, boundsOf(block), nullptr);
  ASSERT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(samplesOf(im), l.samples);
}

// The reverse of the test above: the expected samples go into the image, and the exchange must
// rebuild the block byte for byte.
TEST_P(LayoutTest, FillsTheBlockFromTheImage) {
  const Layout& l = GetParam();
  Image im = imageOf(l);
  size_t i = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      for (int c = 0; c < im.channels; ++c) im.setSample(x, y, c, l.samples[i++]);
  // Starting from zeros makes bytes or bits that the exchange fails to write show up, and also
  // fixes the padding bits of bitmap rows at 0.
  Bytes block(l.block.size(), 0);
  FormatParams p = fieldsOf(l, block);
  const auto r = transferBlock(p, im, false, boundsOf(block), nullptr);
  ASSERT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(block, l.block);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so 16-bit interleaved becomes 16_bit_interleaved. Names must
                           // remain distinct after the replacement, because duplicates are
                           // rejected.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Blocks the host must refuse without touching the image or the block.
TEST(ExchangeRefusal, BadDescriptionsAreRefusedAndTouchNothing) {
  struct Row {
    const char* name;
    std::function<void(FormatParams&, BlockBounds&)> patch;
  };
  // Each patch spoils one thing in the valid 2 x 2 RGB case, which needs exactly 12 bytes. Moving
  // the end back by one leaves 11, and a row stride of -6 puts row 1 six bytes before the start.
  // Keep to one change per row, so that a refusal can be put down to it.
  const Row rows[] = {
      {"area below the image", [](FormatParams& p, BlockBounds&) { p.areaBottom = 3; }},
      {"area right of the image", [](FormatParams& p, BlockBounds&) { p.areaRight = 3; }},
      {"top after bottom", [](FormatParams& p, BlockBounds&) { p.areaTop = 2, p.areaBottom = 1; }},
      {"a host channel the image lacks", [](FormatParams& p, BlockBounds&) { p.channelMap[2] = 3; }},
      {"channels past the map", [](FormatParams& p, BlockBounds&) { p.firstChannel = 22, p.lastChannel = 24; }},
      {"last channel before first", [](FormatParams& p, BlockBounds&) { p.firstChannel = 2, p.lastChannel = 1; }},
      {"16-bit samples for an 8-bit image", [](FormatParams& p, BlockBounds&) { p.sampleBits = 16; }},
      {"block one byte past its buffer", [](FormatParams&, BlockBounds& b) { b.end -= 1; }},
      {"block reaching before its buffer", [](FormatParams& p, BlockBounds&) { p.rowStride = -6; }},
      {"pixelData null", [](FormatParams& p, BlockBounds&) { p.pixelData = nullptr; }},
      {"not in a host buffer", [](FormatParams&, BlockBounds& b) { b = BlockBounds{}; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The description is checked the same way whether the block is read or written. The block,
    // record and image are built anew for each direction, so one attempt cannot hide the effects
    // of the other.
    for (bool intoImage : {true, false}) {
      const Layout& l = kLayouts[0];
      Bytes block = l.block;
      FormatParams p = fieldsOf(l, block);
      BlockBounds bounds = boundsOf(block);
      row.patch(p, bounds);
      Image im = imageOf(l);
      const auto r = transferBlock(p, im, intoImage, bounds, nullptr);
      EXPECT_EQ(r.code, -30500);
      EXPECT_FALSE(r.error.empty());
      // A blank image has 2 x 2 x 3 = 12 zero samples. The block holds only nonzero bytes, so a
      // partial transfer in either direction would change one of the two comparisons.
      EXPECT_EQ(samplesOf(im), std::vector<uint32_t>(12, 0));
      EXPECT_EQ(block, l.block);
    }
  }
}

TEST(ExchangeRefusal, AnEmptyAreaNeedsNoBlock) {
  Image im = imageOf(kLayouts[0]);
  // pixelData is null and the bounds are empty, both refused when the area has rows. With no rows
  // nothing is addressed, so the exchange succeeds.
  FormatParams p{};
  p.sampleBits = 8;
  p.areaRight = 2;  // areaTop == areaBottom: what a planar set-up describes first
  EXPECT_EQ(transferBlock(p, im, true, {}, nullptr).code, 0);
}

TEST(ExchangeCoverage, CountsTheSamplesNoBlockSet) {
  const Layout& l = kLayouts[7];  // four of nine gray samples
  Bytes block = l.block;
  FormatParams p = fieldsOf(l, block);
  Image im = imageOf(l);
  Coverage coverage;
  coverage.reset(im);
  EXPECT_EQ(coverage.unset(), 9u);
  ASSERT_EQ(transferBlock(p, im, true, boundsOf(block), &coverage).code, 0);
  // The area covers 2 x 2 of the 3 x 3 samples, so 9 - 4 = 5 remain.
  EXPECT_EQ(coverage.unset(), 5u);
}

// Overlapping marks of single channels and of whole pixels, counted after
// every mark against a plain set of samples: a mark in the wrong place or of
// the wrong length changes the count. Widths that are no multiple of 64 bits
// put runs across word boundaries.
TEST(ExchangeCoverage, MarksOfChannelsAndOfPixelsAgreeWithASetOfSamples) {
  struct Mark {
    int32_t channel;  // -1: every channel
    int32_t y, left, right;
  };
  // Later marks of a row partly repeat earlier ones, and repeated samples must be counted once:
  // after row 0 is marked whole, channel 2 of columns 30..37 adds nothing. The last mark is empty
  // and must leave the count alone.
  const Mark marks[] = {{-1, 0, 0, 37}, {2, 0, 30, 37}, {1, 1, 5, 6},   {-1, 1, 0, 37}, {3, 2, 0, 37},
                        {-1, 2, 10, 20}, {0, 3, 36, 37}, {-1, 3, 0, 1}, {-1, 4, 16, 33}, {2, 4, 0, 0}};
  for (int32_t channels : {1, 3, 4}) {
    SCOPED_TRACE(channels);
    Image im;
    im.mode = channels == 1 ? kModeGrayscale : kModeRgb;
    // A row takes 37, 111 or 148 samples for one, three or four channels, none of them a multiple
    // of 64.
    im.width = 37, im.height = 5, im.channels = channels;
    im.allocate();
    Coverage coverage;
    coverage.reset(im);
    std::vector<bool> set(size_t(37) * 5 * channels);
    for (const Mark& m : marks) {
      // Lowers a channel number the image lacks to its last channel, so one table serves all three
      // images; -1 passes through unchanged and still means whole pixels.
      const int32_t channel = std::min(m.channel, channels - 1);
      if (m.channel < 0)
        coverage.markPixels(m.y, m.left, m.right);
      else
        coverage.markRow(channel, m.y, m.left, m.right);
      for (int32_t x = m.left; x < m.right; ++x)
        for (int32_t c = 0; c < channels; ++c)
          if (m.channel < 0 || c == channel) set[(size_t(m.y) * 37 + x) * channels + c] = true;
      EXPECT_EQ(coverage.unset(), uint64_t(std::count(set.begin(), set.end(), false)))
          << "after the mark of row " << m.y << " columns " << m.left << ".." << m.right;
    }
  }
}

// Many runs of whole pixels in a row, in any order, joined, overlapping and
// more than a row keeps as runs (it then keeps bits), with a single channel
// now and then: counted after every mark against a plain set of samples.
TEST(ExchangeCoverage, RunsInAnyOrderAgreeWithASetOfSamples) {
  std::mt19937 rng(7);
  for (int32_t channels : {1, 3, 4}) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(testing::Message() << channels << " channels, trial " << trial);
      const int32_t width = 1 + int32_t(rng() % 150), height = 1 + int32_t(rng() % 4);
      Image im;
      im.mode = channels == 1 ? kModeGrayscale : kModeRgb;
      im.width = width, im.height = height, im.channels = channels;
      // The image has no pixels allocated here; the coverage is set up from its width, height and
      // channel count alone.
      Coverage coverage;
      coverage.reset(im);
      std::vector<bool> set(size_t(width) * height * channels);
      for (int mark = 0; mark < 40; ++mark) {
        const int32_t y = int32_t(rng() % height), left = int32_t(rng() % width);
        // Runs are 0 to 11 columns long before clipping at the right edge, so empty ones occur and
        // must not change the count.
        const int32_t right = std::min(width, left + int32_t(rng() % 12));
        // About one mark in eight is a single channel, which makes rows hold both whole-pixel runs
        // and partly covered pixels.
        const int32_t channel = rng() % 8 == 0 ? int32_t(rng() % channels) : -1;
        // Whole pixels of one row, or of several rows at once.
        const int32_t bottom = channel < 0 && rng() % 2 ? std::min(height, y + 1 + int32_t(rng() % 3)) : y + 1;
        // Clipping at the bottom can reduce an area to one row; such a mark goes through
        // markPixels, so markArea is only given two or three rows.
        if (bottom > y + 1)
          coverage.markArea(y, bottom, left, right);
        else if (channel < 0)
          coverage.markPixels(y, left, right);
        else
          coverage.markRow(channel, y, left, right);
        // The reference marks each sample one by one with no notion of runs, so it cannot share a
        // mistake in how runs are joined or turned into bits.
        for (int32_t row = y; row < bottom; ++row)
          for (int32_t x = left; x < right; ++x)
            for (int32_t c = 0; c < channels; ++c)
              if (channel < 0 || c == channel) set[(size_t(row) * width + x) * channels + c] = true;
        ASSERT_EQ(coverage.unset(), uint64_t(std::count(set.begin(), set.end(), false)))
            << "after mark " << mark << ": rows " << y << ".." << bottom << " columns " << left << ".." << right
            << " channel " << channel;
      }
    }
  }
}

TEST(ExchangeRange, FlagsA16BitSampleAboveTheHostRange) {
  for (uint16_t v : {uint16_t{32768}, uint16_t{32769}, uint16_t{65535}}) {
    SCOPED_TRACE(v);
    Layout l = kLayouts[3];
    // Only the last sample varies, so the flag is right only if the check reaches the end of the
    // block. 32768 is the top of the range and must not raise it; 32769 must.
    l.block = n16({0, 1, 2, 3, 4, v});
    Bytes block = l.block;
    FormatParams p = fieldsOf(l, block);
    Image im = imageOf(l);
    EXPECT_EQ(transferBlock(p, im, true, boundsOf(block), nullptr).sampleAboveRange, v > 32768);
  }
}

}  // namespace
