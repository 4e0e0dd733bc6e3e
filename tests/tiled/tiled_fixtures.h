// Tiled "FOR4" "CIMG" files made in test code: pictures in the file's own
// sample range, tiles cut from them raw or run-length coded, depth tiles,
// and the whole file around them.
#ifndef AIFF_TESTS_TILED_TILED_FIXTURES_H
#define AIFF_TESTS_TILED_TILED_FIXTURES_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/iff_builder.h"

namespace tiledtest {

using testiff::Bytes;

// A picture as the file holds it: host channels 0..C-1 (red, green, blue,
// alpha) in the file's range (0..255 or 0..65535), rows top first, plus an
// optional depth per pixel.
struct Picture {
  int width = 0, height = 0;
  int colorChannels = 3;
  bool wide = false;
  std::vector<uint32_t> samples;  // (y * width + x) * colorChannels + c
  std::vector<float> depths;      // y * width + x; empty when none

  uint32_t& at(int x, int y, int c) {
    return samples[(static_cast<size_t>(y) * width + x) * colorChannels + c];
  }
  uint32_t at(int x, int y, int c) const {
    return samples[(static_cast<size_t>(y) * width + x) * colorChannels + c];
  }
  float depth(int x, int y) const { return depths[static_cast<size_t>(y) * width + x]; }
  uint32_t maxValue() const { return wide ? 65535u : 255u; }
};

// A picture of horizontal runs of random length, so that coded tiles come
// out shorter than raw ones.
inline Picture runsPicture(int width, int height, int channels, bool wide, unsigned seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.colorChannels = channels;
  p.wide = wide;
  p.samples.resize(static_cast<size_t>(width) * height * channels);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (int c = 0; c < channels; ++c) {
      uint32_t value = 0;
      int left = 0;
      for (int x = 0; x < width; ++x) {
        if (left-- <= 0) {
          value = rng() % (p.maxValue() + 1);
          left = static_cast<int>(rng() % 12);
        }
        p.at(x, y, c) = value;
      }
    }
  return p;
}

// A tile's rectangle in file terms: rows counted from the bottom.
struct TileRect {
  int x1, y1, x2, y2;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
};

// The tile grid a writer would use: `size` x `size` tiles from the bottom
// left, in rows of tiles from the bottom.
inline std::vector<TileRect> tileGrid(int width, int height, int size) {
  std::vector<TileRect> rects;
  for (int y = 0; y < height; y += size)
    for (int x = 0; x < width; x += size)
      rects.push_back({x, y, std::min(x + size, width) - 1, std::min(y + size, height) - 1});
  return rects;
}

// Stored sample of tile position k at file row yb (from the bottom).
inline uint32_t storedSample(const Picture& p, int x, int yb, int k) {
  return p.at(x, p.height - 1 - yb, p.colorChannels - 1 - k);
}

// Raw colour data: interleaved, bottom row first, positions in reverse
// channel order, 16-bit high byte first.
inline Bytes rawColorData(const Picture& p, const TileRect& r) {
  Bytes d;
  for (int yb = r.y1; yb <= r.y2; ++yb)
    for (int x = r.x1; x <= r.x2; ++x)
      for (int k = 0; k < p.colorChannels; ++k) {
        uint32_t v = storedSample(p, x, yb, k);
        if (p.wide) d.push_back(uint8_t(v >> 8));
        d.push_back(uint8_t(v));
      }
  return d;
}

// The decoded bytes of a coded colour tile: one plane per position, bottom
// row first; 16-bit: all high bytes, then all low bytes.
inline Bytes colorPlanes(const Picture& p, const TileRect& r) {
  Bytes high, low;
  for (int k = 0; k < p.colorChannels; ++k)
    for (int yb = r.y1; yb <= r.y2; ++yb)
      for (int x = r.x1; x <= r.x2; ++x) {
        uint32_t v = storedSample(p, x, yb, k);
        if (p.wide) {
          high.push_back(uint8_t(v >> 8));
          low.push_back(uint8_t(v));
        } else {
          high.push_back(uint8_t(v));
        }
      }
  high.insert(high.end(), low.begin(), low.end());
  return high;
}

// A plain encoder of the tile packets: runs of 3 or more as run packets
// (0x80 | count - 1, value), everything else as literals (count - 1, bytes).
inline Bytes encodeRuns(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  Bytes literal;
  auto flush = [&] {
    if (literal.empty()) return;
    out.push_back(uint8_t(literal.size() - 1));
    out.insert(out.end(), literal.begin(), literal.end());
    literal.clear();
  };
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && in[i + run] == in[i] && run < 128) ++run;
    if (run >= 3) {
      flush();
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.push_back(in[i]);
      i += run;
    } else {
      literal.push_back(in[i++]);
      if (literal.size() == 128) flush();
    }
  }
  flush();
  return out;
}

