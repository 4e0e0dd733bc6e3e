// The host's reader of registration properties and of ELF sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "elf_section.h"
#include "plugin_loader.h"

namespace {

using aiffhost::Pipl;
using Bytes = std::vector<uint8_t>;

void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void le16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// A four-character code as the list stores it: reversed.
Bytes code(const char* c) { return {uint8_t(c[3]), uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])}; }
Bytes text(const char* c) { return Bytes(c, c + std::strlen(c)); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct Prop {
  const char* key;
  Bytes data;
};

Bytes pipl(const std::vector<Prop>& props, uint32_t count) {
  Bytes b;
  le16(b, 1);
  le32(b, 0);
  le32(b, count);
  for (const Prop& p : props) {
    b = cat({b, code("XQPK"), code(p.key)});
    le32(b, 0);
    le32(b, static_cast<uint32_t>(p.data.size()));
    b = cat({b, p.data});
    b.resize(b.size() + (4 - p.data.size() % 4) % 4, 0);
  }
  return b;
}

// The plug-in's nineteen properties, in file order.
std::vector<Prop> pluginProperties() {
  Bytes vers, zero, mode{0xF0, 0x10, 0, 0}, mxch, mxsz, fxmf;
  le32(vers, 0x00010000);
  le32(zero, 0);
  for (uint16_t limit : {1, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0}) le16(mxch, limit);
  le16(mxsz, 30000);
  le16(mxsz, 30000);
  le32(fxmf, 1);
  le32(fxmf, 1071);
  le32(fxmf, 0);
  Bytes name = cat({{26}, text("$$$/QX/Format/Name/IFF=IFF"), {0}});
  Bytes entry = cat({text("FilterMain"), {0, 0}});
  return {{"kind", code("XQPR")},
          {"vers", vers},
          {"prty", zero},
          {"host", code("    ")},
          {"name", name},
          {"mode", mode},
          {"RdTy", cat({code("IFF "), code("    "), code("ILBM"), code("    ")})},
          {"fmTC", cat({code("IFF "), code("XQPK")})},
          {"8664", entry},
          {"RdEx", text("iff tdi ")},
          {"WrEx", text("iff ")},
          {"WrTy", cat({code("IFF "), code("    ")})},
          {"fftT", cat({code("AIFF"), code("    ")})},
          {"fftE", text("iff ")},
          {"fmtf", {0x30, 0, 0, 0}},
          {"mxch", mxch},
          {"mxsz", mxsz},
          {"fmip", zero},
          {"FXMF", cat({fxmf, code("IFF ")})}};
}

Bytes goodList() { return pipl(pluginProperties(), 19); }

TEST(PiplParser, DecodesThePluginsList) {
  const Bytes bytes = goodList();
  ASSERT_EQ(bytes.size(), 490u);
  Pipl list;
  std::string error;
  ASSERT_TRUE(aiffhost::parsePipl(bytes, list, error)) << error;
  ASSERT_EQ(list.properties.size(), 19u);
  EXPECT_EQ(list.properties[0].vendor, "XQPK");
  EXPECT_EQ(list.properties[0].key, "kind");
  EXPECT_EQ(list.properties[8].key, "8664");
  EXPECT_EQ(list.properties[8].data.size(), 12u);

  const std::vector<std::string> lines = aiffhost::describePipl(list);
  const char* expected[] = {
      "property list version 1, 19 properties",
      "kind  plug-in kind: \"XQPR\" (file format)",
      "vers  version: 1.0",
      "prty  priority: 0",
      "host  host: \"    \"",
      "name  name: \"$$$/QX/Format/Name/IFF=IFF\"",
      "mode  colour modes: bitmap, grayscale, indexed, rgb, rgb16",
      "RdTy  reads file types: \"IFF \" (creator \"    \"), \"ILBM\" (creator \"    \")",
      "fmTC  file type and creator: \"IFF \" (creator \"XQPK\")",
      "8664  entry point (x86-64): FilterMain",
      "RdEx  reads extensions: .iff, .tdi",
      "WrEx  writes extensions: .iff",
      "WrTy  writes file types: \"IFF \" (creator \"    \")",
      "fftT  file type and creator: \"AIFF\" (creator \"    \")",
      "fftE  extension: .iff",
      "fmtf  format flags: 0x00000030",
      "mxch  largest channel counts: bitmap 1, grayscale 3, rgb 4, rgb16 4 (0 for every other mode)",
      "mxsz  largest image: 30000 rows x 30000 columns",
      "fmip  value: 0",
      "FXMF  fields: 1, 1071, 0, \"IFF \"",
  };
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]);

  std::string entry;
  ASSERT_TRUE(aiffhost::checkPipl(list, entry, error)) << error;
  EXPECT_EQ(entry, "FilterMain");
}

