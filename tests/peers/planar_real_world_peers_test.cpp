// Chunky "PBM " pictures and 32-plane pictures, made here (ppmtoilbm writes
// neither), opened by `iffhost read` and compared with ffmpeg and ilbmtoppm.
// ilbmtoppm is asked only about even widths, as it reads nothing else.
#include <gtest/gtest.h>

#include "peers/planar_peer_support.h"
#include "read/ilbm_fixtures.h"

namespace planarpeers {
namespace {

using testiff::Bytes;

enum class Oracle { ilbmtoppm, ffmpegRgb, ffmpegRgba };

std::string oracleCommand(Oracle oracle, const std::string& in, const std::string& out) {
  switch (oracle) {
    case Oracle::ilbmtoppm: return "ilbmtoppm " + shellQuoted(in) + " > " + shellQuoted(out);
    case Oracle::ffmpegRgb:
      return "ffmpeg -v error -y -i " + shellQuoted(in) + " -frames:v 1 -pix_fmt rgb24 -c:v ppm -f image2 " +
             shellQuoted(out);
    case Oracle::ffmpegRgba:
      return "ffmpeg -v error -y -i " + shellQuoted(in) + " -frames:v 1 -pix_fmt rgba -c:v pam -f image2 " +
             shellQuoted(out);
  }
  return "";
}

struct Picture {
  const char* name;
  Bytes file;
  Oracle oracle;
};

void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }

testiff::Bmhd header(uint16_t width, uint16_t height, uint8_t planes, uint8_t masking, uint8_t compression) {
  testiff::Bmhd b;
  b.width = width;
  b.height = height;
  b.planes = planes;
  b.masking = masking;
  b.compression = compression;
  b.pad = 0x80;  // true 8-bit colour map, so no peer widens it
  return b;
}

Bytes chunky(uint16_t width, uint16_t height, bool packed) {
  std::vector<uint32_t> values = planartest::patternPixels(width, height, 8);
  uint32_t rowBytes = (width + 1u) & ~1u;
  Bytes body;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < rowBytes; ++x) body.push_back(x < width ? uint8_t(values[y * width + x]) : 0);
  if (packed) body = planartest::packBody(body, rowBytes);
  Bytes inner = testiff::bmhd(header(width, height, 8, 0, packed));
  testiff::putBytes(inner, testiff::cmap(planartest::distinctColours(256)));
  testiff::putBytes(inner, testiff::chunk("BODY", body));
  return testiff::group("FORM", "PBM ", inner);
}

Bytes thirtyTwoPlanes(uint16_t width, uint16_t height, bool packed) {
  std::vector<uint32_t> values = planartest::patternPixels(width, height, 32);
  Bytes body = planartest::planarBody(values, width, height, 32);
  if (packed) body = planartest::packBody(body, planartest::planeRowBytesFor(width));
  return planartest::ilbmFile(header(width, height, 32, 0, packed), {}, body);
}

class MadeHere : public ::testing::TestWithParam<Picture> {};

TEST_P(MadeHere, MatchesThePeer) {
  const Picture& p = GetParam();
  if (!haveProgram(p.oracle == Oracle::ilbmtoppm ? "ilbmtoppm" : "ffmpeg"))
    GTEST_SKIP() << "the peer is not installed";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string file = dir.file("picture.iff"), ours = dir.file("ours.pam"), theirs = dir.file("theirs.pnm");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(p.file.data()), std::streamsize(p.file.size()));
  ASSERT_TRUE(run(shellQuoted(IFFHOST_PATH) + " read --quiet " + shellQuoted(file) + " " + shellQuoted(ours)));
  ASSERT_TRUE(run(oracleCommand(p.oracle, file, theirs)));
  EXPECT_EQ(firstDifference(readNetpbm(ours), readNetpbm(theirs)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, MadeHere,
    ::testing::Values(Picture{"ChunkyOddWidthPacked", chunky(61, 23, true), Oracle::ffmpegRgb},
                      Picture{"ChunkyOddWidthRaw", chunky(33, 7, false), Oracle::ffmpegRgb},
                      Picture{"ChunkyEvenWidthFfmpeg", chunky(64, 20, true), Oracle::ffmpegRgb},
                      Picture{"ChunkyEvenWidthIlbmtoppm", chunky(64, 20, true), Oracle::ilbmtoppm},
                      Picture{"ChunkyEvenWidthRawIlbmtoppm", chunky(38, 9, false), Oracle::ilbmtoppm},
                      Picture{"ThirtyTwoPlanesPacked", thirtyTwoPlanes(61, 23, true), Oracle::ffmpegRgba},
                      Picture{"ThirtyTwoPlanesRaw", thirtyTwoPlanes(16, 5, false), Oracle::ffmpegRgba}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace planarpeers
