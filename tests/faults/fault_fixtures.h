// The files and documents the fault sweeps run over: one for every read
// path (planar bitmap, indexed, masked, 24-plane, hold-and-modify, per-line
// palettes, masks as alpha, raw and
// ByteRun1 bodies, several steps; tiled 8- and 16-bit, raw and coded, with
// depth, several tiles) and every write path (each document kind, several
// rows of tiles, raw and coded tiles).
#ifndef AIFF_TESTS_FAULTS_FAULT_FIXTURES_H
#define AIFF_TESTS_FAULTS_FAULT_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"
#include "read/ilbm_fixtures.h"
#include "read/line_palette_fixtures.h"
#include "read/variant_fixtures.h"
#include "support/iff_builder.h"
#include "tiled/tiled_fixtures.h"

namespace faulttest {

using testiff::Bytes;

struct ReadFixture {
  std::string name;
  Bytes file;
};

// One of each variant kind, each of two or more steps: RGB8 and RGBN
// records, DEEP raw, run-length and delta pixels, ACBM, "VDAT" runs, deep
// ILBM colour of 8 and 16 bits.
inline std::vector<ReadFixture> variantReadFixtures() {
  using namespace varianttest;
  DeepPicture rgba = deepPicture(200, 90, {deepRed, deepGreen, deepBlue, deepAlpha}, 8);
  DeepPicture wide = deepPicture(40, 12, {deepBlue, deepGreen, deepRed}, 16);
  DeepPicture deltas = deltaPicture(200, 90, {deepRed, deepGreen, deepBlue, deepAlpha});
  std::vector<uint32_t> indexed = planartest::patternPixels(700, 200, 5);
  std::vector<uint32_t> columns = columnPixels(1000, 150, 4);
  return {
      {"RGB8 records, three steps", impulseFile(300, 70, false, impulseBody(impulsePixels(300, 70, false), false))},
      {"RGBN records, two steps", impulseFile(300, 70, true, impulseBody(impulsePixels(300, 70, true), true))},
      {"DEEP run-length RGBA, two steps", deepFile(rgba, 1, deepRunLength(rgba, 5))},
      {"DEEP raw 16-bit", deepFile(wide, 0, deepRaw(wide))},
      {"DEEP deltas, two steps", deepFile(deltas, 5, deepDeltas(deltas))},
      {"ACBM, three steps", acbmFile(planartest::picture(700, 200, 5), planartest::distinctColours(32),
                                     acbmBody(indexed, 700, 200, 5))},
      {"vertical word runs, three steps",
       planartest::ilbmFile(planartest::picture(1000, 150, 4, 0, 2), planartest::distinctColours(16),
                            vdatBody(columns, 1000, 150, 4))},
      {"deep ILBM 18 planes", deepIlbmFile(300, 40, 6, true)},
      {"deep ILBM 48 planes, several steps", deepIlbmFile(400, 30, 16, false)},
  };
}

struct PlanarKind {
  const char* name;
  uint16_t width, height;
  uint8_t planes, masking, compression;
  size_t colours;
  Bytes extra;
};

inline Bytes planarFile(const PlanarKind& k) {
  testiff::Bmhd h;
  h.width = k.width;
  h.height = k.height;
  h.planes = k.planes;
  h.masking = k.masking;
  h.compression = k.compression;
  const std::vector<uint32_t> pixels = planartest::patternPixels(k.width, k.height, k.planes);
  std::vector<uint8_t> mask(size_t(k.width) * k.height, 1);
  Bytes body = planartest::planarBody(pixels, k.width, k.height, k.planes, k.masking == 1 ? &mask : nullptr);
  if (k.compression == 1) body = planartest::packBody(body, planartest::planeRowBytesFor(k.width));
  planartest::Colours colours = planartest::distinctColours(k.colours);
  if (k.planes == 1) colours = {{255, 255, 255}, {0, 0, 0}};
  return planartest::ilbmFile(h, colours, body, k.extra);
}

// A chunky "PBM " picture: rows of index bytes, each padded to an even
// length, ByteRun1-packed row by row when asked.
inline Bytes chunkyFile(uint16_t width, uint16_t height, bool packed) {
  testiff::Bmhd h;
  h.width = width;
  h.height = height;
  h.planes = 8;
  h.compression = packed ? 1 : 0;
  const std::vector<uint32_t> values = planartest::patternPixels(width, height, 8);
  const uint32_t rowBytes = (width + 1u) & ~1u;
  Bytes body;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < rowBytes; ++x) body.push_back(x < width ? uint8_t(values[y * width + x]) : 0);
  if (packed) body = planartest::packBody(body, rowBytes);
  return testiff::group("FORM", "PBM ", testiff::concat({testiff::bmhd(h),
                                                        testiff::cmap(planartest::distinctColours(256)),
                                                        testiff::chunk("BODY", body)}));
}

struct TiledKind {
  const char* name;
  int width, height, channels;
  bool wide, depth;
  tiledtest::Coding coding;
};

