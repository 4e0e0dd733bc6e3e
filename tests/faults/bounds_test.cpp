// Bounds before allocation: tiny files that claim huge images or tiles must
// not make the plug-in ask the host for more than its row buffers and one
// tile the file can actually fill, nor make a host allocate the image it
// cannot hold: the host library and iffhost refuse it before the first
// continue call.
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/harness/mem_file.h"
#include "../../fuzz/harness/operations.h"
#include "../../fuzz/harness/read_case.h"
#include "support/iff_builder.h"
#include "tiled/tiled_fixtures.h"

namespace faulttest {
namespace {

using testiff::Bytes;

// A planar header of 24 planes and the given size over a body of 10 bytes.
Bytes planarClaim(uint16_t width, uint16_t height) {
  testiff::Bmhd h;
  h.width = width;
  h.height = height;
  h.planes = 24;
  h.compression = 1;
  return testiff::group("FORM", "ILBM", testiff::concat({testiff::bmhd(h), testiff::chunk("BODY", Bytes(10, 0))}));
}

// A tiled header of the given size with `tiles` for its tile group.
Bytes tiledClaim(uint32_t width, uint32_t height, const Bytes& tiles) {
  testiff::Tbhd h;
  h.width = width;
  h.height = height;
  return tiledtest::tiledFile(h, tiles);
}

struct BoundCase {
  const char* name;
  Bytes file;
  bool hostRefuses;  // the image is larger than the fuzz host's limit
  int16_t result;    // the operation's result otherwise
};

Bytes withSize(Bytes chunk, uint32_t size) {
  chunk[4] = uint8_t(size >> 24), chunk[5] = uint8_t(size >> 16), chunk[6] = uint8_t(size >> 8),
  chunk[7] = uint8_t(size);
  return chunk;
}

TEST(Bounds, SmallFilesTakeLittleHostMemory) {
  const Bytes smallTile = testiff::tile("RGBA", 0, 0, 0, 0, {1, 2, 3});
  const BoundCase cases[] = {
      {"planar 30000 x 30000", planarClaim(30000, 30000), true, 0},
      {"planar 65535 x 65535 (more rows than the block can say)", planarClaim(65535, 65535), false, -30501},
      {"tiled 30000 x 30000", tiledClaim(30000, 30000, smallTile), true, 0},
      // Within the host's limit, so the reader meets the tiles:
      {"a tile claiming 16 MB of data", tiledClaim(600, 400, withSize(smallTile, 0x00F800C8)), false, -30501},
      {"a tile claiming 2 GB of data", tiledClaim(600, 400, withSize(smallTile, 0x7FFFFFF0)), false, -30501},
      {"a 600 x 400 coded tile from 2 bytes",
       tiledClaim(600, 400, testiff::tile("RGBA", 0, 0, 599, 399, {0xFF, 7})), false, -30501},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    fuzzcheck::MemFile file(c.file.data(), c.file.size());
    fuzzcheck::Verdict verdict;
    fuzzcheck::CheckedHost checked(verdict);
    checked.memoryBound = fuzzcheck::readMemoryBound(c.file.size());
    checked.host.imageLimit = fuzzcheck::kFuzzImageLimit;
    const fuzzcheck::OperationResult r =
        fuzzcheck::runRead(checked, file.fd(), fuzzcheck::hostModesOf(fuzzcheck::kAllModesBits), -1, verdict);
    EXPECT_TRUE(verdict.ok()) << verdict.text();  // the bound held for every request
    const std::vector<int16_t>& selectors = checked.host.log.selectors;
    const bool continued = std::find(selectors.begin(), selectors.end(), 3) != selectors.end();
    EXPECT_EQ(r.hostStopped, c.hostRefuses);
    if (c.hostRefuses) {
      EXPECT_FALSE(continued);
    } else {
      EXPECT_EQ(r.result, c.result);
    }
    EXPECT_LT(checked.host.ledger.peakBytes, size_t(2) << 20);
  }
}

struct ChildRun {
  int status = -1;
  long maxRssKb = 0;
  std::string stderrText;
};

// Runs iffhost with `args`, its stderr captured, and measures its peak
// resident memory.
ChildRun runIffhost(const std::vector<std::string>& args) {
  ChildRun run;
  const std::string errPath = testing::TempDir() + "aiff_bounds_err_" + std::to_string(getpid());
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    std::vector<char*> argv;
    static std::string program = IFFHOST_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  struct rusage usage {};
  wait4(child, &run.status, 0, &usage);
  run.maxRssKb = usage.ru_maxrss;
  std::ifstream in(errPath);
  run.stderrText.assign(std::istreambuf_iterator<char>(in), {});
  std::remove(errPath.c_str());
  return run;
}

TEST(Bounds, IffhostRefusesAnImageAboveItsLimitBeforeReading) {
  if (access(IFFHOST_PATH, X_OK) != 0) GTEST_SKIP() << "iffhost is not built";
  const std::string dir = testing::TempDir();
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"planar_30000.iff", planarClaim(30000, 30000)},
      {"tiled_30000.iff", tiledClaim(30000, 30000, testiff::tile("RGBA", 0, 0, 0, 0, {1, 2, 3}))},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string in = dir + f.name, out = dir + std::string(f.name) + ".pam";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(f.file.data()),
                                              std::streamsize(f.file.size()));
    const ChildRun run = runIffhost({"--quiet", "read", in, out});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    EXPECT_NE(run.stderrText.find("limit"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("(-108)"), std::string::npos) << run.stderrText;
    EXPECT_LT(run.maxRssKb, 256 * 1024) << "iffhost took " << run.maxRssKb << " KB";
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "a refused read left its output";
    std::remove(in.c_str());
  }
}

}  // namespace
}  // namespace faulttest

#endif
