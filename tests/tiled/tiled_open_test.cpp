// Tiled files opened the way an application opens them: FilterMain driven
// by the test host through prepare, start, continue and finish.
#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "shell/globals.h"
#include "tiled/temp_dir.h"
#include "tiled/tiled_fixtures.h"

namespace tiledtest {
namespace {

aiffhost::Outcome openBytes(const Bytes& file, const aiffhost::ReadOptions& options = {}) {
  TempDir dir;
  const std::string path = dir.file("in.iff");
  EXPECT_TRUE(writeBytes(path, file));
  return aiffhost::readPath(FilterMain, path, options);
}

size_t pluginExchanges(const aiffhost::CallLog& log) {
  size_t n = 0;
  for (const auto& e : log.exchanges) n += e.hostDriven ? 0 : 1;
  return n;
}

struct OpenCase {
  const char* name;
  int width, height, channels;
  bool wide, depth;
  Coding coding;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class TiledOpen : public ::testing::TestWithParam<OpenCase> {};

// The whole picture arrives through one continue call, in the mode, channels
// and alpha channel the header calls for, with every buffer given back.
TEST_P(TiledOpen, DeliversThePicture) {
  const OpenCase& c = GetParam();
  Picture p = runsPicture(c.width, c.height, c.channels, c.wide, 11);
  if (c.depth)
    for (int i = 0; i < c.width * c.height; ++i) p.depths.push_back(float(i % 17) * 0.25f);
  aiffhost::Outcome out = openBytes(tiledFile(headerFor(p), allTiles(p, 64, c.coding)));
  ASSERT_EQ(out.result, 0) << out.hostError;
  EXPECT_EQ(out.continueCalls, 1);
  EXPECT_TRUE(out.ledger.clean());
  for (const std::string& problem : out.ledger.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(out.unsetSamples, 0u);
  const aiffhost::Image& im = out.image;
  EXPECT_EQ(im.mode, c.wide ? kModeRgb16 : kModeRgb);
  EXPECT_EQ(im.channels, c.channels + (c.depth ? 1 : 0));
  EXPECT_EQ(im.alphaChannel, c.channels == 4 ? 3 : -1);
  size_t tiles = tileGrid(c.width, c.height, 64).size();
  EXPECT_EQ(pluginExchanges(out.log), tiles * (c.depth ? 2 : 1));
  float lo = 0.0f, hi = 4.0f;  // the depths above run over 0 .. 4
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      for (int ch = 0; ch < c.channels; ++ch) {
        uint32_t want = c.wide ? hostWide(p.at(x, y, ch)) : p.at(x, y, ch);
        ASSERT_EQ(im.sample(x, y, ch), want) << "x " << x << " y " << y << " c " << ch;
      }
      if (c.depth) {
        double top = c.wide ? 32768.0 : 255.0;
        uint32_t want = uint32_t((p.depth(x, y) - lo) * (top / (hi - lo)) + 0.5);
        ASSERT_EQ(im.sample(x, y, c.channels), want) << "depth x " << x << " y " << y;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TiledOpen,
    ::testing::Values(OpenCase{"rgb8_coded", 100, 70, 3, false, false, Coding::coded},
                      OpenCase{"rgba8_raw", 65, 1, 4, false, false, Coding::raw},
                      OpenCase{"rgb16_raw", 130, 65, 3, true, false, Coding::raw},
                      OpenCase{"rgba16_coded", 100, 70, 4, true, false, Coding::coded},
                      OpenCase{"rgb8_depth", 70, 80, 3, false, true, Coding::coded},
                      OpenCase{"rgba16_depth", 65, 65, 4, true, true, Coding::raw}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that already named an alpha channel keeps it.
TEST(TiledOpenAlpha, HostsAlphaChannelIsKept) {
  Picture p = runsPicture(8, 8, 4, false, 2);
  aiffhost::ReadOptions options;
  options.alphaChannel = 2;
  aiffhost::Outcome out = openBytes(tiledFile(headerFor(p), allTiles(p, 64, Coding::raw)), options);
  ASSERT_EQ(out.result, 0);
  EXPECT_EQ(out.image.alphaChannel, 2);
}

// A file with only the alpha flag and 1-byte samples is a palette picture
// to the set-up, which sets no channel count for the tiles: the reader
// refuses it rather than use a count left over from an earlier read.
TEST(TiledOpenAlpha, AlphaOnlyWithByteSamplesIsRefused) {
  TempDir dir;
  // First a 4-channel file, so that the state record holds a channel count.
  Picture rgba = runsPicture(4, 4, 4, false, 1);
  ASSERT_TRUE(writeBytes(dir.file("rgba.iff"), tiledFile(headerFor(rgba), allTiles(rgba, 64, Coding::raw))));
  testiff::Tbhd header;
  header.width = 4;
  header.height = 4;
  header.flags = 2;  // alpha only
  Bytes alphaOnly = testiff::group(
      "FOR4", "CIMG",
      testiff::concat({testiff::tbhd(header), testiff::chunk("CMAP", {0, 0, 0, 255, 255, 255}, 4),
                       testiff::group("FOR4", "TBMP", tileChunk("RGBA", {0, 0, 3, 3}, Bytes(16, 7)), 4)}),
      4);
  ASSERT_TRUE(writeBytes(dir.file("alpha.iff"), alphaOnly));
  aiffhost::Outcome first = aiffhost::readPath(FilterMain, dir.file("rgba.iff"), {});
  ASSERT_EQ(first.result, 0);
  aiffhost::Outcome out = aiffhost::readPath(FilterMain, dir.file("alpha.iff"), {});
  EXPECT_EQ(out.result, errCannotRead);
  EXPECT_EQ(out.failedSelector, selReadContinue);
  EXPECT_EQ(pluginExchanges(out.log), 0u);
  EXPECT_TRUE(out.ledger.clean());
}

// Documents saved by our writer open to the same pixels; 16-bit samples
// come back exactly because the reader inverts the writer's mapping.
TEST(TiledOpenRoundTrip, WriterThenReaderGivesTheDocumentBack) {
  struct Doc {
    const char* name;
    int16_t mode;
    int width, height, channels;
  };
  const Doc docs[] = {{"rgb8", kModeRgb, 100, 70, 3},
                      {"rgba8", kModeRgb, 65, 66, 4},
                      {"rgb16", kModeRgb16, 130, 65, 3},
                      {"rgba16", kModeRgb16, 64, 129, 4}};
  for (const Doc& d : docs) {
    SCOPED_TRACE(d.name);
    aiffhost::Image image;
    image.mode = d.mode;
    image.width = d.width;
    image.height = d.height;
    image.channels = d.channels;
    image.alphaChannel = d.channels == 4 ? 3 : -1;
    image.allocate();
    std::mt19937 rng(3);
    const uint32_t top = d.mode == kModeRgb16 ? 32769 : 256;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        for (int c = 0; c < d.channels; ++c)
          image.setSample(x, y, c, (x / 5 + y / 3) % 4 == 0 ? rng() % top : uint32_t(c * 1000 % top));
    TempDir dir;
    aiffhost::WriteOutcome written = aiffhost::writePath(FilterMain, image, dir.file("doc.iff"), {});
    ASSERT_EQ(written.result, 0) << written.hostError;
    aiffhost::Outcome read = aiffhost::readPath(FilterMain, dir.file("doc.iff"), {});
    ASSERT_EQ(read.result, 0) << read.hostError;
    ASSERT_EQ(read.image.channels, d.channels);
    ASSERT_EQ(read.image.mode, d.mode);
    EXPECT_TRUE(read.image.pixels == image.pixels);
  }
}

}  // namespace
}  // namespace tiledtest