// Each row damages the good list one way.
TEST(PiplParser, RefusesMalformedLists) {
  struct Row {
    const char* name;
    std::function<Bytes()> bytes;
    const char* words;
  };
  auto truncatedTo = [](size_t n) {
    return [n] {
      Bytes b = goodList();
      b.resize(n);
      return b;
    };
  };
  auto withCount = [](uint32_t count) { return [count] { return pipl(pluginProperties(), count); }; };
  const Row rows[] = {
      {"empty", truncatedTo(0), "truncated"},
      {"inside the header", truncatedTo(9), "truncated"},
      {"inside a property head", truncatedTo(25), "truncated"},
      {"inside the name's data", truncatedTo(100), "truncated"},
      {"one byte short", truncatedTo(489), "truncated"},
      {"count one too many", withCount(20), "truncated"},
      {"count one too few", withCount(18), "count mismatch"},
      {"bytes after the last property", [] { Bytes b = goodList(); b.push_back(0); return b; }, "count mismatch"},
      {"a length past the end", [] { Bytes b = goodList(); b[22] = 0xFF, b[23] = 0xFF, b[24] = 0xFF, b[25] = 0xFF;
                                      return b; }, "truncated"},
      {"a nonzero pad byte", [] {
         auto props = pluginProperties();
         props[8].data = cat({text("FilterMain"), {0}});  // 11 bytes, one pad byte
         Bytes b = pipl(props, 19);
         const Bytes needle = text("FilterMain");
         auto at = std::search(b.begin(), b.end(), needle.begin(), needle.end());
         at[11] = 0x55;
         return b;
       }, "bad padding"},
      {"version 2", [] { Bytes b = goodList(); b[0] = 2; return b; }, "version"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Pipl list;
    std::string error;
    EXPECT_FALSE(aiffhost::parsePipl(row.bytes(), list, error));
    EXPECT_NE(error.find(row.words), std::string::npos) << error;
  }
}

TEST(PiplParser, AcceptsShortDataWithZeroPadding) {
  auto props = pluginProperties();
  props[8].data = cat({text("FilterMain"), {0}});
  Pipl list;
  std::string error, entry;
  ASSERT_TRUE(aiffhost::parsePipl(pipl(props, 19), list, error)) << error;
  EXPECT_EQ(list.properties[8].data.size(), 11u);
  EXPECT_TRUE(aiffhost::checkPipl(list, entry, error));
  EXPECT_EQ(entry, "FilterMain");
}

// Well-formed lists a host still must not load.
TEST(PiplCheck, RefusesWhatIsNotAFileFormatPluginWithAnEntryPoint) {
  struct Row {
    const char* name;
    std::function<void(std::vector<Prop>&)> change;
    const char* words;
  };
  const Row rows[] = {
      {"another kind", [](std::vector<Prop>& p) { p[0].data = code("8BFM"); }, "not a file-format plug-in"},
      {"no kind", [](std::vector<Prop>& p) { p.erase(p.begin()); }, "no plug-in kind"},
      {"no entry point", [](std::vector<Prop>& p) { p.erase(p.begin() + 8); }, "no x86-64 entry point"},
      {"unterminated entry name", [](std::vector<Prop>& p) { p[8].data = text("FilterMainXY"); }, "not terminated"},
      {"empty entry name", [](std::vector<Prop>& p) { p[8].data = {0, 0, 0, 0}; }, "empty"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto props = pluginProperties();
    row.change(props);
    Pipl list;
    std::string error, entry;
    ASSERT_TRUE(aiffhost::parsePipl(pipl(props, static_cast<uint32_t>(props.size())), list, error)) << error;
    EXPECT_FALSE(aiffhost::checkPipl(list, entry, error));
    EXPECT_NE(error.find(row.words), std::string::npos) << error;
  }
}

// A minimal ELF64 file: header, the section data, then three section
// headers (null, .shstrtab, .pipl).
struct ElfParts {
  Bytes names = cat({{0}, text(".shstrtab"), {0}, text(".pipl"), {0}});
  Bytes pipl = {1, 2, 3, 4, 5};
};

void le64(Bytes& b, uint64_t v) {
  le32(b, static_cast<uint32_t>(v));
  le32(b, static_cast<uint32_t>(v >> 32));
}

Bytes elfFile(const ElfParts& parts = {}) {
  Bytes f(64, 0);
  std::memcpy(f.data(), "\x7f" "ELF", 4);
  f[4] = 2, f[5] = 1, f[6] = 1;
  const uint64_t namesAt = 64, piplAt = namesAt + parts.names.size();
  const uint64_t shoff = piplAt + parts.pipl.size();
  f = cat({f, parts.names, parts.pipl});
  auto header = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
    Bytes h;
    le32(h, name);
    le32(h, type);
    le64(h, 0);       // flags
    le64(h, 0);       // address
    le64(h, offset);
    le64(h, size);
    while (h.size() < 64) h.push_back(0);
    f = cat({f, h});
  };
  header(0, 0, 0, 0);
  header(1, 3, namesAt, parts.names.size());
  header(11, 1, piplAt, parts.pipl.size());
  for (int i = 0; i < 8; ++i) f[40 + i] = static_cast<uint8_t>(shoff >> (8 * i));
  f[58] = 64, f[60] = 3, f[62] = 1;
  return f;
}

TEST(ElfSection, FindsANamedSection) {
  Bytes out;
  std::string error;
  ASSERT_TRUE(aiffhost::findElfSection(elfFile(), ".pipl", out, error)) << error;
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5}));
}

