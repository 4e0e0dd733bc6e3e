// The tile writer through FilterMain and the test host: the tile grid, the
// coding, raw tiles, 16-bit samples, expanded documents and alignment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "write/write_session.h"

namespace {

using aiffhost::Image;
using writetest::Bytes;
using writetest::WriteSession;
using writetest::WrittenFile;

struct Saved {
  std::unique_ptr<WriteSession> session;
  WrittenFile file;
};

// Saves `image` with the write operation alone; the file must be well
// formed and the host's services left as they were.
Saved save(const Image& image) {
  Saved s{std::make_unique<WriteSession>(image), {}};
  EXPECT_EQ(s.session->run(), 0);
  const aiffhost::Ledger& ledger = s.session->host.ledger;
  EXPECT_TRUE(ledger.clean()) << (ledger.problems.empty() ? "buffers held" : ledger.problems.front());
  s.file = s.session->parsed();
  EXPECT_EQ(s.file.error, "");
  return s;
}

Bytes runsOf(uint8_t value, int pieces) {
  Bytes b;
  for (int i = 0; i < pieces; ++i) {
    b.push_back(0xFF);
    b.push_back(value);
  }
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// One colour: each plane is 32 runs of 128, channels stored blue first.
TEST(TileWriter, OneColourTileCodesAsRuns) {
  WrittenFile f = save(writetest::solidImage(kModeRgb, 64, 64, {10, 20, 30})).file;
  ASSERT_EQ(f.tiles.size(), 1u);
  EXPECT_EQ(f.tiles[0].size, 200u);
  EXPECT_EQ(f.tiles[0].data, concat({runsOf(30, 32), runsOf(20, 32), runsOf(10, 32)}));
  EXPECT_TRUE(f.tiles[0].padding.empty());
}

// Coding would grow the tile: it is stored raw, interleaved, bottom row
// first, and fetched a second time in that layout.
TEST(TileWriter, NoiseTileIsStoredRawAndFetchedTwice) {
  Image image = writetest::makeImage(kModeRgb, 64, 64, 3, writetest::noise);
  Saved saved = save(image);
  const WrittenFile& f = saved.file;
  WriteSession* session = saved.session.get();
  ASSERT_EQ(f.tiles.size(), 1u);
  EXPECT_EQ(f.tiles[0].size, 3u * 4096u + 8u);
  const Bytes& d = f.tiles[0].data;
  ASSERT_EQ(d.size(), 3u * 4096u);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(d[size_t((y * 64 + x) * 3 + k)], image.sample(x, 63 - y, 2 - k))
            << "file row " << y << " column " << x << " position " << k;
  auto ex = writetest::pluginExchanges(session->host.log);
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].rowStride, 64);
  EXPECT_EQ(ex[0].channelStride, 4096);
  EXPECT_EQ(ex[0].sampleStride, 1);
  EXPECT_EQ(ex[1].rowStride, 3 * 64);
  EXPECT_EQ(ex[1].channelStride, 1);
  EXPECT_EQ(ex[1].sampleStride, 3);
}

// Coded exactly as long as raw is raw; one byte shorter is coded.
TEST(TileWriter, CodesOnlyWhenStrictlyShorter) {
  // 4 x 1, raw 12: planes "a a a a" (2), "a b c d" (5) and "a b c d" (5).
  Image equal = writetest::makeImage(kModeRgb, 4, 1, 3, [](int32_t x, int32_t, int32_t c) {
    return c == 2 ? 7u : uint32_t(x * 3 + 1);
  });
  WrittenFile f = save(equal).file;
  ASSERT_EQ(f.tiles.size(), 1u);
  EXPECT_EQ(f.tiles[0].size, 12u + 8u);
  EXPECT_EQ(f.tiles[0].data, Bytes({7, 1, 1, 7, 4, 4, 7, 7, 7, 7, 10, 10}));
  // Planes "a a a a", "a a a a", "a b c d": 9 bytes.
  Image shorter = writetest::makeImage(kModeRgb, 4, 1, 3, [](int32_t x, int32_t, int32_t c) {
    return c == 0 ? uint32_t(x * 3 + 1) : 7u;
  });
  f = save(shorter).file;
  ASSERT_EQ(f.tiles.size(), 1u);
  EXPECT_EQ(f.tiles[0].data, Bytes({0x83, 7, 0x83, 7, 0x03, 1, 4, 7, 10}));
}

