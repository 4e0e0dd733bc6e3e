// The registration property list as the built library carries it: read
// from its ".pipl" section and checked byte for byte against the table of
// properties a host expects.
#include <gtest/gtest.h>

#if defined(__ELF__)

#include <cstdint>
#include <string>
#include <vector>

#include "resources/elf_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A four-character code as stored: a little-endian number whose big-endian
// reading is the code, so the characters come backwards.
Bytes code(const char* text) {
  return {uint8_t(text[3]), uint8_t(text[2]), uint8_t(text[1]), uint8_t(text[0])};
}
// Characters in reading order, as extension codes and strings are stored.
Bytes chars(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes le16s(std::initializer_list<uint16_t> values) {
  Bytes b;
  for (uint16_t v : values) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  return b;
}
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct Property {
  const char* key;
  Bytes data;  // the data proper
};

// The nineteen properties, in file order.
const std::vector<Property>& expectedProperties() {
  static const std::vector<Property> properties = {
      {"kind", code("XQPR")},
      {"vers", le32(0x00010000)},
      {"prty", le32(0)},
      {"host", chars("    ")},
      {"name", join({{26}, chars("$$$/QX/Format/Name/IFF=IFF"), {0}})},
      {"mode", {0xF0, 0x10, 0x00, 0x00}},
      {"RdTy", join({code("IFF "), code("    "), code("ILBM"), code("    ")})},
      {"fmTC", join({code("IFF "), code("XQPK")})},
      {"8664", join({chars("FilterMain"), {0, 0}})},
      {"RdEx", chars("iff tdi ")},
      {"WrEx", chars("iff ")},
      {"WrTy", join({code("IFF "), code("    ")})},
      {"fftT", join({code("AIFF"), code("    ")})},
      {"fftE", chars("iff ")},
      {"fmtf", {0x30, 0x00, 0x00, 0x00}},
      {"mxch", le16s({1, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0})},
      {"mxsz", le16s({30000, 30000})},
      {"fmip", le32(0)},
      {"FXMF", join({le32(1), le32(1071), le32(0), code("IFF ")})},
  };
  return properties;
}

Bytes builtPropertyList() {
  Bytes file, section;
  std::string error;
  EXPECT_TRUE(elftest::readFile(AIFF_PLUGIN_PATH, file, error)) << error;
  EXPECT_TRUE(elftest::sectionBytes(file, ".pipl", section, error)) << error;
  return section;
}

Bytes slice(const Bytes& bytes, size_t at, size_t count) {
  if (at > bytes.size() || bytes.size() - at < count) return {};
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

TEST(PropertyList, HoldsTheNineteenPropertiesInOrder) {
  const Bytes list = builtPropertyList();
  ASSERT_EQ(list.size(), 490u);
  EXPECT_EQ(slice(list, 0, 10), join({{1, 0}, le32(0), le32(19)}));

  size_t at = 10;
  for (const Property& p : expectedProperties()) {
    SCOPED_TRACE(testing::Message() << p.key << " at " << at);
    ASSERT_LE(at + 16, list.size());
    EXPECT_EQ(slice(list, at, 4), code("XQPK")) << "vendor";
    EXPECT_EQ(slice(list, at + 4, 4), code(p.key)) << "key";
    EXPECT_EQ(slice(list, at + 8, 4), le32(0)) << "id";
    EXPECT_EQ(slice(list, at + 12, 4), le32(uint32_t(p.data.size()))) << "length";
    at += 16;
    EXPECT_EQ(slice(list, at, p.data.size()), p.data) << "data";
    at += p.data.size();
    const size_t padding = (4 - p.data.size() % 4) % 4;  // counted from the data's start
    EXPECT_EQ(slice(list, at, padding), Bytes(padding, 0)) << "padding";
    at += padding;
  }
  EXPECT_EQ(at, list.size()) << "bytes after the last property";
}

// The list is walked as a host walks it, by its own lengths: every property
// ends on a 4-byte boundary and the count matches what follows.
TEST(PropertyList, LengthsWalkToTheEnd) {
  const Bytes list = builtPropertyList();
  ASSERT_GE(list.size(), 10u);
  const uint32_t count = list[6] | list[7] << 8 | list[8] << 16 | uint32_t(list[9]) << 24;
  size_t at = 10;
  uint32_t walked = 0;
  while (at + 16 <= list.size()) {
    const uint32_t length =
        list[at + 12] | list[at + 13] << 8 | list[at + 14] << 16 | uint32_t(list[at + 15]) << 24;
    at += 16 + (length + 3) / 4 * 4;
    ++walked;
    EXPECT_EQ(at % 4, 10 % 4) << "property " << walked << " is not padded to 4";
  }
  EXPECT_EQ(walked, count);
  EXPECT_EQ(at, list.size());
}

// What the mode mask means: bit 15 - n for mode n, modes 0, 1, 2, 3 and 11.
TEST(PropertyList, AcceptsExactlyTheWrittenModes) {
  const Bytes list = builtPropertyList();
  ASSERT_EQ(list.size(), 490u);
  const size_t modeData = 10 + 4 * (16 + 4) + (16 + 28) + 16;
  ASSERT_EQ(slice(list, modeData - 12, 4), code("mode"));
  const uint16_t mask = uint16_t(list[modeData] << 8 | list[modeData + 1]);
  std::vector<int> modes;
  for (int n = 0; n < 16; ++n)
    if (mask & (1u << (15 - n))) modes.push_back(n);
  EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3, 11}));
}

}  // namespace

#endif  // __ELF__