TEST(ElfSection, RefusesFilesWhoseHeadersReachOutside) {
  struct Row {
    const char* name;
    std::function<void(Bytes&)> patch;
    const char* section;
    const char* words;
  };
  const size_t piplHeader = 64 + 17 + 5 + 2 * 64;
  const Row rows[] = {
      {"not ELF", [](Bytes& f) { f[1] = 'X'; }, ".pipl", "not an ELF"},
      {"32-bit", [](Bytes& f) { f[4] = 1; }, ".pipl", "64-bit"},
      {"section headers past the end", [](Bytes& f) { f[41] = 0x10; }, ".pipl", "outside"},
      {"no sections", [](Bytes& f) { f[60] = 0; }, ".pipl", "missing"},
      {"name table index past the count", [](Bytes& f) { f[62] = 3; }, ".pipl", "missing"},
      {"section data past the end", [&](Bytes& f) { f[piplHeader + 26] = 1; }, ".pipl", "outside"},
      {"section size past the end", [&](Bytes& f) { f[piplHeader + 32 + 7] = 0x80; }, ".pipl", "outside"},
      {"truncated file", [](Bytes& f) { f.resize(100); }, ".pipl", "outside"},
      {"no such section", [](Bytes&) {}, ".rsrc", "no section"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes f = elfFile();
    row.patch(f);
    Bytes out;
    std::string error;
    EXPECT_FALSE(aiffhost::findElfSection(f, row.section, out, error));
    EXPECT_NE(error.find(row.words), std::string::npos) << error;
  }
}

// A file read piece by piece: only the file header, the section headers,
// the name table and the section are asked for, each inside the file; a
// piece that cannot be read ends the search with no section.
TEST(ElfSection, ReadsFourPiecesOfTheFile) {
  const Bytes f = elfFile();
  std::vector<std::pair<uint64_t, size_t>> asked;
  int failAt = 0;
  const aiffhost::ElfFileRead read = [&](uint64_t offset, size_t size, Bytes& out) {
    asked.push_back({offset, size});
    if (int(asked.size()) == failAt) return false;
    EXPECT_LE(offset + size, f.size());
    out.assign(f.begin() + long(offset), f.begin() + long(offset + size));
    return true;
  };
  Bytes out;
  std::string error;
  ASSERT_TRUE(aiffhost::findElfSection(f.size(), read, ".pipl", out, error)) << error;
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5}));
  const uint64_t shoff = 64 + 17 + 5;
  EXPECT_EQ(asked, (std::vector<std::pair<uint64_t, size_t>>{{0, 64}, {shoff, 3 * 64}, {64, 17}, {81, 5}}));
  for (failAt = 1; failAt <= 4; ++failAt) {
    SCOPED_TRACE(failAt);
    asked.clear();
    out.clear();
    EXPECT_FALSE(aiffhost::findElfSection(f.size(), read, ".pipl", out, error));
    EXPECT_EQ(asked.size(), size_t(failAt));
  }
}

#if defined(AIFF_PLUGIN_PATH) && !defined(_WIN32)
// The loader's reads of the plug-in file find the bytes a look at the
// whole file finds.
TEST(ElfSection, LoaderReadsTheSectionOfTheWholeFile) {
  std::FILE* file = std::fopen(AIFF_PLUGIN_PATH, "rb");
  ASSERT_NE(file, nullptr);
  Bytes whole;
  for (int c; (c = std::fgetc(file)) != EOF;) whole.push_back(uint8_t(c));
  std::fclose(file);
  Bytes expected, got;
  std::string error;
  ASSERT_TRUE(aiffhost::findElfSection(whole, ".pipl", expected, error)) << error;
  ASSERT_TRUE(aiffhost::readPiplBytes(AIFF_PLUGIN_PATH, got, error)) << error;
  EXPECT_EQ(got, expected);
}
#endif

}  // namespace
