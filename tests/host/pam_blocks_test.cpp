// iffhost's PAM writer on pictures large enough to take several blocks of
// rows, against the form written sample by sample from its definition.
#if defined(AIFF_HAVE_IFFHOST_IO) && !defined(_WIN32)

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "image_files.h"
#include "support/temp_files.h"

namespace {

using aiffhost::Image;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The PAM of `im` one sample at a time: bitmap 0 for a set (black) bit,
// indexed as its palette's red, green, blue, 16-bit host samples mapped to
// the file's range, big-endian.
std::string pamBySamples(const Image& im) {
  const bool wide = im.mode == kModeRgb16;
  int depth = im.channels;
  std::string type = im.channels == 3 ? "RGB" : im.channels == 4 ? "RGB_ALPHA" : "RGB_ALPHA_DEPTH";
  int maxval = wide ? 65535 : 255;
  if (im.mode == kModeBitmap) depth = 1, maxval = 1, type = "BLACKANDWHITE";
  if (im.mode == kModeIndexed) depth = 3, type = "RGB";
  std::string s = "P7\nWIDTH " + std::to_string(im.width) + "\nHEIGHT " + std::to_string(im.height) + "\nDEPTH " +
                  std::to_string(depth) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + type + "\nENDHDR\n";
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      if (im.mode == kModeBitmap) {
        s.push_back(im.sample(x, y, 0) ? 0 : 1);
      } else if (im.mode == kModeIndexed) {
        const uint32_t i = im.sample(x, y, 0);
        for (int c = 0; c < 3; ++c) s.push_back(char(im.palette[c][i]));
      } else {
        for (int c = 0; c < im.channels; ++c) {
          const uint32_t v = iffhost::hostToStored16(im.sample(x, y, c));
          s.push_back(char(v >> 8));
          s.push_back(char(v));
        }
      }
    }
  return s;
}

TEST(PamBlocks, LargePicturesOfEveryConvertedModeMatchTheSampleForm) {
  struct Row {
    const char* name;
    int16_t mode;
    int width, height, channels;
  } rows[] = {
      // Widths that end inside a bitmap byte; several blocks of rows.
      {"bitmap", kModeBitmap, 1021, 3000, 1},
      {"indexed", kModeIndexed, 301, 400, 1},
      {"rgb16", kModeRgb16, 257, 130, 3},
      // Host values past 32768 saturate at 65535.
      {"rgb16 with alpha and depth", kModeRgb16, 99, 300, 5},
  };
  const testsupport::ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string& dir = scratch.path();
  std::mt19937 rng(41);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Image im;
    im.mode = r.mode, im.width = r.width, im.height = r.height, im.channels = r.channels;
    im.alphaChannel = r.channels >= 4 ? 3 : -1;
    im.allocate();
    for (auto& b : im.pixels) b = uint8_t(rng());
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) im.palette[c][i] = uint8_t(rng());
    iffhost::FileError error;
    const std::string path = dir + "/a.pam";
    ASSERT_TRUE(iffhost::saveImage(im, path, iffhost::ImageFormat::pam, error)) << error.words;
    EXPECT_TRUE(slurp(path) == pamBySamples(im));
  }
}

}  // namespace

#endif
