// Planar pictures opened through FilterMain by the host library: the whole
// selector sequence, the host's ledger and its faults.
#include <gtest/gtest.h>

#include "host.h"
#include "read/ilbm_fixtures.h"
#include "read/plugin_harness.h"

namespace planartest {
namespace {

using aiffhost::Outcome;
using aiffhost::ReadOptions;
using testiff::Bmhd;
using testiff::chunk;
using testiff::concat;
using testiff::group;

Outcome readBytes(const Bytes& file, const ReadOptions& options = {}) {
  TempFile f(file);
  return aiffhost::readFile(&FilterMain, f.fd(), options);
}

void expectClean(const Outcome& out) {
  EXPECT_TRUE(out.ledger.clean());
  for (const std::string& p : out.ledger.problems) ADD_FAILURE() << p;
}

TEST(PlanarThroughHost, IndexedPictureArrivesWhole) {
  std::vector<uint32_t> values = patternPixels(123, 77, 5);
  Colours c = distinctColours(32);
  Bytes body = packBody(planarBody(values, 123, 77, 5), planeRowBytesFor(123));
  Outcome out = readBytes(ilbmFile(picture(123, 77, 5, 0, 1), c, body));
  ASSERT_EQ(out.result, 0) << out.hostError;
  expectClean(out);
  EXPECT_EQ(out.unsetSamples, 0u);
  ASSERT_EQ(out.image.mode, kModeIndexed);
  ASSERT_EQ(out.image.width, 123);
  ASSERT_EQ(out.image.height, 77);
  for (int y = 0; y < 77; ++y)
    for (int x = 0; x < 123; ++x) ASSERT_EQ(out.image.sample(x, y, 0), values[y * 123 + x]) << x << "," << y;
  EXPECT_EQ(out.image.palette[0][5], c[5][0]);
  EXPECT_EQ(out.image.palette[2][31], c[31][2]);
  ASSERT_FALSE(out.log.progress.empty());
  EXPECT_EQ(out.log.progress.back(), std::make_pair(77, 77));
}

TEST(PlanarThroughHost, BitmapBlackIsASetHostBit) {
  // Entry 1 black in the first file, entry 0 black in the second: the host
  // sees black where the colour is black either way.
  std::vector<uint32_t> values = patternPixels(45, 6, 1);
  Bytes body = planarBody(values, 45, 6, 1);
  for (bool blackFirst : {false, true}) {
    SCOPED_TRACE(blackFirst);
    Colours c = blackFirst ? Colours{{0, 0, 0}, {255, 255, 255}} : Colours{{255, 255, 255}, {0, 0, 0}};
    Outcome out = readBytes(ilbmFile(picture(45, 6, 1), c, body));
    ASSERT_EQ(out.result, 0) << out.hostError;
    expectClean(out);
    ASSERT_EQ(out.image.mode, kModeBitmap);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 45; ++x) {
        bool black = values[y * 45 + x] == (blackFirst ? 0u : 1u);
        ASSERT_EQ(out.image.sample(x, y, 0), black ? 1u : 0u) << x << "," << y;
      }
  }
}

TEST(PlanarThroughHost, TrueColourAndHoldAndModify) {
  std::vector<uint32_t> rgb = patternPixels(50, 40, 24);
  std::vector<uint8_t> mask(rgb.size(), 1);
  Outcome deep = readBytes(ilbmFile(picture(50, 40, 24, 1, 1), {},
                            packBody(planarBody(rgb, 50, 40, 24, &mask), planeRowBytesFor(50))));
  ASSERT_EQ(deep.result, 0) << deep.hostError;
  expectClean(deep);
  ASSERT_EQ(deep.image.mode, kModeRgb);
  ASSERT_EQ(deep.image.channels, 4) << "the mask plane is alpha";
  for (int i = 0; i < 50 * 40; ++i) {
    ASSERT_EQ(deep.image.sample(i % 50, i / 50, 0), rgb[i] & 0xFF) << i;
    ASSERT_EQ(deep.image.sample(i % 50, i / 50, 2), rgb[i] >> 16) << i;
  }

  Colours c = distinctColours(16);
  std::vector<uint32_t> codes = {0x2A, 0x33, 0x0F, 0x1C};
  Outcome ham = readBytes(ilbmFile(picture(4, 1, 6), c, planarBody(codes, 4, 1, 6)));
  ASSERT_EQ(ham.result, 0) << ham.hostError;
  expectClean(ham);
  ASSERT_EQ(ham.image.mode, kModeRgb);
  uint32_t want[4][3] = {{170, c[0][1], c[0][2]}, {170, 51, c[0][2]}, {c[15][0], c[15][1], c[15][2]},
                         {c[15][0], c[15][1], 204}};
  for (int x = 0; x < 4; ++x)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ham.image.sample(x, 0, k), want[x][k]) << x << "," << k;
}

