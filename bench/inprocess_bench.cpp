// The plug-in's own share of reading and writing large images, measured in
// one process through FilterMain and the host library, beside a plain
// memcpy of the same image on this machine (the physical limit).
//
//   aiff_bench [--inputs=DIR] [Google Benchmark flags]
//
// DIR holds the inputs that bench/make_inputs.sh makes (default
// build/bench-inputs of the source tree, or $AIFF_BENCH_INPUTS); they sit in
// the page cache after the first pass. Written files go to tmpfs.
//
// Every plug-in row reports, per operation:
//   time        the plug-in's share: time inside FilterMain less the time
//               spent back in the host's exchangePixels
//   x_memcpy    that share over memcpy_ms (the target: within 4)
//   memcpy_ms   a memcpy of the host image's bytes (the image read, or the
//               document written)
//   host_ms     the host library's exchanges inside those calls, and a
//               planar read's takes of the rows its calls left in the block
//               (the target: within 2 x memcpy_ms)
//   fresh_memcpy_ms  reads only: the memcpy into memory taken fresh as the
//               host takes its image, so first written pages are zeroed by
//               the system on the way (memcpy_ms copies into pages already
//               in place); the floor for a read's exchange, for reference
//   peak_bytes  the most the host's services ever held for the plug-in
// The memcpy rows beside them time the same copy under the benchmark loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host.h"
#include "inprocess_support.h"