// The grid starts at the bottom row; host rows run the other way.
TEST(TileWriter, CutsA100By70ImageIntoFourTilesFromTheBottom) {
  Saved saved = save(writetest::makeImage(kModeRgb, 100, 70, 3, writetest::noise));
  const WrittenFile& f = saved.file;
  WriteSession* session = saved.session.get();
  struct Expected {
    uint16_t left, top, lastColumn, lastRow;
    int16_t hostTop, hostBottom;
  } expected[] = {{0, 0, 63, 63, 6, 70}, {64, 0, 99, 63, 6, 70}, {0, 64, 63, 69, 0, 6},
                  {64, 64, 99, 69, 0, 6}};
  ASSERT_EQ(f.tiles.size(), 4u);
  EXPECT_EQ(f.tileCount, 4);
  auto ex = writetest::pluginExchanges(session->host.log);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("tile " + std::to_string(i));
    const auto& t = f.tiles[i];
    EXPECT_EQ(t.left, expected[i].left);
    EXPECT_EQ(t.top, expected[i].top);
    EXPECT_EQ(t.lastColumn, expected[i].lastColumn);
    EXPECT_EQ(t.lastRow, expected[i].lastRow);
    ASSERT_GE(ex.size(), 2 * i + 1);
    // Noise tiles are raw: two exchanges each.
    for (size_t j = 2 * i; j < 2 * i + 2; ++j) {
      EXPECT_EQ(ex[j].top, expected[i].hostTop);
      EXPECT_EQ(ex[j].bottom, expected[i].hostBottom);
      EXPECT_EQ(ex[j].left, expected[i].left);
      EXPECT_EQ(ex[j].right, expected[i].lastColumn + 1);
    }
  }
  using P = std::pair<int32_t, int32_t>;
  EXPECT_EQ(session->host.log.progress, (std::vector<P>{{0, 70}, {64, 70}}));
  EXPECT_EQ(session->host.log.abortChecks, 2);
}

TEST(TileWriter, CutsA65By1ImageIntoTwoTiles) {
  WrittenFile f = save(writetest::makeImage(kModeRgb, 65, 1, 3, writetest::noise)).file;
  ASSERT_EQ(f.tiles.size(), 2u);
  EXPECT_EQ(f.tiles[0].left, 0);
  EXPECT_EQ(f.tiles[0].lastColumn, 63);
  EXPECT_EQ(f.tiles[1].left, 64);
  EXPECT_EQ(f.tiles[1].lastColumn, 64);
  EXPECT_EQ(f.tiles[1].data.size(), 3u);  // one pixel, raw
}

// 16-bit host values 32768, 16384 and 1 are stored as FF FF, 80 00, 00 02.
TEST(TileWriter, Maps16BitSamplesIntoTheFileRange) {
  {
    SCOPED_TRACE("raw tile, high byte first");
    WrittenFile f = save(writetest::solidImage(kModeRgb16, 1, 1, {32768, 16384, 1})).file;
    ASSERT_EQ(f.tiles.size(), 1u);
    EXPECT_EQ(f.sampleSize, 1);
    EXPECT_EQ(f.tiles[0].data, Bytes({0x00, 0x02, 0x80, 0x00, 0xFF, 0xFF}));
  }
  {
    SCOPED_TRACE("coded tile, high byte planes then low byte planes");
    WrittenFile f = save(writetest::solidImage(kModeRgb16, 64, 64, {32768, 16384, 1})).file;
    ASSERT_EQ(f.tiles.size(), 1u);
    EXPECT_EQ(f.tiles[0].data, concat({runsOf(0x00, 32), runsOf(0x80, 32), runsOf(0xFF, 32),
                                       runsOf(0x02, 32), runsOf(0x00, 32), runsOf(0xFF, 32)}));
  }
}

// Every host value survives the two mappings: stored s = (v * 65535 +
// 16384) >> 15, taken back by the host as (s * 32768 + 32767) / 65535.
TEST(TileWriter, Every16BitValueComesBackThroughTheHostMapping) {
  Image image = writetest::makeImage(kModeRgb16, 129, 255, 4, [](int32_t x, int32_t y, int32_t c) {
    return uint32_t((y * 129 + x) * 4 + c) % 32769u;
  });
  writetest::DecodedImage d = writetest::decodeWrittenFile(save(image).file);
  ASSERT_EQ(d.error, "");
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      for (int32_t c = 0; c < 4; ++c) {
        uint32_t s = d.at(uint32_t(x), uint32_t(y), uint32_t(c));
        ASSERT_EQ((s * 32768u + 32767u) / 65535u, image.sample(x, y, c)) << x << "," << y << "," << c;
      }
}