TEST(PlanarThroughHost, PictureInsideACatContainer) {
  std::vector<uint32_t> values = patternPixels(9, 3, 2);
  Bytes ilbm = ilbmFile(picture(9, 3, 2), distinctColours(4), planarBody(values, 9, 3, 2));
  Outcome out = readBytes(group("CAT ", "ILBM", concat({group("FORM", "8SVX", {}), ilbm})));
  ASSERT_EQ(out.result, 0) << out.hostError;
  EXPECT_EQ(out.image.sample(8, 2, 0), values[26]);
}

TEST(PlanarThroughHost, EmptyPictureEndsAtOnce) {
  Outcome out = readBytes(ilbmFile(picture(8, 0, 2), distinctColours(4), {}));
  ASSERT_EQ(out.result, 0) << out.hostError;
  expectClean(out);
  EXPECT_EQ(out.image.height, 0);
  EXPECT_EQ(out.continueCalls, 1);
  EXPECT_TRUE(out.log.progress.empty());
}

TEST(PlanarThroughHost, FailuresLeaveNothingHeld) {
  std::vector<uint32_t> values = patternPixels(40, 30, 6);
  Bytes ham = ilbmFile(picture(40, 30, 6, 0, 1), distinctColours(16),
                       packBody(planarBody(values, 40, 30, 6), planeRowBytesFor(40)));
  struct Row {
    const char* name;
    Bytes file;
    ReadOptions options;
    int16_t expected;
  };
  auto faults = [](auto set) {
    ReadOptions o;
    set(o);
    return o;
  };
  Row rows[] = {
      {"ThirdAllocation", ham, faults([](ReadOptions& o) { o.faults.failAllocateAt = 3; }), errOutOfMemory},
      {"SecondLock", ham, faults([](ReadOptions& o) { o.faults.failLockAt = 2; }), errOutOfMemory},
      {"NoBufferSuite", ham, faults([](ReadOptions& o) { o.faults.noBufferSuite = true; }), errOutOfMemory},
      {"CancelAtRow5", ham, faults([](ReadOptions& o) { o.faults.stopAtAbortCheck = 5; }), errUserCancelled},
      {"HostWithoutRgb", ham, faults([](ReadOptions& o) { o.hostModes = 1 << 2; }), errBadParameters},
      {"CutBody", Bytes(ham.begin(), ham.end() - 40), {}, errReadFailed},
      {"NotAnImage", Bytes(40, 'x'), {}, errCannotRead},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Outcome out = readBytes(r.file, r.options);
    EXPECT_EQ(out.result, r.expected) << out.hostError;
    expectClean(out);
  }
}

TEST(PlanarThroughHost, HeaderOnlyReadDecodesNothing) {
  ReadOptions o;
  o.headerOnly = true;
  Outcome out = readBytes(ilbmFile(picture(20, 10, 3), distinctColours(8), Bytes(4 * 3 * 10, 0)), o);
  ASSERT_EQ(out.result, 0) << out.hostError;
  expectClean(out);
  EXPECT_EQ(out.image.width, 20);
  EXPECT_EQ(out.continueCalls, 0);
}

}  // namespace
}  // namespace planartest
