// Per-line palette pictures ("SHAM", "CTBL", "PCHG"), made here from the
// chunks' public descriptions (no peer writes them), opened by `iffhost read`
// and compared with ilbmtoppm, which decodes all three (ffmpeg gets "PCHG"
// wrong). ilbmtoppm drops the changes of lines above the picture (a negative
// start line); we keep them, as the display would have them when row 0
// starts, so those are tested against our rule in tests/read.
#include <gtest/gtest.h>

#include "peers/planar_peer_support.h"
#include "read/line_palette_fixtures.h"

namespace planarpeers {
namespace {

using testiff::Bytes;
using testiff::concat;

struct Picture {
  const char* name;
  Bytes file;
  int channels;  // what iffhost writes: 3, or 4 with the mask as alpha
};

void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }

class LinePalettePicture : public ::testing::TestWithParam<Picture> {};

TEST_P(LinePalettePicture, MatchesIlbmtoppm) {
  const Picture& p = GetParam();
  if (!haveProgram("ilbmtoppm")) GTEST_SKIP() << "netpbm is not installed";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string file = dir.file("picture.iff"), ours = dir.file("ours.pam"), theirs = dir.file("theirs.ppm");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(p.file.data()), std::streamsize(p.file.size()));
  ASSERT_TRUE(run(shellQuoted(IFFHOST_PATH) + " read --quiet " + shellQuoted(file) + " " + shellQuoted(ours)));
  ASSERT_TRUE(run("ilbmtoppm " + shellQuoted(file) + " > " + shellQuoted(theirs)));
  Rgb mine = readNetpbm(ours), peer = readNetpbm(theirs);
  ASSERT_EQ(mine.channels, p.channels);
  if (p.channels == 4) {
    // Colours only: ilbmtoppm writes the mask apart.
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < mine.pixels.size(); i += 4) rgb.insert(rgb.end(), &mine.pixels[i], &mine.pixels[i] + 3);
    mine.pixels = rgb;
    mine.channels = 3;
  }
  EXPECT_EQ(firstDifference(mine, peer), "");
}

// Hold-and-modify codes below 16 (control 0) only pick palette entries, so
// the start of a row and the modify rule, where ilbmtoppm differs, never show.
std::vector<uint32_t> hamPalettePixels = planartest::patternPixels(37, 9, 4);
std::vector<uint32_t> everyEntry = [] {
  std::vector<uint32_t> v(64 * 4);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(i % 64);
  return v;
}();

INSTANTIATE_TEST_SUITE_P(
    Chunks, LinePalettePicture,
    ::testing::Values(
        Picture{"Ctbl", planartest::linePalettePicture(37, 9, 4, planartest::colourSetChunk("CTBL", planartest::rowColourSets(9))), 3},
        Picture{"Sham", planartest::linePalettePicture(37, 9, 4, planartest::colourSetChunk("SHAM", planartest::rowColourSets(9))), 3},
        // Interlaced: a "SHAM" set serves two rows, a "CTBL" set one.
        Picture{"ShamInterlaced", planartest::linePalettePicture(37, 10, 4, concat({planartest::camg(0x4), planartest::colourSetChunk("SHAM", planartest::rowColourSets(5))})), 3},
        Picture{"CtblInterlaced", planartest::linePalettePicture(37, 10, 4, concat({planartest::camg(0x4), planartest::colourSetChunk("CTBL", planartest::rowColourSets(5))})), 3},
        // Rows past the last set keep it.
        Picture{"ShamShorterThanThePicture", planartest::linePalettePicture(37, 9, 4, planartest::colourSetChunk("SHAM", planartest::rowColourSets(4))), 3},
        Picture{"ShamHoldAndModify", planartest::linePalettePicture(37, 9, 6, concat({planartest::camg(0x800), planartest::colourSetChunk("SHAM", planartest::rowColourSets(9))}), 0, &hamPalettePixels), 3},
        Picture{"PchgTwelveBit", planartest::linePalettePicture(37, 9, 5, planartest::pchgChunk(true, 0, 12, planartest::someLineChanges(true))), 3},
        Picture{"PchgThirtyTwoBit", planartest::linePalettePicture(37, 9, 5, planartest::pchgChunk(false, 0, 12, planartest::someLineChanges(false))), 3},
        // Extra half-brite: entries 32-63 are the colour map's lower half
        // halved, whatever the rows change (ilbmtoppm does the same).
        Picture{"CtblHalfBrite", planartest::linePalettePicture(64, 4, 6, concat({planartest::camg(0x80), planartest::colourSetChunk("CTBL", planartest::rowColourSets(4))}), 0, &everyEntry, 32), 3},
        Picture{"PchgMasked", planartest::linePalettePicture(37, 9, 5, planartest::pchgChunk(false, 0, 12, planartest::someLineChanges(false)), 1), 4}),
    [](const auto& info) { return std::string(info.param.name); });

// iffhost writes a mask's transparency into PNG: a transparent palette entry
// for an indexed picture, an alpha channel for RGB ones. netpbm's pngtopam
// reads the PNG back.
TEST(MaskedPictures, ReachPngAsTransparency) {
  if (!haveProgram("pngtopam")) GTEST_SKIP() << "netpbm is not installed";
  std::vector<uint8_t> mask(23 * 5);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i % 3 != 0);
  auto masked = [&](uint8_t planes, const Bytes& extra) {
    std::vector<uint32_t> values = planartest::patternPixels(23, 5, planes);
    Bytes body = planartest::planarBody(values, 23, 5, planes, &mask);
    planartest::Colours colours = planes <= 8 ? planartest::distinctColours(size_t(1) << planes) : planartest::Colours{};
    return planartest::ilbmFile(planartest::picture(23, 5, planes, 1), colours, body, extra);
  };
  struct Row {
    const char* name;
    Bytes file;
  } rows[] = {
      {"Indexed", masked(3, {})},
      {"TwentyFourPlanes", masked(24, {})},
      {"HoldAndModify", masked(6, planartest::camg(0x800))},
      {"LinePalette", masked(4, planartest::colourSetChunk("CTBL", planartest::rowColourSets(5)))},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    std::string file = dir.file("m.iff"), png = dir.file("m.png"), pam = dir.file("m.pam");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(r.file.data()), std::streamsize(r.file.size()));
    ASSERT_TRUE(run(shellQuoted(IFFHOST_PATH) + " read --quiet " + shellQuoted(file) + " " + shellQuoted(png)));
    ASSERT_TRUE(run("pngtopam -alphapam " + shellQuoted(png) + " > " + shellQuoted(pam)));
    Rgb back = readNetpbm(pam);
    ASSERT_EQ(back.channels, 4) << back.error;
    for (size_t i = 0; i < mask.size(); ++i) ASSERT_EQ(back.pixels[4 * i + 3], mask[i] ? 255 : 0) << i;
  }
}

}  // namespace
}  // namespace planarpeers
