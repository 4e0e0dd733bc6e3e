// Tiled files written by OpenImageIO's oiiotool, a writer no one here wrote,
// opened through FilterMain and compared with the picture oiiotool was given
// and with oiiotool's own decode of the file. The files are made at test
// time; oiiotool runs under `timeout`.
//
// Known faults of the oiiotool in use (not taken as the reference there):
//  - a last tile whose raw byte count is not a multiple of 4 (65x1, 1x1,
//    65x65 RGB) is written without its pad bytes, which its size counts; its
//    own reader then returns zeros for that tile;
//  - 16-bit RGBA with run-length coding has the two bytes of alpha swapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host.h"
#include "shell/globals.h"
#include "tiled/temp_dir.h"

namespace tiledtest {
namespace {

bool haveOiiotool() { return std::system("command -v oiiotool > /dev/null 2>&1") == 0; }

bool run(const std::string& command) {
  return std::system(("timeout 120 " + command + " > /dev/null 2>&1").c_str()) == 0;
}

// oiiotool's integer dump of a file: "Pixel (x, y): v0 v1 ... (floats)".
struct Dump {
  int width = 0, height = 0, channels = 0;
  std::vector<uint32_t> samples;  // (y * width + x) * channels + c
  uint32_t at(int x, int y, int c) const {
    return samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
  }
};

bool dumpPixels(const std::string& path, int width, int height, Dump& out) {
  std::string command = "timeout 120 oiiotool --info --dumpdata '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  out = Dump{};
  out.width = width;
  out.height = height;
  std::vector<int> seen(size_t(width) * size_t(height), 0);
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    int x, y, used = 0;
    if (std::sscanf(line, " Pixel (%d, %d):%n", &x, &y, &used) != 2 || used == 0) continue;
    std::string rest(line + used);
    rest = rest.substr(0, rest.find('('));
    std::istringstream values(rest);
    std::vector<uint32_t> pixel;
    for (uint32_t v; values >> v;) pixel.push_back(v);
    if (out.channels == 0) {
      out.channels = int(pixel.size());
      out.samples.assign(seen.size() * pixel.size(), 0);
    }
    if (x < 0 || y < 0 || x >= width || y >= height || int(pixel.size()) != out.channels) continue;
    for (int c = 0; c < out.channels; ++c) out.samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(out.channels) + size_t(c)] = pixel[size_t(c)];
    seen[size_t(y) * size_t(width) + size_t(x)] = 1;
  }
  pclose(pipe);
  for (int s : seen)
    if (!s) return false;
  return out.channels > 0;
}

uint32_t hostWide(uint32_t stored) { return (stored * 32768u + 32767u) / 65535u; }
// What iffhost writes to a 16-bit PAM for a host value: the writer's mapping.
uint32_t storedWide(uint32_t host) { return std::min<uint32_t>((host * 65535u + 16384u) >> 15, 65535u); }

// A PAM as iffhost writes it: the header lines, then big-endian samples.
struct Pam {
  int width = 0, height = 0, depth = 0;
  uint32_t maxval = 0;
  std::vector<uint32_t> samples;
  uint32_t at(int x, int y, int c) const {
    return samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(depth) + size_t(c)];
  }
};

bool readPam(const std::string& path, Pam& pam) {
  const std::vector<uint8_t> bytes = readBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  const size_t end = text.find("ENDHDR\n");
  if (text.rfind("P7\n", 0) != 0 || end == std::string::npos) return false;
  std::istringstream header(text.substr(3, end - 3));
  for (std::string key; header >> key;) {
    if (key == "WIDTH") header >> pam.width;
    else if (key == "HEIGHT") header >> pam.height;
    else if (key == "DEPTH") header >> pam.depth;
    else if (key == "MAXVAL") header >> pam.maxval;
    else header >> key;  // TUPLTYPE's value
  }
  const size_t bytesPerSample = pam.maxval > 255 ? 2 : 1;
  const size_t count = size_t(pam.width) * size_t(pam.height) * size_t(pam.depth);
  const size_t start = end + 7;
  if (bytes.size() != start + count * bytesPerSample) return false;
  pam.samples.resize(count);
  for (size_t i = 0; i < count; ++i)
    pam.samples[i] = bytesPerSample == 2 ? (uint32_t(bytes[start + 2 * i]) << 8) | bytes[start + 2 * i + 1]
                                         : bytes[start + i];
  return true;
}

enum class Pattern { smooth, noise };

