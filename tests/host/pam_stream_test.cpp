// iffhost's PAM stream, which writes a large read's rows while the read goes
// on, against the file the finished image saves as: whatever order the rows
// arrive in, however often they change, and whichever never fill.
#if defined(AIFF_HAVE_IFFHOST_IO) && !defined(_WIN32)

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "image_files.h"
#include "pam_stream.h"
#include "support/temp_files.h"

namespace {

using aiffhost::Image;
using aiffhost::TakenArea;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One exchange: the area, and the channels it sets.
struct Take {
  TakenArea area;
  int firstChannel;
};

// Sets the area's samples to random values, as the host's exchange would.
void fill(Image& im, const Take& t, std::mt19937& rng) {
  const uint32_t max = im.mode == kModeBitmap ? 1 : im.mode == kModeRgb16 ? 32768 : 255;
  for (int32_t y = t.area.top; y < t.area.bottom; ++y)
    for (int32_t x = t.area.left; x < t.area.right; ++x)
      for (int32_t c = 0; c < t.area.channels; ++c) im.setSample(x, y, t.firstChannel + c, rng() % (max + 1));
}

// Rows [top, bottom) whole, `step` rows at a time, top first (a planar read).
std::vector<Take> rowsDown(const Image& im, int32_t step) {
  std::vector<Take> takes;
  for (int32_t y = 0; y < im.height; y += step)
    takes.push_back({{y, std::min(im.height, y + step), 0, im.width, im.channels}, 0});
  return takes;
}

// Tiles of `side` pixels, the bottom row of tiles first, each channel on its
// own (a tiled read of a picture that stores its channels apart).
std::vector<Take> tilesUp(const Image& im, int32_t side) {
  std::vector<Take> takes;
  for (int32_t top = (im.height - 1) / side * side; top >= 0; top -= side)
    for (int32_t left = 0; left < im.width; left += side)
      for (int32_t c = 0; c < im.channels; ++c)
        takes.push_back({{top, std::min(im.height, top + side), left, std::min(im.width, left + side), 1}, c});
  return takes;
}

TEST(PamStream, TheFileIsTheFinishedImagesWhateverTheOrderOfItsRows) {
  struct Mode {
    const char* name;
    int16_t mode;
    int32_t width, height, channels;
  } modes[] = {
      {"rgb", kModeRgb, 120, 150, 3},  // rows written from the image itself
      {"gray", kModeGrayscale, 97, 150, 1},
      {"rgb16 with alpha", kModeRgb16, 70, 140, 4},
      {"indexed", kModeIndexed, 131, 150, 1},
      {"bitmap", kModeBitmap, 203, 150, 1},  // rows end inside a byte
  };
  enum class Order { rowsDown, tilesUp, rewritten, neverFilled, repeated };
  const Order orders[] = {Order::rowsDown, Order::tilesUp, Order::rewritten, Order::neverFilled, Order::repeated};
  const char* const orderNames[] = {"rows down", "tiles up", "rewritten", "never filled", "repeated"};
  const testsupport::ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  std::mt19937 rng(7);
  for (const Mode& m : modes) {
    for (Order order : orders) {
      SCOPED_TRACE(std::string(m.name) + ", " + orderNames[static_cast<int>(order)]);
      Image im;
      im.mode = m.mode, im.width = m.width, im.height = m.height, im.channels = m.channels;
      im.alphaChannel = m.channels == 4 ? 3 : -1;
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) im.palette[c][i] = uint8_t(rng());
      im.allocate();
      std::vector<Take> takes = order == Order::tilesUp ? tilesUp(im, 64) : rowsDown(im, 7);
      if (order == Order::rewritten)  // rows already written change again, twice
        for (int i = 0; i < 2; ++i) takes.push_back({{10, 60, 5, im.width / 2, im.channels}, 0});
      if (order == Order::neverFilled)  // a band of rows misses one channel or some pixels
        for (Take& t : takes)
          if (t.area.top >= 30 && t.area.top < 60) t.area.right = im.width - 3;
      if (order == Order::repeated) {  // the same rows twice before the rest: counts run ahead
        std::vector<Take> twice(takes.begin(), takes.begin() + 20);
        takes.insert(takes.begin() + 20, twice.begin(), twice.end());
      }

      const std::string streamed = scratch.path() + "/streamed.pam", saved = scratch.path() + "/saved.pam";
      iffhost::FileError error;
      {
        iffhost::PamStream stream(0, 2000);  // every picture streamed, in bands of a few rows
        const aiffhost::ReadWatch watch = stream.watchFor(streamed);
        watch.allocated(im);
        ASSERT_TRUE(stream.active());
        for (const Take& t : takes) {
          watch.before(t.area);
          fill(im, t, rng);
          watch.after(t.area);
        }
        ASSERT_TRUE(stream.finish(im, error)) << error.words;
      }
      ASSERT_TRUE(iffhost::saveImage(im, saved, iffhost::ImageFormat::pam, error)) << error.words;
      EXPECT_TRUE(slurp(streamed) == slurp(saved));
    }
  }
}

TEST(PamStream, SmallPicturesAreLeftToTheSave) {
  static_assert(iffhost::PamStream::kLargeBytes > 320 * 200 * 3);
  const testsupport::ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  Image im;
  im.mode = kModeRgb, im.width = 320, im.height = 200, im.channels = 3;
  im.allocate();
  iffhost::PamStream stream;
  stream.watchFor(scratch.path() + "/small.pam").allocated(im);
  EXPECT_FALSE(stream.active());
}

}  // namespace

#endif
