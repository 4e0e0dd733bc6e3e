// The registration property list as the built library carries it, found
// and decoded the way a host finds it (the loader's reader of the ".pipl"
// section and its parser, which refuses bad lengths and nonzero padding),
// and checked for what each property says, in order.
#include <gtest/gtest.h>

#if defined(__ELF__)

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_loader.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes builtPropertyBytes() {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(aiffhost::readPiplBytes(AIFF_PLUGIN_PATH, bytes, error)) << error;
  return bytes;
}

aiffhost::Pipl builtPropertyList() {
  aiffhost::Pipl list;
  std::string error;
  EXPECT_TRUE(aiffhost::parsePipl(builtPropertyBytes(), list, error)) << error;
  return list;
}

// Each property: its key, the length of its data, and what it says in the
// host's words.
struct Expected {
  const char* key;
  size_t length;
  const char* says;
};

const Expected kProperties[] = {
    {"kind", 4, "plug-in kind: \"XQPR\" (file format)"},
    {"vers", 4, "version: 1.0"},
    {"prty", 4, "priority: 0"},
    {"host", 4, "host: \"    \""},
    {"name", 28, "name: \"$$$/QX/Format/Name/IFF=IFF\""},
    {"mode", 4, "colour modes: bitmap, grayscale, indexed, rgb, rgb16"},
    {"RdTy", 16, "reads file types: \"IFF \" (creator \"    \"), \"ILBM\" (creator \"    \")"},
    {"fmTC", 8, "file type and creator: \"IFF \" (creator \"XQPK\")"},
    {"8664", 12, "entry point (x86-64): FilterMain"},
    {"RdEx", 8, "reads extensions: .iff, .tdi"},
    {"WrEx", 4, "writes extensions: .iff"},
    {"WrTy", 8, "writes file types: \"IFF \" (creator \"    \")"},
    {"fftT", 8, "file type and creator: \"AIFF\" (creator \"    \")"},
    {"fftE", 4, "extension: .iff"},
    {"fmtf", 4, "format flags: 0x00000030"},
    {"mxch", 32, "largest channel counts: bitmap 1, grayscale 3, rgb 4, rgb16 4 (0 for every other mode)"},
    {"mxsz", 4, "largest image: 30000 rows x 30000 columns"},
    {"fmip", 4, "value: 0"},
    {"FXMF", 16, "fields: 1, 1071, 0, \"IFF \""},
};

TEST(PropertyList, HoldsTheNineteenPropertiesInOrder) {
  const aiffhost::Pipl list = builtPropertyList();
  EXPECT_EQ(list.version, 1);
  EXPECT_EQ(list.reserved, 0u);
  ASSERT_EQ(list.properties.size(), std::size(kProperties));
  const std::vector<std::string> lines = aiffhost::describePipl(list);
  ASSERT_EQ(lines.size(), list.properties.size() + 1);
  EXPECT_EQ(lines[0], "property list version 1, 19 properties");
  for (size_t i = 0; i < list.properties.size(); ++i) {
    const aiffhost::PiplProperty& p = list.properties[i];
    const Expected& e = kProperties[i];
    SCOPED_TRACE(testing::Message() << "property " << i << " " << e.key);
    EXPECT_EQ(p.vendor, "XQPK");
    EXPECT_EQ(p.key, e.key);
    EXPECT_EQ(p.id, 0u);
    EXPECT_EQ(p.data.size(), e.length);
    EXPECT_EQ(lines[i + 1], std::string(e.key) + "  " + e.says);
  }
  std::string entry, error;
  EXPECT_TRUE(aiffhost::checkPipl(list, entry, error)) << error;
  EXPECT_EQ(entry, "FilterMain");
}

// The list is walked as a host walks it, by its own lengths: every property
// ends on a 4-byte boundary, the count matches what follows, and nothing is
// left after the last one.
TEST(PropertyList, LengthsWalkToTheEnd) {
  const Bytes list = builtPropertyBytes();
  ASSERT_EQ(list.size(), 490u);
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
  const aiffhost::Pipl list = builtPropertyList();
  const aiffhost::PiplProperty* mode = nullptr;
  for (const aiffhost::PiplProperty& p : list.properties)
    if (p.key == "mode") mode = &p;
  ASSERT_NE(mode, nullptr);
  ASSERT_GE(mode->data.size(), 2u);
  const uint16_t mask = uint16_t(mode->data[0] << 8 | mode->data[1]);
  std::vector<int> modes;
  for (int n = 0; n < 16; ++n)
    if (mask & (1u << (15 - n))) modes.push_back(n);
  EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3, 11}));
}

}  // namespace

#endif  // __ELF__