struct PeerCase {
  const char* name;
  int width, height, channels;
  bool wide;
  bool rawTiles;          // --compression none
  Pattern pattern;
  bool peerDecodeFaulty;  // oiiotool's own reader is wrong for this file
  bool alphaFaulty;       // oiiotool's writer stored alpha wrongly
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

// The picture given to oiiotool, as a lossless TIFF.
std::string sourceCommand(const PeerCase& c, const std::string& path) {
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  const std::string n = std::to_string(c.channels);
  std::string pattern =
      c.pattern == Pattern::smooth
          ? "--pattern fill:topleft=0,0,0,1:topright=1,0,0,0.2:bottomleft=0,1,0,0.6:bottomright=0,0,1,0 " + size +
                " " + n
          : "--pattern noise:type=uniform:min=0:max=1:seed=7 " + size + " " + n;
  return "oiiotool " + pattern + " -d " + (c.wide ? "uint16" : "uint8") + " -o '" + path + "'";
}

class OiiotoolTiled : public ::testing::TestWithParam<PeerCase> {};

// Our reading of an oiiotool file equals the source picture (16-bit: the
// host value of each stored sample) and, where its reader is sound, its
// own decode.
TEST_P(OiiotoolTiled, SamePixelsAsThePeer) {
  if (!haveOiiotool()) GTEST_SKIP() << "oiiotool not installed";
  const PeerCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string source = dir.file("source.tif"), iff = dir.file("peer.iff");
  ASSERT_TRUE(run(sourceCommand(c, source)));
  ASSERT_TRUE(run("oiiotool '" + source + "'" + (c.rawTiles ? " --compression none" : "") + " -o '" + iff + "'"));

  Dump truth, peer;
  ASSERT_TRUE(dumpPixels(source, c.width, c.height, truth));
  ASSERT_EQ(truth.channels, c.channels);
  const bool comparePeer = !c.peerDecodeFaulty;
  if (comparePeer) {
    ASSERT_TRUE(dumpPixels(iff, c.width, c.height, peer));
  }

  aiffhost::Outcome out = aiffhost::readPath(FilterMain, iff, {});
  ASSERT_EQ(out.result, 0) << out.hostError;
  EXPECT_TRUE(out.ledger.clean());
  EXPECT_EQ(out.unsetSamples, 0u);
  const aiffhost::Image& im = out.image;
  ASSERT_EQ(im.width, c.width);
  ASSERT_EQ(im.height, c.height);
  ASSERT_EQ(im.channels, c.channels);
  ASSERT_EQ(im.mode, c.wide ? kModeRgb16 : kModeRgb);
  const int compared = c.alphaFaulty ? 3 : c.channels;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      for (int ch = 0; ch < compared; ++ch) {
        const uint32_t ours = im.sample(x, y, ch);
        const uint32_t want = c.wide ? hostWide(truth.at(x, y, ch)) : truth.at(x, y, ch);
        ASSERT_EQ(ours, want) << "source at x " << x << " y " << y << " c " << ch;
        if (comparePeer) {
          const uint32_t theirs = c.wide ? hostWide(peer.at(x, y, ch)) : peer.at(x, y, ch);
          ASSERT_LE(ours > theirs ? ours - theirs : theirs - ours, 1u)
              << "oiiotool's decode at x " << x << " y " << y << " c " << ch;
        }
      }
}

// `iffhost read` to PAM gives the same pixels: 8-bit as the source, 16-bit
// within one step of it (the host's range holds half the stored values).
TEST_P(OiiotoolTiled, IffhostReadGivesTheSamePixels) {
  if (!haveOiiotool()) GTEST_SKIP() << "oiiotool not installed";
  const PeerCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string source = dir.file("source.tif"), iff = dir.file("peer.iff"), pamPath = dir.file("ours.pam");
  ASSERT_TRUE(run(sourceCommand(c, source)));
  ASSERT_TRUE(run("oiiotool '" + source + "'" + (c.rawTiles ? " --compression none" : "") + " -o '" + iff + "'"));
  Dump truth;
  ASSERT_TRUE(dumpPixels(source, c.width, c.height, truth));
  ASSERT_TRUE(run(std::string("'") + IFFHOST_PATH + "' --quiet read '" + iff + "' '" + pamPath + "'"));
  Pam pam;
  ASSERT_TRUE(readPam(pamPath, pam));
  ASSERT_EQ(pam.width, c.width);
  ASSERT_EQ(pam.height, c.height);
  ASSERT_EQ(pam.depth, c.channels);
  ASSERT_EQ(pam.maxval, c.wide ? 65535u : 255u);
  const int compared = c.alphaFaulty ? 3 : c.channels;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      for (int ch = 0; ch < compared; ++ch) {
        const uint32_t stored = truth.at(x, y, ch), ours = pam.at(x, y, ch);
        if (!c.wide) {
          ASSERT_EQ(ours, stored) << "x " << x << " y " << y << " c " << ch;
          continue;
        }
        ASSERT_EQ(ours, storedWide(hostWide(stored))) << "x " << x << " y " << y << " c " << ch;
        ASSERT_LE(ours > stored ? ours - stored : stored - ours, 1u) << "x " << x << " y " << y << " c " << ch;
      }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OiiotoolTiled,
    ::testing::Values(
        PeerCase{"rgb8_100x70", 100, 70, 3, false, false, Pattern::smooth, false, false},
        PeerCase{"rgba8_100x70", 100, 70, 4, false, false, Pattern::smooth, false, false},
        PeerCase{"rgb8_noise_100x70", 100, 70, 3, false, false, Pattern::noise, false, false},
        PeerCase{"rgb8_raw_100x70", 100, 70, 3, false, true, Pattern::smooth, false, false},
        PeerCase{"rgba8_raw_130x65", 130, 65, 4, false, true, Pattern::noise, false, false},
        PeerCase{"rgb16_100x70", 100, 70, 3, true, false, Pattern::smooth, false, false},
        PeerCase{"rgb16_noise_100x70", 100, 70, 3, true, false, Pattern::noise, false, false},
        PeerCase{"rgb16_raw_100x70", 100, 70, 3, true, true, Pattern::smooth, false, false},
        PeerCase{"rgba16_raw_100x70", 100, 70, 4, true, true, Pattern::smooth, false, false},
        PeerCase{"rgba8_65x1", 65, 1, 4, false, false, Pattern::smooth, false, false},
        PeerCase{"rgba8_many_tiles_700x500", 700, 500, 4, false, false, Pattern::smooth, false, false},
        PeerCase{"rgb8_noise_many_tiles_513x260", 513, 260, 3, false, false, Pattern::noise, false, false},
        // Its writer swaps alpha's bytes here: colour is compared, alpha read without harm.
        PeerCase{"rgba16_coded_100x70", 100, 70, 4, true, false, Pattern::smooth, false, true},
        // The last tile lacks its pad bytes: read whole, compared with the source.
        PeerCase{"rgb8_65x1", 65, 1, 3, false, false, Pattern::smooth, true, false},
        PeerCase{"rgb8_1x1", 1, 1, 3, false, false, Pattern::smooth, true, false},
        PeerCase{"rgb8_65x65", 65, 65, 3, false, false, Pattern::smooth, true, false},
        PeerCase{"rgb8_raw_65x65", 65, 65, 3, false, true, Pattern::noise, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged peer files, made by cutting a good one at every length and by
// flipping each of its bytes past the file header: each is refused or read,
// and no block ever reaches outside its buffer or the image.
TEST(OiiotoolTiledDamage, DamagedFilesAreRefusedOrReadWithoutHarm) {
  if (!haveOiiotool()) GTEST_SKIP() << "oiiotool not installed";
  TempDir dir;
  PeerCase c{"rgb8_67x66", 67, 66, 3, false, false, Pattern::smooth, false, false};
  const std::string source = dir.file("source.tif"), iff = dir.file("peer.iff");
  ASSERT_TRUE(run(sourceCommand(c, source)));
  ASSERT_TRUE(run("oiiotool '" + source + "' -o '" + iff + "'"));
  const std::vector<uint8_t> whole = readBytes(iff);
  ASSERT_GT(whole.size(), 64u);
  auto expectNoHarm = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    const int fd = memoryFile(bytes);
    ASSERT_GE(fd, 0);
    aiffhost::Outcome out = aiffhost::readFile(FilterMain, fd, {});
    close(fd);
    EXPECT_TRUE(out.ledger.clean()) << "result " << out.result;
    for (const std::string& p : out.ledger.problems) ADD_FAILURE() << p;
  };
  for (size_t length = 0; length < whole.size(); ++length)
    expectNoHarm(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(length)),
                 "first " + std::to_string(length) + " bytes");
  for (size_t at = 56; at < whole.size(); ++at)
    for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
      std::vector<uint8_t> bytes = whole;
      bytes[at] ^= flip;
      expectNoHarm(bytes, "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
    }
}

}  // namespace
}  // namespace tiledtest
