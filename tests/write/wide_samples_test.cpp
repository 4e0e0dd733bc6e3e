// 16-bit host samples to stored bytes: every 16-bit value through the
// formula, and the vector loops against the plain ones at every length
// around their 8- and 16-sample steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "write/wide_samples.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(WideSamples, StoredValuesOfTheHostRange) {
  EXPECT_EQ(storedWideSample(0), 0);
  EXPECT_EQ(storedWideSample(1), 2);
  EXPECT_EQ(storedWideSample(16384), 32768);
  EXPECT_EQ(storedWideSample(32767), 65533);
  EXPECT_EQ(storedWideSample(32768), 65535);
}

// All 65536 values, then every length up to 40 from an odd address.
TEST(WideSamples, VectorRowsAreThePlainRows) {
  Bytes samples(2 * 65536 + 1);
  for (uint32_t v = 0; v < 65536; ++v) {
    const uint16_t s = uint16_t(v);
    std::memcpy(&samples[1 + 2 * v], &s, 2);
  }
  auto check = [&](const uint8_t* from, uint32_t count) {
    Bytes high(count + 1, 0xEE), low(count + 1, 0xEE), plainHigh = high, plainLow = low;
    splitWideRow(from, count, high.data(), low.data());
    splitWideRowPlain(from, count, plainHigh.data(), plainLow.data());
    ASSERT_EQ(high, plainHigh);
    ASSERT_EQ(low, plainLow);
    Bytes pairs(2 * count + 1, 0xEE), plainPairs = pairs;
    storeWideRow(from, count, pairs.data());
    storeWideRowPlain(from, count, plainPairs.data());
    ASSERT_EQ(pairs, plainPairs);
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, from + 2 * i, 2);
      const uint16_t s = storedWideSample(v);
      ASSERT_EQ(plainHigh[i], s >> 8);
      ASSERT_EQ(plainLow[i], s & 0xFF);
      ASSERT_EQ(plainPairs[2 * i], s >> 8);
      ASSERT_EQ(plainPairs[2 * i + 1], s & 0xFF);
    }
  };
  check(samples.data() + 1, 65536);
  for (uint32_t count = 0; count <= 40; ++count) {
    SCOPED_TRACE(count);
    check(samples.data() + 1 + 2 * 16000, count);
  }
}

}  // namespace
