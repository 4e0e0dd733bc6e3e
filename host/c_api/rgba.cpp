// Host images to 8-bit RGBA rows (see rgba.h).
#include "rgba.h"

namespace aiffcapi {

namespace {

// The channels of an rgb or rgb16 image that carry colour, in order: the
// alpha channel is not one of them.
struct ColourChannels {
  int32_t red, green, blue, alpha;  // alpha -1: opaque
};

ColourChannels colourChannels(const aiffhost::Image& image) {
  int32_t colour[3] = {0, 0, 0};
  int32_t found = 0;
  for (int32_t c = 0; c < image.channels && found < 3; ++c)
    if (c != image.alphaChannel) colour[found++] = c;
  if (found < 3) colour[1] = colour[2] = colour[0];  // one colour channel: gray
  const bool hasAlpha = image.alphaChannel >= 0 && image.alphaChannel < image.channels;
  return {colour[0], colour[1], colour[2], hasAlpha ? image.alphaChannel : -1};
}

void putPixel(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

}  // namespace

void toRgba8(const aiffhost::Image& image, uint8_t* out, size_t stride) {
  const ColourChannels cc = colourChannels(image);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = out + stride * static_cast<size_t>(y);
    for (int32_t x = 0; x < image.width; ++x) {
      uint8_t* p = row + 4 * static_cast<size_t>(x);
      switch (image.mode) {
        case kModeBitmap: {
          const uint8_t v = image.sample(x, y, 0) ? 0 : 255;
          putPixel(p, v, v, v, 255);
          break;
        }
        case kModeGrayscale: {
          const uint8_t v = static_cast<uint8_t>(image.sample(x, y, 0));
          putPixel(p, v, v, v, 255);
          break;
        }
        case kModeIndexed: {
          const uint32_t i = image.sample(x, y, 0);
          putPixel(p, image.palette[0][i], image.palette[1][i], image.palette[2][i],
                   static_cast<int32_t>(i) == image.transparentIndex ? 0 : 255);
          break;
        }
        case kModeRgb16:
          putPixel(p, hostSampleTo8(image.sample(x, y, cc.red)), hostSampleTo8(image.sample(x, y, cc.green)),
                   hostSampleTo8(image.sample(x, y, cc.blue)),
                   cc.alpha < 0 ? uint8_t{255} : hostSampleTo8(image.sample(x, y, cc.alpha)));
          break;
        default:
          putPixel(p, static_cast<uint8_t>(image.sample(x, y, cc.red)),
                   static_cast<uint8_t>(image.sample(x, y, cc.green)),
                   static_cast<uint8_t>(image.sample(x, y, cc.blue)),
                   cc.alpha < 0 ? uint8_t{255} : static_cast<uint8_t>(image.sample(x, y, cc.alpha)));
      }
    }
  }
}

}  // namespace aiffcapi
