// Every kind of file we write, opened by OpenImageIO's oiiotool, a reader
// no one here wrote: it must see the size, channels and sample type the
// header announces and the same pixels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "write/write_session.h"

namespace {

using aiffhost::Image;

bool haveOiiotool() { return std::system("command -v oiiotool > /dev/null 2>&1") == 0; }

// Runs a shell command; its standard output, and its exit status in `status`.
std::string capture(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

struct Dumped {
  uint32_t width = 0, height = 0, channels = 0;
  std::vector<uint32_t> samples;  // (y * width + x) * channels + c, top row first
  uint32_t at(int32_t x, int32_t y, uint32_t c) const {
    return samples[(size_t(y) * width + size_t(x)) * channels + c];
  }
};

// Reads the "Pixel (x, y): v v v (f f f)" lines of `oiiotool --dumpdata`.
bool parseDump(const std::string& text, Dumped& out, std::string& error) {
  out.samples.assign(size_t(out.width) * out.height * out.channels, 0xFFFFFFFF);
  std::istringstream lines(text);
  std::string line;
  size_t pixels = 0;
  while (std::getline(lines, line)) {
    unsigned x, y;
    int used = 0;
    if (std::sscanf(line.c_str(), " Pixel (%u, %u):%n", &x, &y, &used) != 2 || used == 0) continue;
    if (x >= out.width || y >= out.height) {
      error = "pixel outside the image: " + line;
      return false;
    }
    std::istringstream values(line.substr(size_t(used)));
    for (uint32_t c = 0; c < out.channels; ++c)
      if (!(values >> out.samples[(size_t(y) * out.width + x) * out.channels + c])) {
        error = "short pixel line: " + line;
        return false;
      }
    ++pixels;
  }
  if (pixels != size_t(out.width) * out.height) {
    error = "dumped " + std::to_string(pixels) + " pixels";
    return false;
  }
  return true;
}

// Left part noise (raw tiles), the rest bands (coded tiles).
Image mixedImage(int16_t mode, int32_t width, int32_t height, int32_t channels) {
  uint32_t top = mode == kModeRgb16 ? 32768 : mode == kModeBitmap ? 1 : 255;
  return writetest::makeImage(mode, width, height, channels, [top](int32_t x, int32_t y, int32_t c) {
    uint32_t v = x < 64 ? writetest::noise(x, y, c) * 131u : uint32_t(y / 7 * 50 + c * 9);
    return v % (top + 1);
  });
}

// What the file must hold for host sample (x, y, c): 16-bit samples mapped
// into 0..65535, expanded documents as 8-bit red, green, blue.
uint32_t expectedSample(const Image& image, int32_t x, int32_t y, int32_t c) {
  switch (image.mode) {
    case kModeRgb16: return ((image.sample(x, y, c) * 65535u + 16384u) >> 15) & 0xFFFF;
    case kModeGrayscale: return image.sample(x, y, 0);
    case kModeIndexed: return image.palette[c][image.sample(x, y, 0)];
    case kModeBitmap: return image.sample(x, y, 0) ? 0 : 255;
    default: return image.sample(x, y, c);
  }
}

struct PeerCase {
  const char* name;
  Image image;
  const char* info;  // the line --info prints: "W x H, C channel, type iff"
};

// Measured with OpenImageIO 2.4.7: its reader takes our 16-bit RGBA coded
// tiles as they are, alpha high byte first like every other channel (the
// alpha byte swap of that version is in its writer only).
TEST(WritePeerOiio, EveryFileWeWriteOpensWithTheSamePixels) {
  if (!haveOiiotool()) GTEST_SKIP() << "oiiotool not installed";
  Image indexed = mixedImage(kModeIndexed, 70, 65, 1);
  for (int i = 0; i < 256; ++i) {
    indexed.palette[0][i] = uint8_t(i);
    indexed.palette[1][i] = uint8_t(255 - i);
    indexed.palette[2][i] = uint8_t(i * 3);
  }
  std::vector<PeerCase> cases = {
      {"rgb8", mixedImage(kModeRgb, 130, 67, 3), "130 x   67, 3 channel, uint8 iff"},
      {"rgba8", mixedImage(kModeRgb, 67, 130, 4), " 67 x  130, 4 channel, uint8 iff"},
      {"rgb16", mixedImage(kModeRgb16, 129, 70, 3), "129 x   70, 3 channel, uint16 iff"},
      {"rgba16", mixedImage(kModeRgb16, 100, 65, 4), "100 x   65, 4 channel, uint16 iff"},
      {"one pixel", mixedImage(kModeRgb, 1, 1, 3), "  1 x    1, 3 channel, uint8 iff"},
      {"grayscale", mixedImage(kModeGrayscale, 65, 66, 1), " 65 x   66, 3 channel, uint8 iff"},
      {"indexed", indexed, " 70 x   65, 3 channel, uint8 iff"},
      {"bitmap", mixedImage(kModeBitmap, 99, 70, 1), " 99 x   70, 3 channel, uint8 iff"},
  };
  for (const PeerCase& c : cases) {
    SCOPED_TRACE(c.name);
    writetest::TempFile file({}, std::string("-") + c.name + ".iff");
    aiffhost::WriteOutcome out = aiffhost::writeFile(FilterMain, c.image, file.fd(), {});
    ASSERT_EQ(out.result, 0);
    int status = 0;
    std::string info = capture("timeout 30 oiiotool --info -v '" + file.path() + "' 2>&1", status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find(c.info), std::string::npos) << info;
    if (c.image.width >= 64 && c.image.height >= 64) {
      EXPECT_NE(info.find("tile size: 64 x 64"), std::string::npos) << info;
    }
    std::string dump = capture("timeout 30 oiiotool --dumpdata '" + file.path() + "' 2>&1", status);
    ASSERT_EQ(status, 0) << dump.substr(0, 2000);
    Dumped seen;
    seen.width = uint32_t(c.image.width);
    seen.height = uint32_t(c.image.height);
    bool colour = c.image.mode == kModeRgb || c.image.mode == kModeRgb16;
    seen.channels = colour ? uint32_t(c.image.channels) : 3;
    std::string error;
    ASSERT_TRUE(parseDump(dump, seen, error)) << error;
    for (int32_t y = 0; y < c.image.height; ++y)
      for (int32_t x = 0; x < c.image.width; ++x)
        for (uint32_t ch = 0; ch < seen.channels; ++ch)
          ASSERT_EQ(seen.at(x, y, ch), expectedSample(c.image, x, y, int32_t(ch)))
              << "pixel " << x << "," << y << " channel " << ch;
  }
}

}  // namespace