namespace {

using aiffbench::PluginClock;

struct ReadCase {
  const char* name;
  const char* file;
};
constexpr ReadCase kReads[] = {
    {"read/planar24", "planar24.iff"},    // 24 planes, ByteRun1
    {"read/planar8", "planar8.iff"},      // 8-plane indexed, ByteRun1
    {"read/ham6", "ham6.iff"},            // HAM6 expanded to RGB
    {"read/tiled_rgba8", "rgba8.iff"},    // oiiotool, RLE tiles
    {"read/tiled_rgba16", "rgba16.iff"},  // oiiotool, RLE tiles
};

struct WriteCase {
  const char* name;
  const char* file;
};
constexpr WriteCase kWrites[] = {
    {"write/rgba8", "rgba8.pam"},
    {"write/rgba16", "rgba16.pam"},
};

std::string inputsDirectory = AIFF_BENCH_INPUTS_DEFAULT;

std::string describe(const aiffhost::Outcome& o) {
  std::string text = "result " + std::to_string(o.result) + " (" + aiffhost::resultText(o.result) + ")";
  if (o.failedSelector >= 0) text += " at selector " + std::to_string(o.failedSelector);
  if (!o.hostError.empty()) text += ": " + o.hostError;
  for (const std::string& p : o.ledger.problems)
    if (p != o.hostError) text += "; " + p;
  return text;
}

// Counters shared by reads and writes, from the totals of the timed loop.
void report(benchmark::State& state, double pluginSeconds, double hostSeconds, size_t imageBytes,
            size_t peakBytes, bool freshImage) {
  const double iterations = static_cast<double>(state.iterations());
  if (iterations == 0) return;
  const double memcpy = aiffbench::memcpySeconds(imageBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(imageBytes));
  state.counters["x_memcpy"] = pluginSeconds / iterations / memcpy;
  state.counters["memcpy_ms"] = memcpy * 1e3;
  state.counters["host_ms"] = hostSeconds / iterations * 1e3;
  state.counters["peak_bytes"] = static_cast<double>(peakBytes);
  if (freshImage) state.counters["fresh_memcpy_ms"] = aiffbench::freshMemcpySeconds(imageBytes) * 1e3;
}

void benchRead(benchmark::State& state, std::string path) {
  std::string error;
  const FilterMainProc entry = aiffbench::pluginEntry(error);
  if (entry == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!std::filesystem::exists(path)) {
    state.SkipWithError((path + " is missing: run bench/make_inputs.sh").c_str());
    return;
  }
  aiffhost::ReadOptions options;
  options.faults.moveHandles = false;  // a host that keeps handle data still, as real ones do
  double plugin = 0, host = 0;
  size_t bytes = 0, peak = 0;
  for (auto _ : state) {
    PluginClock clock;
    options.watch = aiffbench::timedTakes(clock);
    aiffhost::Outcome o = aiffhost::readPath(aiffbench::timedEntry(entry, clock), path, options);
    if (o.result != 0 || !o.ledger.clean() || o.unsetSamples != 0) {
      state.SkipWithError((path + ": " + describe(o)).c_str());
      break;
    }
    state.SetIterationTime(clock.pluginSeconds());
    plugin += clock.pluginSeconds();
    host += clock.hostExchangeSeconds();
    bytes = o.image.byteSize();
    peak = std::max(peak, o.ledger.peakBytes);
  }
  report(state, plugin, host, bytes, peak, true);
}

void benchWrite(benchmark::State& state, std::string path) {
  std::string error;
  const FilterMainProc entry = aiffbench::pluginEntry(error);
  if (entry == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  aiffhost::Image document;
  if (!aiffbench::readPam(path, document, error)) {
    state.SkipWithError((error + " (run bench/make_inputs.sh)").c_str());
    return;
  }
  const std::string out = aiffbench::scratchDirectory() + "/write.iff";
  aiffhost::WriteOptions options;
  options.faults.moveHandles = false;
  double plugin = 0, host = 0;
  size_t peak = 0;
  for (auto _ : state) {
    PluginClock clock;
    aiffhost::WriteOutcome o =
        aiffhost::writePath(aiffbench::timedEntry(entry, clock), document, out, options);
    if (o.result != 0 || !o.ledger.clean()) {
      state.SkipWithError((out + ": " + describe(o)).c_str());
      break;
    }
    state.SetIterationTime(clock.pluginSeconds());
    plugin += clock.pluginSeconds();
    host += clock.hostExchangeSeconds();
    peak = std::max(peak, o.ledger.peakBytes);
  }
  report(state, plugin, host, document.byteSize(), peak, false);
  std::filesystem::remove(out);
}

void benchMemcpy(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Bytes of the image a read gives, from a header-only read; 0 when the file
// is missing or refused (the benchmark row then says why).
size_t readImageBytes(const std::string& path) {
  std::string error;
  const FilterMainProc entry = aiffbench::pluginEntry(error);
  if (entry == nullptr || !std::filesystem::exists(path)) return 0;
  aiffhost::ReadOptions options;
  options.headerOnly = true;
  const aiffhost::Outcome o = aiffhost::readPath(entry, path, options);
  if (o.result != 0) return 0;
  return static_cast<size_t>(aiffhost::imageBytes(o.image.mode, static_cast<uint32_t>(o.image.width),
                                                  static_cast<uint32_t>(o.image.height),
                                                  static_cast<uint32_t>(o.image.channels)));
}

// Bytes of a PAM document, from its header alone.
size_t pamImageBytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  char line[128];
  long width = 0, height = 0, depth = 0, maxval = 0;
  while (std::fgets(line, sizeof line, f) && std::strncmp(line, "ENDHDR", 6) != 0) {
    std::sscanf(line, "WIDTH %ld", &width);
    std::sscanf(line, "HEIGHT %ld", &height);
    std::sscanf(line, "DEPTH %ld", &depth);
    std::sscanf(line, "MAXVAL %ld", &maxval);
  }
  std::fclose(f);
  return static_cast<size_t>(width * height * depth * (maxval > 255 ? 2 : 1));
}

// A memcpy row of `bytes`, once per size, placed before the first plug-in
// row that compares with it.
void registerMemcpy(size_t bytes, std::map<size_t, bool>& registered) {
  if (bytes == 0 || registered[bytes]) return;
  registered[bytes] = true;
  char name[64];
  std::snprintf(name, sizeof name, "memcpy/%.1fMB", static_cast<double>(bytes) / 1e6);
  benchmark::RegisterBenchmark(name, benchMemcpy, bytes)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* env = std::getenv("AIFF_BENCH_INPUTS"); env && *env) inputsDirectory = env;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--inputs=", 9) == 0)
      inputsDirectory = argv[i] + 9;
    else
      args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  std::map<size_t, bool> registered;
  for (const ReadCase& c : kReads) {
    const std::string path = inputsDirectory + "/" + c.file;
    registerMemcpy(readImageBytes(path), registered);
    benchmark::RegisterBenchmark(c.name, benchRead, path)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  for (const WriteCase& c : kWrites) {
    const std::string path = inputsDirectory + "/" + c.file;
    registerMemcpy(pamImageBytes(path), registered);
    benchmark::RegisterBenchmark(c.name, benchWrite, path)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::AddCustomContext("inputs", inputsDirectory);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
