// The tile run-length encoder against the packets it must produce and
// against a plain transcription of its rules; the masks of equal
// neighbours it walks, the vector loop against the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "write/tile_encoder.h"
#include "write/tile_scans.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The rules as written, one step at a time: a run wherever two equal
// neighbours start, a literal up to the next such pair, pieces of 128.
Bytes referencePack(const Bytes& plane) {
  Bytes out;
  size_t n = plane.size(), i = 0;
  while (i < n) {
    if (n - i >= 2 && plane[i] == plane[i + 1]) {
      size_t length = 0;
      while (i + length < n && plane[i + length] == plane[i]) ++length;
      for (size_t left = length; left > 0;) {
        size_t c = std::min<size_t>(left, 128);
        out.push_back(uint8_t(0x80 | (c - 1)));
        out.push_back(plane[i]);
        left -= c;
      }
      i += length;
    } else {
      size_t k = 1, j = i + 1;
      while (j < n && !(j + 1 < n && plane[j] == plane[j + 1])) {
        ++k;
        ++j;
      }
      while (k > 0) {
        size_t c = std::min<size_t>(k, 128);
        out.push_back(uint8_t(c - 1));
        out.insert(out.end(), plane.begin() + long(i), plane.begin() + long(i + c));
        i += c;
        k -= c;
      }
    }
  }
  return out;
}

Bytes pack(const Bytes& plane) {
  Bytes out(2 * plane.size() + 16, 0xEE);
  // No code reaches this limit (2 * count at most), so none is given up.
  uint32_t length = packTileRunsWithin(plane.data(), uint32_t(plane.size()), out.data(), 0xFFFFFFFFu);
  EXPECT_LE(length, 2 * plane.size()) << "code longer than the room a plane is given";
  for (size_t i = length; i < out.size(); ++i)
    EXPECT_EQ(out[i], 0xEE) << "wrote past its code at " << i;
  out.resize(length);
  return out;
}

