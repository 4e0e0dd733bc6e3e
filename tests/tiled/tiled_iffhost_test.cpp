// Depth files (no peer writes them) through the command-line host:
// `iffhost info` and `iffhost read` on the worked example.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tiled/temp_dir.h"
#include "tiled/tiled_fixtures.h"

namespace tiledtest {
namespace {

std::string runAndCapture(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The worked example: 100 rows, tile 0..63, depths 2.0, 3.0 and 4.0 in the
// top row give 0, 128 and 255 (16-bit: 0, 16384, 32768, which iffhost saves
// as 0, 32768, 65535).
TEST(TiledIffhost, WorkedExampleDepthThroughIffhost) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    Picture p = runsPicture(64, 100, 3, wide, 9);
    p.depths.assign(64 * 100, 3.0f);
    p.depths[0] = 2.0f;
    p.depths[1] = 3.0f;
    p.depths[2] = 4.0f;
    TempDir dir;
    const std::string iff = dir.file("depth.iff"), pam = dir.file("depth.pam");
    ASSERT_TRUE(writeBytes(iff, tiledFile(headerFor(p), allTiles(p, 64, Coding::coded))));
    const std::string iffhost = std::string("'") + IFFHOST_PATH + "'";

    const std::string info = runAndCapture(iffhost + " info '" + iff + "'");
    EXPECT_NE(info.find("channels: 4"), std::string::npos) << info;
    EXPECT_NE(info.find(wide ? "bits: 16" : "bits: 8"), std::string::npos) << info;

    ASSERT_EQ(std::system((iffhost + " --quiet read '" + iff + "' '" + pam + "'").c_str()), 0);
    const std::vector<uint8_t> bytes = readBytes(pam);
    const std::string text(bytes.begin(), bytes.end());
    const size_t start = text.find("ENDHDR\n");
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(text.find("DEPTH 4\n"), std::string::npos);
    const size_t sampleBytes = wide ? 2 : 1;
    auto depthAt = [&](size_t x) {
      size_t at = start + 7 + (x * 4 + 3) * sampleBytes;
      return wide ? (uint32_t(bytes[at]) << 8) | bytes[at + 1] : uint32_t(bytes[at]);
    };
    EXPECT_EQ(depthAt(0), 0u);
    EXPECT_EQ(depthAt(1), wide ? 32768u : 128u);
    EXPECT_EQ(depthAt(2), wide ? 65535u : 255u);
  }
}

}  // namespace
}  // namespace tiledtest
