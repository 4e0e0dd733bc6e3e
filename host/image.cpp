// The host's in-memory image.
#include <cstring>

#include "host.h"

namespace aiffhost {

uint64_t imageBytes(int16_t mode, uint32_t width, uint32_t height, uint32_t channels) {
  uint64_t rowBytes;
  if (mode == kModeBitmap)
    rowBytes = (uint64_t{width} + 7) / 8;
  else
    rowBytes = uint64_t{width} * channels * (mode == kModeRgb16 ? 2u : 1u);
  return rowBytes * height;
}

int32_t Image::bitsPerSample() const {
  if (mode == kModeBitmap) return 1;
  return mode == kModeRgb16 ? 16 : 8;
}

size_t Image::rowBytes() const {
  return static_cast<size_t>(imageBytes(mode, static_cast<uint32_t>(width), 1,
                                        static_cast<uint32_t>(channels)));
}

void Image::allocate() { pixels = ZeroedBuffer<uint8_t>(byteSize()); }

uint32_t Image::sample(int32_t x, int32_t y, int32_t c) const {
  const uint8_t* r = row(y);
  switch (bitsPerSample()) {
    case 1:
      return (r[x >> 3] >> (7 - (x & 7))) & 1u;
    case 16: {
      uint16_t v;
      std::memcpy(&v, r + (static_cast<size_t>(x) * channels + c) * 2, 2);
      return v;
    }
    default:
      return r[static_cast<size_t>(x) * channels + c];
  }
}

void Image::setSample(int32_t x, int32_t y, int32_t c, uint32_t v) {
  uint8_t* r = row(y);
  switch (bitsPerSample()) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      if (v)
        r[x >> 3] |= bit;
      else
        r[x >> 3] &= static_cast<uint8_t>(~bit);
      break;
    }
    case 16: {
      const uint16_t s = static_cast<uint16_t>(v);
      std::memcpy(r + (static_cast<size_t>(x) * channels + c) * 2, &s, 2);
      break;
    }
    default:
      r[static_cast<size_t>(x) * channels + c] = static_cast<uint8_t>(v);
  }
}

}  // namespace aiffhost