inline Bytes floatBytesLE(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

// Raw depth data: little-endian floats, bottom row first.
inline Bytes rawDepthData(const Picture& p, const TileRect& r) {
  Bytes d;
  for (int yb = r.y1; yb <= r.y2; ++yb)
    for (int x = r.x1; x <= r.x2; ++x) testiff::putBytes(d, floatBytesLE(p.depth(x, p.height - 1 - yb)));
  return d;
}

// Coded depth data's decoded form: four byte planes, least significant first.
inline Bytes depthPlanes(const Picture& p, const TileRect& r) {
  Bytes raw = rawDepthData(p, r);
  size_t n = raw.size() / 4;
  Bytes planes(raw.size());
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < 4; ++k) planes[k * n + i] = raw[4 * i + k];
  return planes;
}

inline Bytes tileChunk(const char* id, const TileRect& r, const Bytes& data) {
  return testiff::tile(id, uint16_t(r.x1), uint16_t(r.y1), uint16_t(r.x2), uint16_t(r.y2), data);
}

enum class Coding { raw, coded };

// Coded data only when it comes out shorter than raw (a reader takes data
// at least as long as the raw size to be raw), as a writer does.
inline Bytes smallerOf(const Bytes& raw, const Bytes& coded) {
  return coded.size() < raw.size() ? coded : raw;
}

inline Bytes colorTile(const Picture& p, const TileRect& r, Coding coding) {
  Bytes raw = rawColorData(p, r);
  return tileChunk("RGBA", r, coding == Coding::raw ? raw : smallerOf(raw, encodeRuns(colorPlanes(p, r))));
}

inline Bytes depthTile(const Picture& p, const TileRect& r, Coding coding) {
  Bytes raw = rawDepthData(p, r);
  return tileChunk("ZBUF", r, coding == Coding::raw ? raw : smallerOf(raw, encodeRuns(depthPlanes(p, r))));
}

// The header a picture needs.
inline testiff::Tbhd headerFor(const Picture& p) {
  testiff::Tbhd h;
  h.width = uint32_t(p.width);
  h.height = uint32_t(p.height);
  h.flags = (p.colorChannels == 4 ? 3u : 1u) | (p.depths.empty() ? 0u : 4u);
  h.sampleSize = p.wide ? 1 : 0;
  return h;
}

// A whole file: "FOR4" "CIMG" with the header and a "TBMP" group of chunks.
inline Bytes tiledFile(const testiff::Tbhd& header, const Bytes& chunks) {
  return testiff::group("FOR4", "CIMG",
                        testiff::concat({testiff::tbhd(header), testiff::group("FOR4", "TBMP", chunks, 4)}), 4);
}

// Where the first chunk of the tile group starts: just past "TBMP".
inline uint32_t tileGroupStart(const Bytes& file) {
  for (size_t i = 12; i + 4 <= file.size(); ++i)
    if (std::memcmp(file.data() + i, "TBMP", 4) == 0) return uint32_t(i + 4);
  return 0;
}

// Every tile of the grid, colour (then depth when the picture has it) per tile.
inline Bytes allTiles(const Picture& p, int tileSize, Coding coding) {
  Bytes chunks;
  for (const TileRect& r : tileGrid(p.width, p.height, tileSize)) {
    testiff::putBytes(chunks, colorTile(p, r, coding));
    if (!p.depths.empty()) testiff::putBytes(chunks, depthTile(p, r, coding));
  }
  return chunks;
}

// The host's value of a stored 16-bit sample.
inline uint32_t hostWide(uint32_t stored) { return (stored * 32768u + 32767u) / 65535u; }

}  // namespace tiledtest

#endif  // AIFF_TESTS_TILED_TILED_FIXTURES_H