// Mixed tiles of every kind decode back to the document, in every colour
// layout, on sizes off the 64 grid.
TEST(TileWriter, EveryColourLayoutDecodesToTheDocument) {
  struct Case {
    int16_t mode;
    int32_t channels, width, height;
  } cases[] = {{kModeRgb, 3, 130, 67}, {kModeRgb, 4, 67, 130}, {kModeRgb16, 3, 65, 65},
               {kModeRgb16, 4, 129, 3}, {kModeRgb, 3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " channels " + std::to_string(c.channels) + " " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    uint32_t top = c.mode == kModeRgb16 ? 32768 : 255;
    // Left half noise (raw tiles), right half bands (coded tiles).
    Image image = writetest::makeImage(c.mode, c.width, c.height, c.channels,
                                       [&](int32_t x, int32_t y, int32_t ch) {
                                         uint32_t v = x < 64 ? writetest::noise(x, y, ch) * 97u
                                                             : uint32_t(y / 5 * 40 + ch * 3);
                                         return v % (top + 1);
                                       });
    WrittenFile f = save(image).file;
    EXPECT_EQ(f.flags, c.channels == 4 ? 3u : 1u);
    writetest::DecodedImage d = writetest::decodeWrittenFile(f);
    ASSERT_EQ(d.error, "");
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        for (int32_t ch = 0; ch < c.channels; ++ch) {
          uint32_t v = image.sample(x, y, ch);
          uint32_t stored = c.mode == kModeRgb16 ? ((v * 65535u + 16384u) >> 15) & 0xFFFF : v;
          ASSERT_EQ(d.at(uint32_t(x), uint32_t(y), uint32_t(ch)), stored) << x << "," << y << "," << ch;
        }
  }
}

// Data of 13 bytes: size field 21, then three zero bytes.
TEST(TileWriter, PadsTheDataToAMultipleOfFour) {
  // 8 x 1: planes "a b c c c c c c" (5), one value (2), "x y z w w w w w" (6).
  Image image = writetest::makeImage(kModeRgb, 8, 1, 3, [](int32_t x, int32_t, int32_t c) {
    if (c == 1) return 9u;
    if (c == 2) return x < 2 ? uint32_t(x + 1) : 3u;
    return x < 3 ? uint32_t(x + 20) : 30u;
  });
  WrittenFile f = save(image).file;
  ASSERT_EQ(f.tiles.size(), 1u);
  EXPECT_EQ(f.tiles[0].size, 21u);
  EXPECT_EQ(f.tiles[0].padding, Bytes({0, 0, 0}));
}

// Every file ends on a chunk boundary, and both lengths count to it.
TEST(TileWriter, FinishLengthsCountToTheLastChunk) {
  for (int32_t width : {1, 2, 3, 5, 63, 64, 65, 127}) {
    SCOPED_TRACE("width " + std::to_string(width));
    Saved saved = save(writetest::makeImage(kModeRgb, width, 3, 3, writetest::noise));
    const WrittenFile& f = saved.file;
    WriteSession* session = saved.session.get();
    size_t size = session->bytes().size();
    EXPECT_EQ(size % 4, 0u);
    EXPECT_EQ(f.formLength, size - 8);
    EXPECT_EQ(f.groupLength, size - 60);
    for (const auto& t : f.tiles)
      for (uint8_t pad : t.padding) EXPECT_EQ(pad, 0);
  }
}

// No rows: no abort check, no progress, no chunk, a frame of no tiles.
TEST(TileWriter, ImageOfNoRowsHasNoTiles) {
  Saved saved = save(writetest::solidImage(kModeRgb, 10, 0, {1, 2, 3}));
  const WrittenFile& f = saved.file;
  WriteSession* session = saved.session.get();
  EXPECT_TRUE(f.tiles.empty());
  EXPECT_EQ(f.tileCount, 0);
  EXPECT_EQ(session->host.log.abortChecks, 0);
  EXPECT_TRUE(session->host.log.progress.empty());
  EXPECT_TRUE(writetest::pluginExchanges(session->host.log).empty());
}

// The tile writer alone on a document of no columns: every row of tiles is
// checked and reported, but there is no tile to write.
TEST(TileWriter, ImageOfNoColumnsReportsEveryRowOfTiles) {
  WriteSession session(writetest::solidImage(kModeRgb, 0, 130, {1, 2, 3}));
  session.host.prepareWrite();
  session.host.params().channelCount = 3;
  session.host.params().sampleBits = 8;
  EXPECT_EQ(session.writeTiles(), 0);
  EXPECT_EQ(session.host.log.abortChecks, 3);
  EXPECT_EQ(session.host.log.progress.size(), 3u);
  EXPECT_TRUE(session.bytes().empty());
  EXPECT_EQ(writetest::pixelDataOf(session.host.params()), nullptr);
  EXPECT_TRUE(session.host.ledger.clean());
}

struct ExpandedCase {
  const char* name;
  Image image;
  std::function<std::vector<uint32_t>(int32_t, int32_t)> rgb;  // expected (r, g, b)
  int16_t sampleBits;
  int32_t tileRowStride;  // of the first tile's fetch
};

// Bitmap, grayscale and indexed documents travel in the host's form and
// are stored as 8-bit red, green, blue.
TEST(TileWriter, ExpandsBitmapGrayAndIndexedDocuments) {
  Image indexed = writetest::makeImage(kModeIndexed, 70, 66, 1, [](int32_t x, int32_t y, int32_t) {
    return uint32_t(x * 3 + y) % 7;
  });
  for (int i = 0; i < 256; ++i) {
    indexed.palette[0][i] = uint8_t(i * 40);
    indexed.palette[1][i] = uint8_t(i * 40 + 1);
    indexed.palette[2][i] = uint8_t(255 - i);
  }
  std::vector<ExpandedCase> cases = {
      {"grayscale",
       writetest::makeImage(kModeGrayscale, 70, 66, 1,
                            [](int32_t x, int32_t y, int32_t) { return uint32_t(x * 7 + y * 3) & 0xFF; }),
       [](int32_t x, int32_t y) {
         uint32_t g = uint32_t(x * 7 + y * 3) & 0xFF;
         return std::vector<uint32_t>{g, g, g};
       },
       8, 64},
      {"indexed", indexed,
       [](int32_t x, int32_t y) {
         uint32_t i = uint32_t(x * 3 + y) % 7;
         return std::vector<uint32_t>{(i * 40) & 0xFF, (i * 40 + 1) & 0xFF, 255 - i};
       },
       8, 64},
      {"bitmap",
       writetest::makeImage(kModeBitmap, 70, 66, 1,
                            [](int32_t x, int32_t y, int32_t) { return uint32_t((x / 3 + y) & 1); }),
       [](int32_t x, int32_t y) {
         uint32_t v = ((x / 3 + y) & 1) ? 0 : 255;  // set bits are black
         return std::vector<uint32_t>{v, v, v};
       },
       1, 8},
  };
  for (ExpandedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Saved saved = save(c.image);
    const WrittenFile& f = saved.file;
    WriteSession* session = saved.session.get();
    EXPECT_EQ(f.flags, 1u);
    EXPECT_EQ(f.sampleSize, 0);
    ASSERT_EQ(f.tiles.size(), 4u);
    writetest::DecodedImage d = writetest::decodeWrittenFile(f);
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.channels, 3u);
    for (int32_t y = 0; y < 66; ++y)
      for (int32_t x = 0; x < 70; ++x) {
        std::vector<uint32_t> rgb = c.rgb(x, y);
        for (uint32_t ch = 0; ch < 3; ++ch)
          ASSERT_EQ(d.at(uint32_t(x), uint32_t(y), ch), rgb[ch]) << x << "," << y << "," << ch;
      }
    auto ex = writetest::pluginExchanges(session->host.log);
    ASSERT_FALSE(ex.empty());
    EXPECT_EQ(ex.size(), 4u) << "one fetch per tile: raw tiles are interleaved from the planes";
    for (const auto& e : ex) {
      EXPECT_EQ(e.sampleBits, c.sampleBits);
      EXPECT_EQ(e.firstChannel, 0);
      EXPECT_EQ(e.lastChannel, 0);
      EXPECT_GT(e.rowStride, 0) << "never an empty block";
    }
    EXPECT_EQ(ex[0].rowStride, c.tileRowStride);
    EXPECT_EQ(ex[1].rowStride, c.sampleBits == 1 ? 1 : 6);  // the 6-column edge tile
  }
}

// A grayscale document of noise is stored raw from its expanded planes.
TEST(TileWriter, RawExpandedTileIsInterleavedFromItsPlanes) {
  Image image = writetest::makeImage(kModeGrayscale, 5, 2, 1, [](int32_t x, int32_t y, int32_t) {
    return uint32_t(x * 10 + y * 100);
  });
  WrittenFile f = save(image).file;
  ASSERT_EQ(f.tiles.size(), 1u);
  Bytes expected;
  for (int32_t y = 1; y >= 0; --y)
    for (int32_t x = 0; x < 5; ++x) expected.insert(expected.end(), 3, uint8_t(x * 10 + y * 100));
  EXPECT_EQ(f.tiles[0].data, expected);
}

}  // namespace