inline Bytes tiledFile(const TiledKind& k) {
  tiledtest::Picture p = tiledtest::runsPicture(k.width, k.height, k.channels, k.wide, 11);
  if (k.depth)
    for (int i = 0; i < k.width * k.height; ++i) p.depths.push_back(float(i % 23) * 0.5f);
  return tiledtest::tiledFile(tiledtest::headerFor(p), tiledtest::allTiles(p, 32, k.coding));
}

// A step holds at most 64 KiB of rows: 4000 columns of 24 planes give two
// rows a step, 1000 rows of a 700-column bitmap 368.
inline std::vector<ReadFixture> readFixtures() {
  const PlanarKind planar[] = {
      {"bitmap raw", 40, 6, 1, 0, 0, 2, {}},
      {"bitmap ByteRun1, three steps", 700, 1000, 1, 0, 1, 2, {}},
      {"indexed ByteRun1", 33, 7, 4, 0, 1, 16, {}},
      {"indexed with mask", 18, 4, 5, 1, 0, 32, {}},
      {"24 planes, three steps", 4000, 5, 24, 0, 1, 0, {}},
      {"hold-and-modify", 24, 4, 6, 0, 1, 16, planartest::camg(0x800)},
      {"32 planes with a mask", 19, 5, 32, 1, 1, 0, {}},
      {"24 planes, mask as alpha", 21, 5, 24, 1, 1, 0, {}},
      {"hold-and-modify with a mask", 24, 4, 6, 1, 1, 16, planartest::camg(0x800)},
      {"per-line palette PCHG", 37, 9, 5, 0, 1, 32,
       planartest::pchgChunk(true, 0, 12, planartest::someLineChanges(true))},
      {"per-line palette SHAM, hold-and-modify", 24, 4, 6, 0, 1, 16,
       testiff::concat({planartest::camg(0x800), planartest::colourSetChunk("SHAM", planartest::rowColourSets(4))})},
  };
  const TiledKind tiled[] = {
      {"tiled 8-bit coded, 2 x 2 tiles", 40, 40, 3, false, false, tiledtest::Coding::coded},
      {"tiled 8-bit RGBA raw", 20, 9, 4, false, false, tiledtest::Coding::raw},
      {"tiled 16-bit coded", 33, 12, 3, true, false, tiledtest::Coding::coded},
      {"tiled 8-bit with depth, two passes", 35, 33, 3, false, true, tiledtest::Coding::coded},
  };
  std::vector<ReadFixture> out;
  for (const PlanarKind& k : planar) out.push_back({k.name, planarFile(k)});
  out.push_back({"chunky ByteRun1", chunkyFile(41, 9, true)});
  for (const TiledKind& k : tiled) out.push_back({k.name, tiledFile(k)});
  for (ReadFixture& f : variantReadFixtures()) out.push_back(f);
  return out;
}

struct WriteFixture {
  std::string name;
  aiffhost::Image document;
};

// A document whose samples alternate runs and noise, so that some tiles are
// coded and some stored raw.
inline aiffhost::Image document(int16_t mode, int32_t width, int32_t height, int32_t channels) {
  aiffhost::Image doc;
  doc.mode = mode;
  doc.width = width;
  doc.height = height;
  doc.channels = channels;
  doc.alphaChannel = channels == 4 ? 3 : -1;
  for (int i = 0; i < 256; ++i) {
    doc.palette[0][i] = uint8_t(i * 7);
    doc.palette[1][i] = uint8_t(255 - i);
    doc.palette[2][i] = uint8_t(i * 13 + 5);
  }
  doc.allocate();
  uint32_t s = 99;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < (mode == kModeBitmap ? 1 : channels); ++c) {
        s = s * 1103515245u + 12345u;
        const bool noisy = x >= 64;  // the right-hand tiles do not code smaller
        uint32_t v = noisy ? (s >> 9) : uint32_t((y / 5) * 31 + c * 17);
        if (mode == kModeBitmap) v &= 1;
        else if (mode == kModeRgb16) v %= 32769;
        else v &= 0xFF;
        doc.setSample(x, y, c, v);
      }
  return doc;
}

inline std::vector<WriteFixture> writeFixtures() {
  return {
      {"bitmap", document(kModeBitmap, 70, 66, 1)},
      {"grayscale", document(kModeGrayscale, 80, 20, 1)},
      {"indexed", document(kModeIndexed, 65, 70, 1)},
      {"RGB, 2 x 2 tiles", document(kModeRgb, 100, 70, 3)},
      {"RGBA", document(kModeRgb, 70, 10, 4)},
      {"RGB 16-bit", document(kModeRgb16, 66, 65, 3)},
      {"RGBA 16-bit", document(kModeRgb16, 20, 20, 4)},
  };
}

}  // namespace faulttest

#endif  // AIFF_TESTS_FAULTS_FAULT_FIXTURES_H
