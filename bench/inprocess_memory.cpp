// The plug-in's host memory stays bounded by its buffers, whatever the
// image's size: N x N images (30000 by default) pass through hosts that keep
// no pixels (a source that synthesises the document, a sink that counts and
// drops what it is handed), and the host library's ledger reports the most
// the plug-in ever held at once (buffers and handles).
//
//   aiff_memory_check [--size=N] [--limit=BYTES]
//
// Cases, in order:
//   write/rgba8    options, estimate and write of an RGBA 8-bit document
//   write/rgba16   the same with 16-bit samples
//   read/rgba8     the first file back (tiled)
//   read/rgba16    the second file back (tiled)
//   read/planar24  a 24-plane ByteRun1 picture made here
// One line per case:
//   memory <case> <N>x<N> peak_bytes=<P> limit=<L> samples=<S> ok|FAIL [why]
// Exit status 1 when a case fails, moves fewer samples than the image holds,
// or peaks above the limit. The default, 1 MiB, holds the row and tile
// buffers of one step of any image up to 32767 wide (a 30000-wide RGBA
// 16-bit row is 240000 bytes) and fails anything that grows with the
// image: a row of tiles alone would be 15 MB.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host.h"
#include "inprocess_support.h"

namespace {

struct Check {
  uint64_t limit;
  bool allPassed = true;
};

void report(Check& check, const char* name, const aiffbench::StreamOutcome& o, uint32_t size,
            uint32_t channels) {
  const uint64_t expected = uint64_t{size} * size * channels;
  std::string why;
  if (o.result != 0) {
    why = "result " + std::to_string(o.result) + " (" + aiffhost::resultText(o.result) + ")";
    if (o.failedSelector >= 0) why += " at selector " + std::to_string(o.failedSelector);
    if (!o.hostError.empty()) why += ": " + o.hostError;
  } else if (o.samplesMoved < expected) {
    why = "only " + std::to_string(o.samplesMoved) + " of " + std::to_string(expected) + " samples moved";
  } else if (o.ledger.peakBytes > check.limit) {
    why = "peak above the limit";
  } else if (!o.ledger.clean()) {
    why = o.ledger.problems.empty() ? "buffers or handles left held" : o.ledger.problems.front();
  }
  const bool ok = why.empty();
  check.allPassed = check.allPassed && ok;
  std::printf("memory %-13s %ux%u peak_bytes=%zu limit=%llu samples=%llu %s%s%s\n", name, size, size,
              o.ledger.peakBytes, static_cast<unsigned long long>(check.limit),
              static_cast<unsigned long long>(o.samplesMoved), ok ? "ok" : "FAIL", ok ? "" : " ",
              why.c_str());
  std::fflush(stdout);
}

aiffhost::Image document(int16_t mode, uint32_t size) {
  aiffhost::Image image;
  image.mode = mode;
  image.width = static_cast<int32_t>(size);
  image.height = static_cast<int32_t>(size);
  image.channels = 4;
  image.alphaChannel = 3;
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t size = 30000;
  Check check{1024 * 1024};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size=", 7) == 0) {
      size = static_cast<uint32_t>(std::strtoul(argv[i] + 7, nullptr, 10));
    } else if (std::strncmp(argv[i], "--limit=", 8) == 0) {
      check.limit = std::strtoull(argv[i] + 8, nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--size=N] [--limit=BYTES]\n", argv[0]);
      return 2;
    }
  }
  if (size < 1 || size > 32767) {
    std::fprintf(stderr, "aiff_memory_check: the size must be 1..32767\n");
    return 2;
  }
  std::string error;
  const FilterMainProc entry = aiffbench::pluginEntry(error);
  if (entry == nullptr) {
    std::fprintf(stderr, "aiff_memory_check: %s\n", error.c_str());
    return 1;
  }
  const std::string dir = aiffbench::scratchDirectory();
  if (dir.empty()) {
    std::fprintf(stderr, "aiff_memory_check: no scratch directory\n");
    return 1;
  }

  const struct {
    const char* name;
    int16_t mode;
  } tiled[] = {{"rgba8", kModeRgb}, {"rgba16", kModeRgb16}};
  for (const auto& t : tiled) {
    const std::string file = dir + "/" + t.name + ".iff";
    report(check, (std::string("write/") + t.name).c_str(),
           aiffbench::writeFromSource(entry, document(t.mode, size), file), size, 4);
    report(check, (std::string("read/") + t.name).c_str(), aiffbench::readToSink(entry, file), size, 4);
    std::filesystem::remove(file);
  }

  const std::string planar = dir + "/planar24.iff";
  if (!aiffbench::writeLargePlanarIlbm(planar, static_cast<uint16_t>(size), static_cast<uint16_t>(size),
                                       error)) {
    std::fprintf(stderr, "aiff_memory_check: %s\n", error.c_str());
    return 1;
  }
  report(check, "read/planar24", aiffbench::readToSink(entry, planar), size, 3);
  std::filesystem::remove(planar);
  return check.allPassed ? 0 : 1;
}