Bytes repeated(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes ascending(size_t count) {
  Bytes b(count);
  for (size_t i = 0; i < count; ++i) b[i] = uint8_t(i * 7 + 1);  // no equal neighbours
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct Example {
  const char* name;
  Bytes plane;
  Bytes code;
};

TEST(TileEncoder, CodesTheDocumentedExamples) {
  Bytes lit128 = ascending(128), lit129 = ascending(129);
  std::vector<Example> examples = {
      {"literal then pair", {'a', 'b', 'c', 'c'}, {0x01, 'a', 'b', 0x81, 'c'}},
      {"two different bytes", {'a', 'b'}, {0x01, 'a', 'b'}},
      {"one byte", {'v'}, {0x00, 'v'}},
      {"run of 2", repeated(2, 9), {0x81, 9}},
      {"run of 128", repeated(128, 9), {0xFF, 9}},
      {"run of 129 ends in a run of one", repeated(129, 9), {0xFF, 9, 0x80, 9}},
      {"run of 130", repeated(130, 9), {0xFF, 9, 0x81, 9}},
      {"run of 256", repeated(256, 9), {0xFF, 9, 0xFF, 9}},
      {"pair then lone last byte", {'a', 'a', 'b'}, {0x81, 'a', 0x00, 'b'}},
      {"lone byte between pairs", {'a', 'a', 'b', 'c', 'c'}, {0x81, 'a', 0x00, 'b', 0x81, 'c'}},
      {"literal stops before the pair", {'a', 'b', 'c', 'c', 'd'},
       {0x01, 'a', 'b', 0x81, 'c', 0x00, 'd'}},
      {"literal of 128", lit128, concat({{0x7F}, lit128})},
      {"literal of 129 splits as 128 + 1", lit129,
       concat({{0x7F}, Bytes(lit129.begin(), lit129.begin() + 128), {0x00, lit129[128]}})},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(pack(e.plane), e.code);
  }
}

TEST(TileEncoder, OneColourTilePlaneIs32FullRuns) {
  Bytes code = pack(repeated(4096, 0x42));
  ASSERT_EQ(code.size(), 64u);
  for (size_t i = 0; i < 64; i += 2) {
    EXPECT_EQ(code[i], 0xFF);
    EXPECT_EQ(code[i + 1], 0x42);
  }
}

TEST(TileEncoder, PlaneWithoutEqualNeighboursIs32FullLiterals) {
  Bytes plane = ascending(4096);
  Bytes code = pack(plane);
  ASSERT_EQ(code.size(), 4096u + 32u);
  for (size_t p = 0; p < 32; ++p) EXPECT_EQ(code[p * 129], 0x7F) << "packet " << p;
}

// Every plane of up to 10 bytes over three values: each place a run may
// start or end, and every length of literal between.
TEST(TileEncoder, MatchesReferenceOnEverySmallPlane) {
  for (size_t n = 1; n <= 10; ++n) {
    size_t total = 1;
    for (size_t i = 0; i < n; ++i) total *= 3;
    Bytes plane(n);
    for (size_t code = 0; code < total; ++code) {
      // The pattern's base-3 digits, one per byte of the plane.
      size_t digits = code;
      for (uint8_t& b : plane) {
        b = uint8_t(digits % 3);
        digits /= 3;
      }
      ASSERT_EQ(pack(plane), referencePack(plane)) << "n " << n << " pattern " << code;
    }
  }
}

// Long planes with runs of every length around the 128 limit.
TEST(TileEncoder, MatchesReferenceOnRandomPlanes) {
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    size_t n = 1 + random() % 4096;
    int runChance = int(random() % 100);
    Bytes plane;
    while (plane.size() < n) {
      uint8_t v = uint8_t(random() % 4);
      size_t length = int(random() % 100) < runChance ? 1 + random() % 300 : 1;
      for (size_t i = 0; i < length && plane.size() < n; ++i) plane.push_back(v);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(pack(plane), referencePack(plane));
  }
}

// The scans look at several bytes at once: a lone equal pair, and the end
// of a run, at every position of planes up to 40 bytes long.
TEST(TileEncoder, MatchesReferenceWhereverAPairOrARunEnds) {
  for (size_t n = 2; n <= 40; ++n)
    for (size_t at = 0; at + 1 < n; ++at) {
      Bytes pair = ascending(n);
      pair[at + 1] = pair[at];
      Bytes run = ascending(n);
      for (size_t i = 0; i <= at + 1; ++i) run[i] = 0xAA;
      SCOPED_TRACE("n " + std::to_string(n) + " at " + std::to_string(at));
      ASSERT_EQ(pack(pair), referencePack(pair));
      ASSERT_EQ(pack(run), referencePack(run));
    }
}

// A code given up at its limit: below the limit it is the whole code, at or
// above it a prefix that stops within kPackOvershoot bytes past the limit.
// Limits around the code's length and around packet edges.
TEST(TileEncoder, BoundedCodeIsTheCodeOrAPrefixGivenUpAtItsLimit) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    size_t n = 1 + random() % 2000;
    Bytes plane(n);
    int runChance = int(random() % 100);
    for (size_t i = 0; i < n; ++i)
      plane[i] = i > 0 && int(random() % 100) < runChance ? plane[i - 1] : uint8_t(random() % 5);
    const Bytes full = referencePack(plane);
    std::vector<uint32_t> limits = {0, 1, 2, uint32_t(full.size()) - 1, uint32_t(full.size()),
                                    uint32_t(full.size()) + 1, uint32_t(random() % (full.size() + 1))};
    for (uint32_t limit : limits) {
      SCOPED_TRACE("round " + std::to_string(round) + " limit " + std::to_string(limit));
      Bytes out(full.size() + 2 * kPackOvershoot + 16, 0xEE);
      uint32_t length = packTileRunsWithin(plane.data(), uint32_t(n), out.data(), limit);
      if (full.size() < limit) {
        ASSERT_EQ(length, full.size());
      } else {
        ASSERT_GE(length, limit);
        ASSERT_LE(length, size_t(limit) + kPackOvershoot);
      }
      ASSERT_TRUE(std::equal(out.begin(), out.begin() + length, full.begin())) << "not a prefix of the code";
      for (size_t i = length; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "wrote past its code at " << i;
    }
  }
}

// ---- the masks of equal neighbours
// 65 bytes: the 64 pairs of one mask.
std::vector<uint8_t> pairsBytes(std::mt19937& random, int values) {
  std::vector<uint8_t> bytes(kScanPairs + 1);
  for (uint8_t& b : bytes) b = uint8_t(random() % unsigned(values));
  return bytes;
}

TEST(TileScans, PlainMaskSetsExactlyTheEqualPairs) {
  std::vector<uint8_t> bytes(kScanPairs + 1);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  EXPECT_EQ(equalNeighboursPlain(bytes.data(), kScanPairs), 0u);
  for (uint32_t j = 0; j < kScanPairs; ++j) {
    SCOPED_TRACE("pair " + std::to_string(j));
    std::vector<uint8_t> one = bytes;
    one[j + 1] = one[j];
    EXPECT_EQ(equalNeighboursPlain(one.data(), kScanPairs), uint64_t{1} << j);
    // Fewer pairs: the bits from there on stay clear.
    EXPECT_EQ(equalNeighboursPlain(one.data(), j), 0u);
  }
  std::vector<uint8_t> flat(kScanPairs + 1, 7);
  EXPECT_EQ(equalNeighboursPlain(flat.data(), kScanPairs), ~uint64_t{0});
}

TEST(TileScans, FastMaskIsThePlainMask) {
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> bytes = pairsBytes(random, 1 + round % 4);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(equalNeighbours(bytes.data()), equalNeighboursPlain(bytes.data(), kScanPairs));
#if defined(__SSE2__)
    ASSERT_EQ(equalNeighboursVector(bytes.data()), equalNeighboursPlain(bytes.data(), kScanPairs));
#endif
  }
}

}  // namespace
