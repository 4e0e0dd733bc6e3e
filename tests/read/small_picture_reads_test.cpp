// What a whole read of a small picture asks of the system: a typical
// 320 x 200, 256-colour picture with its colour-cycling chunks, opened
// through FilterMain by the host library, in a handful of reads (a colour
// map and chunk headers read a byte or a word at a time once made one
// read each).
#include <gtest/gtest.h>

#include "host.h"
#include "read/ilbm_fixtures.h"
#include "read/plugin_harness.h"
#include "support/read_counter.h"

namespace planartest {
namespace {

// "CRNG": a colour-cycling range, as paint programs store four or more.
Bytes crng(uint16_t rate, uint8_t low, uint8_t high) {
  Bytes d{0, 0};
  testiff::putBE16(d, rate);
  testiff::putBE16(d, 1);
  d.push_back(low);
  d.push_back(high);
  return testiff::chunk("CRNG", d);
}

TEST(SmallPictureReads, AWholeReadTakesAHandfulOfSystemReads) {
  const uint16_t width = 320, height = 200;
  std::vector<uint32_t> values = patternPixels(width, height, 8);
  Bytes body = packBody(planarBody(values, width, height, 8), planeRowBytesFor(width));
  Bytes extra = testiff::concat({camg(0x00029000), crng(0x0AAA, 16, 31), crng(0x1554, 32, 47),
                                 crng(0x1FFE, 48, 63), crng(0x2AA8, 1, 15)});
  Bytes file = ilbmFile(picture(width, height, 8, 0, 1), distinctColours(256), body, extra);
  TempFile f(file);

  testio::ReadCounter counter;
  if (!counter.start()) GTEST_SKIP() << "no read accounting (no /proc/self/io, or under valgrind)";
  aiffhost::Outcome out = aiffhost::readFile(&FilterMain, f.fd(), aiffhost::ReadOptions{});
  const long reads = counter.stop();

  ASSERT_EQ(out.result, 0) << out.hostError;
  ASSERT_EQ(out.image.width, width);
  ASSERT_EQ(out.image.height, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(out.image.sample(x, y, 0), values[size_t(y) * width + x]) << x << "," << y;
  EXPECT_LE(reads, 10) << "a " << file.size() << "-byte picture";
}

}  // namespace
}  // namespace planartest
