// The built library exports FilterMain and nothing else.
#include <gtest/gtest.h>

#if defined(__ELF__)

#include <elf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/elf_file.h"

namespace {

TEST(Exports, OnlyFilterMain) {
  std::vector<uint8_t> file;
  std::vector<elftest::DynamicSymbol> symbols;
  std::string error;
  ASSERT_TRUE(elftest::readFile(AIFF_PLUGIN_PATH, file, error)) << error;
  ASSERT_TRUE(elftest::definedDynamicSymbols(file, symbols, error)) << error;
  std::vector<std::string> names;
  for (const elftest::DynamicSymbol& s : symbols) names.push_back(s.name);
  ASSERT_EQ(names, std::vector<std::string>{"FilterMain"});
  EXPECT_EQ(symbols[0].type, STT_FUNC);
  EXPECT_EQ(symbols[0].binding, STB_GLOBAL);
}

// The same question put to nm, as a developer would ask it.
TEST(Exports, NmShowsOneSymbol) {
  FILE* probe = popen("command -v nm", "r");
  char path[512] = {};
  const bool found = probe && std::fgets(path, sizeof path, probe) != nullptr;
  if (probe) pclose(probe);
  if (!found) GTEST_SKIP() << "nm is not installed";

  const std::string command = std::string("nm -D --defined-only '") + AIFF_PLUGIN_PATH + "'";
  FILE* nm = popen(command.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::vector<std::string> lines;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) lines.push_back(text);
  }
  EXPECT_EQ(pclose(nm), 0);
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].substr(lines[0].size() - std::string(" T FilterMain").size()), " T FilterMain");
}

}  // namespace

#endif  // __ELF__
