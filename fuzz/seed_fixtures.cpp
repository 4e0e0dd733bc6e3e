// Writes the test suite's kinds of fixture as files, one per kind, into the
// directory named on the command line: planar pictures of every colour path
// and body form, and tiled images of every sample form, made by the same
// builders the tests use. fuzz/make_seeds.sh turns them into seed corpora.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "read/ilbm_fixtures.h"
#include "support/iff_builder.h"
#include "tiled/tiled_fixtures.h"

namespace {

using testiff::Bytes;

struct Planar {
  const char* name;
  uint16_t width, height;
  uint8_t planes, masking, compression;
  size_t colours;  // 0: no "CMAP"
  Bytes extra;     // chunks between "BMHD" and "CMAP"
};

Bytes planarFile(const Planar& p) {
  testiff::Bmhd h;
  h.width = p.width;
  h.height = p.height;
  h.planes = p.planes;
  h.masking = p.masking;
  h.compression = p.compression;
  const uint32_t rowBytes = planartest::planeRowBytesFor(p.width);
  const std::vector<uint32_t> pixels = planartest::patternPixels(p.width, p.height, p.planes);
  std::vector<uint8_t> mask(size_t(p.width) * p.height, 1);
  Bytes body = planartest::planarBody(pixels, p.width, p.height, p.planes, p.masking == 1 ? &mask : nullptr);
  if (p.compression == 1) body = planartest::packBody(body, rowBytes);
  planartest::Colours colours = planartest::distinctColours(p.colours);
  if (p.colours == 2 && p.planes == 1) colours = {{255, 255, 255}, {0, 0, 0}};
  return planartest::ilbmFile(h, colours, body, p.extra);
}

struct Tiled {
  const char* name;
  int width, height, channels;
  bool wide, depth;
  tiledtest::Coding coding;
};

Bytes tiledFile(const Tiled& t) {
  tiledtest::Picture p = tiledtest::runsPicture(t.width, t.height, t.channels, t.wide, 7);
  if (t.depth)
    for (int i = 0; i < t.width * t.height; ++i) p.depths.push_back(1.0f + float(i % 17) * 0.25f);
  return tiledtest::tiledFile(tiledtest::headerFor(p), tiledtest::allTiles(p, 64, t.coding));
}

bool save(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_fixtures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<Planar> planar = {
      {"bitmap.iff", 37, 5, 1, 0, 0, 2, {}},
      {"bitmap_packed.iff", 70, 9, 1, 0, 1, 2, {}},
      {"indexed4_packed.iff", 33, 7, 4, 0, 1, 16, {}},
      {"indexed8.iff", 20, 6, 8, 0, 0, 256, {}},
      {"indexed5_mask.iff", 18, 4, 5, 1, 1, 32, {}},
      {"rgb24_packed.iff", 21, 5, 24, 0, 1, 0, {}},
      {"rgb24.iff", 9, 3, 24, 0, 0, 0, {}},
      {"ham6.iff", 24, 4, 6, 0, 1, 16, planartest::camg(0x800)},
      {"ham8.iff", 24, 4, 8, 0, 1, 64, planartest::camg(0x800)},
      {"ehb.iff", 16, 3, 6, 0, 0, 32, planartest::camg(0x80)},
      {"dest.iff", 16, 2, 2, 0, 0, 8, planartest::dest(3, 0x0005, 0x0002, 0x00FF)},
  };
  const std::vector<Tiled> tiled = {
      {"rgb8_coded.iff", 100, 70, 3, false, false, tiledtest::Coding::coded},
      {"rgb8_raw.iff", 20, 9, 3, false, false, tiledtest::Coding::raw},
      {"rgba8_coded.iff", 65, 3, 4, false, false, tiledtest::Coding::coded},
      {"rgb16_coded.iff", 30, 12, 3, true, false, tiledtest::Coding::coded},
      {"rgba16_raw.iff", 7, 5, 4, true, false, tiledtest::Coding::raw},
      {"rgb8_depth.iff", 16, 8, 3, false, true, tiledtest::Coding::coded},
      {"rgba16_depth_raw.iff", 6, 4, 4, true, true, tiledtest::Coding::raw},
  };
  bool ok = true;
  for (const Planar& p : planar) ok &= save(dir, p.name, planarFile(p));
  for (const Tiled& t : tiled) ok &= save(dir, t.name, tiledFile(t));

  // A "CAT " container around a planar picture, and a tiled file with a
  // chunk of another kind among its tiles.
  ok &= save(dir, "cat.iff", testiff::group("CAT ", "ILBM", planarFile(planar[2])));
  tiledtest::Picture p = tiledtest::runsPicture(10, 10, 3, false, 3);
  Bytes chunks = testiff::chunk("XTRA", Bytes{1, 2, 3, 4, 5}, 4);
  testiff::putBytes(chunks, tiledtest::allTiles(p, 64, tiledtest::Coding::coded));
  ok &= save(dir, "tiled_other_chunk.iff", tiledtest::tiledFile(tiledtest::headerFor(p), chunks));
  return ok ? 0 : 1;
}
