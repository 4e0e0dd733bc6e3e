// Zeroed buffers of every size class: from calloc, mapped, and mapped on a
// large-page boundary to whole large pages (where a wrong trim of the
// mapping would leave part of the buffer unmapped or release a neighbour).
#include "zeroed_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using aiffhost::ZeroedBuffer;

constexpr size_t kMiB = size_t{1} << 20;

TEST(ZeroedBuffer, EverySizeIsZeroWritableAndKeptOnGrowth) {
  for (size_t bytes : {size_t{1}, kMiB - 1, kMiB, 8 * kMiB - 1, 8 * kMiB, 8 * kMiB + 1, 10 * kMiB + 4093}) {
    SCOPED_TRACE(bytes);
    ZeroedBuffer<uint8_t> a(bytes), b(bytes);
    ASSERT_EQ(a.size(), bytes);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](uint8_t v) { return v == 0; }));
    // Two buffers side by side, each filled to its last byte: neither may
    // overlap the other.
    std::fill(a.begin(), a.end(), uint8_t{0x5A});
    std::fill(b.begin(), b.end(), uint8_t{0xA5});
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](uint8_t v) { return v == 0x5A; }));
    a.resize(bytes + 3 * kMiB);
    EXPECT_TRUE(std::all_of(a.begin(), a.begin() + bytes, [](uint8_t v) { return v == 0x5A; }));
    EXPECT_TRUE(std::all_of(a.begin() + bytes, a.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0xA5; }));
  }
}

}  // namespace
