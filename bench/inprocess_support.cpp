// Support for the in-process benchmark and the memory check (see the header).
#include "inprocess_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "exchange.h"
#include "host_file.h"
#include "plugin_loader.h"

namespace aiffbench {

namespace {

// Readings come from a monotonic clock with an arbitrary epoch, so only the difference of two of
// them means anything.
uint64_t nowNanos() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// ---- the clock on the plug-in's calls ------------------------------------

struct Timing {
  FilterMainProc real = nullptr;
  // Borrowed from the caller of timedEntry; it must outlive each call made through the timed
  // entry.
  PluginClock* clock = nullptr;
  ExchangePixelsProc hostExchange = nullptr;  // the host's, for the current call
  // Set while the host's exchange runs, so that takes made inside it are not counted a second time
  // by the hooks of timedTakes.
  bool inExchange = false;
  uint64_t takeStart = 0;
};
// One global, because neither FilterMain nor the exchange function carries a context pointer. Only
// one timed operation can therefore run at a time.
Timing timing;

// Stands in for the host's exchange during a timed call. Its interval also lies inside callNanos,
// so the plug-in's own share is the call time less the exchange time.
int16_t timedExchange() {
  const uint64_t start = nowNanos();
  timing.inExchange = true;
  const int16_t r = timing.hostExchange ? timing.hostExchange() : int16_t{aiffhost::kResultBadParameters};
  timing.inExchange = false;
  timing.clock->exchangeNanos += nowNanos() - start;
  ++timing.clock->exchanges;
  return r;
}

// Looks up the host's exchange anew on each call, so the host may change it between calls. The
// swap and the restore lie outside the timed interval.
void timedFilterMain(int16_t selector, FormatParams* params, intptr_t* dataSlot, int16_t* resultOut) {
  // The host's own block gets its exchange function back after the call.
  const ExchangePixelsProc hostExchange = params->exchangePixels;
  timing.hostExchange = hostExchange;
  params->exchangePixels = &timedExchange;
  const uint64_t start = nowNanos();
  timing.real(selector, params, dataSlot, resultOut);
  timing.clock->callNanos += nowNanos() - start;
  ++timing.clock->calls;
  // Were the wrapper left in place, the next call would save timedExchange as the host's function
  // and it would then call itself without end.
  params->exchangePixels = hostExchange;
}

}  // namespace

// Times the takes the host makes after a call has returned. Both hooks test inExchange, so a take
// is either timed by the pair or left to exchangeNanos. The clock is captured by reference and
// must outlive the watch.
aiffhost::ReadWatch timedTakes(PluginClock& clock) {
  aiffhost::ReadWatch watch;
  watch.before = [](const aiffhost::TakenArea&) {
    if (!timing.inExchange) timing.takeStart = nowNanos();
  };
  watch.after = [&clock](const aiffhost::TakenArea&) {
    if (!timing.inExchange) clock.takeNanos += nowNanos() - timing.takeStart;
  };
  return watch;
}

namespace {

// ---- hosts without pixels ----------------------------------------------

enum : int16_t { kPrepare = 0, kStart = 1, kNext = 2, kFinish = 3 };
// The four selectors of each operation, indexed by the phase names above.
constexpr int16_t kRead[4] = {1, 2, 3, 4};
constexpr int16_t kOptions[4] = {5, 6, 7, 8};
constexpr int16_t kEstimate[4] = {9, 10, 11, 12};
constexpr int16_t kWrite[4] = {13, 14, 15, 16};

// The operation in progress, for the exchange functions (which carry no
// context).
struct Stream {
  aiffhost::Host* host = nullptr;
  StreamOutcome* out = nullptr;
  // The host's buffer services, seen through a table of our own that notes
  // where each locked buffer lies, so that every block can be checked
  // against the buffer it claims to be in.
  const BufferSuite* hostSuite = nullptr;
  // The plug-in is handed a pointer to this table, so it has to keep its address and contents
  // until the operation's last call.
  BufferSuite watchedSuite{};
  // The size asked for at allocation, kept because a lock returns only an address.
  std::map<BufferId, size_t> sizes;
  // Start and length of each region. An entry lasts until the buffer is freed, and a new lock
  // overwrites it.
  std::map<BufferId, std::pair<const uint8_t*, size_t>> locked;
};
Stream stream;

int16_t watchedAllocate(intptr_t size, BufferId* idOut) {
  const int16_t r = stream.hostSuite->allocate(size, idOut);
  // Only a successful allocation is noted, and a negative size is kept out because it would become
  // a huge size_t.
  if (r == 0 && size >= 0) stream.sizes[*idOut] = static_cast<size_t>(size);
  return r;
}
void* watchedLock(BufferId id, int32_t flag) {
  void* address = stream.hostSuite->lock(id, flag);
  auto it = stream.sizes.find(id);
  if (address != nullptr && it != stream.sizes.end())
    stream.locked[id] = {static_cast<const uint8_t*>(address), it->second};
  return address;
}
void watchedFree(BufferId id) {
  // The entries go before the host frees the memory, so a stale address cannot pass boundsOf and a
  // reused id starts afresh.
  stream.locked.erase(id);
  stream.sizes.erase(id);
  stream.hostSuite->free(id);
}

// Puts the watching table in front of the host's.
void watchBuffers(aiffhost::Host& host) {
  // Has to run after stream is reset, since a reset would wipe the table, and before the first
  // call, so that no allocation is missed.
  stream.hostSuite = host.params().bufferSuite;
  if (stream.hostSuite == nullptr) return;  // nothing to watch; every block is refused
  // Copying the whole table first leaves the services not replaced below going straight to the
  // host.
  stream.watchedSuite = *stream.hostSuite;
  stream.watchedSuite.allocate = &watchedAllocate;
  stream.watchedSuite.lock = &watchedLock;
  stream.watchedSuite.free = &watchedFree;
  host.params().bufferSuite = &stream.watchedSuite;
}

// The locked buffer the block starts in; begin null when it is in none.
aiffhost::BlockBounds boundsOf(const void* pixelData) {
  const uint8_t* at = static_cast<const uint8_t*>(pixelData);
  // Regions are half open: a 64-byte buffer at address 1000 holds 1000 to 1063, and 1064 is
  // outside. Only the block's start is tested here; its reach is left to checkBlock, which gets
  // these bounds.
  for (const auto& [id, region] : stream.locked)
    if (at >= region.first && at < region.first + region.second)
      return {region.first, region.first + region.second};
  return {};
}

// Records a failure found by the host side. The first failure wins, so a later one, such as from
// the finish call, cannot hide the cause.
void hostStop(StreamOutcome& out, int16_t selector, int16_t code, std::string why) {
  if (out.result != 0) return;
  out.result = code;
  out.failedSelector = selector;
  out.hostError = std::move(why);
}

// Notes a plug-in result under the same first-failure rule, but returns whether this call
// succeeded, even when an earlier failure is already recorded.
bool check(StreamOutcome& out, int16_t selector, int16_t result) {
  if (result != 0 && out.result == 0) {
    out.result = result;
    out.failedSelector = selector;
  }
  return result == 0;
}

// The samples a block the exchange's checks passed carries.
uint64_t samplesOf(const FormatParams& p) {
  const uint64_t rows = static_cast<uint16_t>(p.areaBottom) - static_cast<uint16_t>(p.areaTop);
  const uint64_t cols = static_cast<uint16_t>(p.areaRight) - static_cast<uint16_t>(p.areaLeft);
  // The channel range is inclusive, so 0 to 3 counts four. One-bit samples count as a single
  // channel whatever the range says.
  const uint64_t channels = p.sampleBits == 1 ? 1 : static_cast<uint64_t>(p.lastChannel - p.firstChannel + 1);
  return rows * cols * channels;
}

// The source's picture: flat over 32 x 32 squares, a different level per
// channel; 16-bit samples stay inside the host's 0..32768.
uint32_t sourceSample(uint32_t x, uint32_t y, uint32_t channel, bool wide) {
  // At x 64, y 32, channel 1 the level is 2 + 3 + 50 = 55, or 7040 when wide. The highest wide
  // value is 255 * 128 = 32640.
  const uint32_t level = ((x >> 5) + (y >> 5) * 3 + channel * 50) & 0xFF;
  return wide ? level * 128 : level;
}

// Fills the block by the layout formula of the exchange.
void fillFromSource(const FormatParams& p) {
  // pixelData addresses the area's top left sample of firstChannel, so offsets are relative to the
  // area while sourceSample gets absolute coordinates. The picture thus stays the same however the
  // plug-in cuts it into blocks. With strides of 4 per sample and 1 per channel, the third channel
  // of the fourth column lies 2 + 12 bytes into its row.
  const uint32_t top = static_cast<uint16_t>(p.areaTop), bottom = static_cast<uint16_t>(p.areaBottom);
  const uint32_t left = static_cast<uint16_t>(p.areaLeft), right = static_cast<uint16_t>(p.areaRight);
  uint8_t* base = static_cast<uint8_t*>(p.pixelData);
  const bool wide = p.sampleBits == 16;
  const uint32_t nk = static_cast<uint32_t>(p.lastChannel - p.firstChannel + 1);
  for (uint32_t r = top; r < bottom; ++r) {
    uint8_t* row = base + static_cast<int64_t>(r - top) * p.rowStride;
    for (uint32_t k = 0; k < nk; ++k) {
      // The level follows the host's channel, reached through the map, not the position of the
      // channel in the block.
      const uint32_t h = static_cast<uint32_t>(p.channelMap[p.firstChannel + static_cast<int32_t>(k)]);
      uint8_t* at = row + static_cast<int64_t>(k) * p.channelStride;
      for (uint32_t c = left; c < right; ++c, at += p.sampleStride) {
        const uint32_t v = sourceSample(c, r, h, wide);
        if (wide) {
          const uint16_t s = static_cast<uint16_t>(v);
          // A byte copy, because the strides need not leave the address aligned for a 16-bit
          // store.
          std::memcpy(at, &s, 2);
        } else {
          *at = static_cast<uint8_t>(v);
        }
      }
    }
  }
}

// Takes (read) or fills (write) the block the plug-in describes.
int16_t moveBlock(bool reading) {
  aiffhost::Host& host = *stream.host;
  StreamOutcome& out = *stream.out;
  const FormatParams& p = host.params();
  // The host library's own checks: area, channels, sample size and the
  // bytes the layout reaches.
  const aiffhost::TransferResult check = aiffhost::checkBlock(p, host.image, boundsOf(p.pixelData));
  // The refusal is recorded here as well as returned, so its reason survives whatever result the
  // plug-in then gives. The selector is -1 because the exchange does not know which call it
  // serves.
  if (check.code != 0) {
    hostStop(out, -1, check.code, check.error);
    return check.code;
  }
  const uint64_t samples = samplesOf(p);
  // Reading copies nothing: a block that passed the checks is only counted. An empty block is
  // accepted and adds zero.
  if (!reading && samples != 0) fillFromSource(p);
  out.samplesMoved += samples;
  return 0;
}

// Counts only the exchanges the plug-in asks for; the continue loop calls moveBlock directly and
// leaves this count alone.
int16_t sinkExchange() {
  ++stream.out->exchanges;
  return moveBlock(true);
}
int16_t sourceExchange() {
  ++stream.out->exchanges;
  return moveBlock(false);
}

// Runs `next` while pixelData stays set, with the host's part around it.
template <typename Before, typename After>
void continueLoop(aiffhost::Host& host, StreamOutcome& out, int16_t next, Before before, After after) {
  // One step per row and two to spare, so 30000 rows allow 30002 calls. The bound ends the loop
  // for a plug-in that never clears pixelData.
  const int32_t budget = static_cast<int32_t>(static_cast<uint16_t>(host.params().imageRows)) + 2;
  while (host.params().pixelData != nullptr && out.result == 0) {
    if (out.continueCalls >= budget) {
      hostStop(out, next, aiffhost::kResultBadParameters, "the continue loop did not end");
      return;
    }
    // A write fills the waiting block here, before the plug-in consumes it. A hook that returns
    // false has already recorded its failure through moveBlock.
    if (!before()) return;
    ++out.continueCalls;
    if (!check(out, next, host.call(next))) return;
    // A read takes its rows here. When the call has cleared pixelData there is no block left, so
    // the hook is skipped.
    if (host.params().pixelData != nullptr && !after()) return;
  }
}

void finishOutcome(aiffhost::Host& host, StreamOutcome& out, const char* when) {
  // The check comes before the ledger is copied, so that what it notes there reaches the outcome.
  host.checkNothingHeld(when);
  out.ledger = host.ledger;
  out.mode = host.image.mode;
  out.width = host.image.width;
  out.height = host.image.height;
  out.channels = host.image.channels;
  // Comes last, because the exchange and buffer functions need these pointers for as long as the
  // plug-in may be called.
  stream = {};
}

// An option or estimate pass: prepare, start, continue, finish.
bool runPass(aiffhost::Host& host, StreamOutcome& out, const int16_t (&s)[4]) {
  host.prepareWrite();
  if (check(out, s[kPrepare], host.call(s[kPrepare]))) {
    host.prepareWrite();
    // These passes make a single continue call and do not loop on pixelData as the write does.
    if (check(out, s[kStart], host.call(s[kStart]))) check(out, s[kNext], host.call(s[kNext]));
  }
  // Finish runs even after a failed step, giving the plug-in its chance to release what it holds.
  // The return value then rests on out.result, since finish may succeed after an earlier failure.
  check(out, s[kFinish], host.call(s[kFinish]));
  return out.result == 0;
}

// ---- scratch directory ----------------------------------------------------

struct Scratch {
  std::string path;
  // Runs at process exit for the static instance in scratchDirectory. The error_code overload
  // keeps a failed removal from throwing out of the destructor.
  ~Scratch() {
    if (!path.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  }
};

// IFF numbers are stored high byte first; bits above the low 16 are dropped.
void putBE16(std::FILE* f, uint32_t v) {
  std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
  std::fputc(static_cast<int>(v & 0xFF), f);
}
void putBE32(std::FILE* f, uint32_t v) {
  putBE16(f, v >> 16);
  putBE16(f, v & 0xFFFF);
}

// ByteRun1 form of `n` copies of `value`: runs of at most 128.
size_t packFlatRow(uint8_t* to, uint32_t n, uint8_t value) {
  // Each run takes two bytes, a header and the value. For 300 copies the runs are 128, 128 and 44
  // with headers 129, 129 and 213, six bytes in all. A single byte is coded as a literal of length
  // one, whose header is 0.
  size_t used = 0;
  while (n > 0) {
    const uint32_t k = std::min<uint32_t>(n, 128);
    to[used++] = k == 1 ? 0 : static_cast<uint8_t>(257 - k);  // -(k - 1) as a byte
    to[used++] = value;
    n -= k;
  }
  return used;
}

}  // namespace

FilterMainProc pluginEntry(std::string& error) {
  static aiffhost::LoadedPlugin plugin;
  static std::string loadError;
  static bool tried = false;
  // Loading is tried once per process. After a failure each later call returns the same error and
  // a null entry, which callers must test.
  if (!tried) {
    tried = true;
    const char* env = std::getenv("AIFF_PLUGIN");
    const std::string path = env && *env ? env : AIFF_PLUGIN_PATH;
    if (!aiffhost::loadPlugin(path, plugin, loadError)) loadError = path + ": " + loadError;
  }
  error = loadError;
  return plugin.entry;
}

// The returned function is the same each time; this call only points it at another entry and
// clock, which also redirects pointers handed out earlier.
FilterMainProc timedEntry(FilterMainProc real, PluginClock& clock) {
  timing.real = real;
  timing.clock = &clock;
  return &timedFilterMain;
}

bool readPam(const std::string& path, aiffhost::Image& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  std::string magic, key;
  in >> magic;
  if (magic != "P7") {
    error = path + ": not a PAM file";
    return false;
  }
  long width = 0, height = 0, depth = 0, maxval = 0;
  while (in >> key && key != "ENDHDR") {
    if (key == "WIDTH") in >> width;
    else if (key == "HEIGHT") in >> height;
    else if (key == "DEPTH") in >> depth;
    else if (key == "MAXVAL") in >> maxval;
    else in.ignore(1 << 16, '\n');  // TUPLTYPE and comments
  }
  // Takes exactly one byte. Skipping white space here would also swallow leading samples whose
  // values happen to look like it.
  in.get();  // the newline after ENDHDR
  // A header that ends without ENDHDR has left the stream failed, so it is refused here together
  // with bad dimensions.
  if (!in || width < 1 || height < 1 || width > 32767 || height > 32767 || (depth != 3 && depth != 4) ||
      (maxval != 255 && maxval != 65535)) {
    error = path + ": unsupported PAM (want 3 or 4 channels of 8 or 16 bits, at most 32767 per side)";
    return false;
  }
  out = aiffhost::Image{};
  out.mode = maxval == 255 ? kModeRgb : kModeRgb16;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.channels = static_cast<int32_t>(depth);
  out.alphaChannel = depth == 4 ? 3 : -1;
  // Needs the mode and dimensions set above, and gives the pixel buffer whose size decides how
  // much is read.
  out.allocate();
  if (maxval == 255) {
    in.read(reinterpret_cast<char*>(out.pixels.data()), static_cast<std::streamsize>(out.pixels.size()));
  } else {
    std::vector<uint8_t> stored(out.pixels.size());
    in.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    for (size_t i = 0; i + 1 < stored.size(); i += 2) {
      const uint32_t s = (uint32_t{stored[i]} << 8) | stored[i + 1];
      // Scales 0..65535 to the host's 0..32768, rounding to nearest: 65535 gives 32768 and 32768
      // gives 16384. The largest numerator is 2147483647, so 32 bits are enough.
      const uint16_t v = static_cast<uint16_t>((s * 32768 + 32767) / 65535);
      std::memcpy(out.pixels.data() + i, &v, 2);
    }
  }
  if (!in) {
    error = path + ": PAM ends early";
    return false;
  }
  return true;
}

StreamOutcome readToSink(FilterMainProc entry, const std::string& path) {
  StreamOutcome out;
  std::string error;
  const aiffhost::HostFile file = aiffhost::openFileForRead(path, error);
  if (!file.isOpen()) {
    hostStop(out, -1, aiffhost::kResultIO, error);
    return out;
  }
  {
    // The inner scope destroys the host before the file it refers to is closed.
    aiffhost::Host host(entry);
    host.setFileRef(file.ref());
    host.prepareRead(aiffhost::ReadOptions{}.hostModes, -1);
    host.params().exchangePixels = &sinkExchange;
    stream = {};
    stream.host = &host;
    stream.out = &out;
    watchBuffers(host);
    if (check(out, kRead[kPrepare], host.call(kRead[kPrepare])) &&
        check(out, kRead[kStart], host.call(kRead[kStart]))) {
      // The image description has to be in host.image before the loop starts, because moveBlock
      // checks each block against it.
      const int16_t code = host.takeImageDescription(false, error);
      if (code != 0)
        hostStop(out, kRead[kStart], code, error);
      else
        continueLoop(
            host, out, kRead[kNext], [] { return true; },
            [&] { return moveBlock(true) == 0; });  // a planar step's rows, left in the block
    }
    // Reached on failure too, and before finishOutcome, which looks for memory still held and
    // clears the stream the callbacks rely on.
    check(out, kRead[kFinish], host.call(kRead[kFinish]));
    finishOutcome(host, out, "ReadFinish");
  }
  return out;
}

StreamOutcome writeFromSource(FilterMainProc entry, const aiffhost::Image& geometry,
                              const std::string& path) {
  StreamOutcome out;
  std::string error;
  const aiffhost::HostFile file = aiffhost::openFileForWrite(path, error);
  if (!file.isOpen()) {
    hostStop(out, -1, aiffhost::kResultIO, error);
    return out;
  }
  {
    aiffhost::Host host(entry);
    host.setFileRef(file.ref());
    host.image = geometry;
    // Only the geometry is kept, so the document takes no pixel memory; the samples come from
    // fillFromSource on demand.
    host.image.pixels.clear();
    host.params().exchangePixels = &sourceExchange;
    stream = {};
    stream.host = &host;
    stream.out = &out;
    watchBuffers(host);
    // The options pass, the estimate pass and the write run in that order on one host. A failure
    // in either pass skips the write, including its finish call.
    if (runPass(host, out, kOptions) && runPass(host, out, kEstimate)) {
      host.prepareWrite();
      if (check(out, kWrite[kPrepare], host.call(kWrite[kPrepare]))) {
        host.prepareWrite();
        if (check(out, kWrite[kStart], host.call(kWrite[kStart])))
          continueLoop(
              host, out, kWrite[kNext], [] { return moveBlock(false) == 0; }, [] { return true; });
      }
      check(out, kWrite[kFinish], host.call(kWrite[kFinish]));
    }
    finishOutcome(host, out, "WriteFinish");
  }
  return out;
}

bool writeLargePlanarIlbm(const std::string& path, uint16_t width, uint16_t height, std::string& error) {
  constexpr uint32_t kPlanes = 24;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) {
    error = path + ": cannot create";
    return false;
  }
  // The buffer must outlive the stream that uses it, and at 1 MiB it is better static than on the
  // stack. It has to be installed before the first write.
  static char ioBuffer[1 << 20];
  std::setvbuf(f.get(), ioBuffer, _IOFBF, sizeof ioBuffer);

  // Plane rows are padded to whole 16-bit words: a width of 17 gives 4 bytes, and 30000 gives
  // 3750.
  const uint32_t planeRowBytes = ((uint32_t{width} + 15) >> 3) & ~1u;
  std::vector<uint8_t> packed(planeRowBytes + planeRowBytes / 64 + 16);
  // Sizes first: every plane row codes the same way, only its byte changes.
  const size_t packedRow = packFlatRow(packed.data(), planeRowBytes, 0);
  // The lengths precede the data in the file, so they are worked out first, in 64 bits. At 30000 x
  // 30000 a row of 3750 bytes packs into 30 runs, or 60 bytes, and the body is 60 * 24 * 30000 =
  // 43200000 bytes.
  const uint64_t bodyBytes = uint64_t{packedRow} * kPlanes * height;
  const uint64_t bodyPadded = bodyBytes + (bodyBytes & 1);
  // Form type, BMHD chunk with its header, BODY header and the padded body. The form's length
  // counts a pad byte, while the BODY length written later does not.
  const uint64_t formBytes = 4 + (8 + 20) + 8 + bodyPadded;
  if (formBytes > 0xFFFFFFFFu) {
    error = "the picture's body does not fit a 32-bit chunk length";
    return false;
  }

  std::FILE* out = f.get();
  std::fwrite("FORM", 1, 4, out);
  putBE32(out, static_cast<uint32_t>(formBytes));
  std::fwrite("ILBMBMHD", 1, 8, out);
  putBE32(out, 20);
  putBE16(out, width);
  putBE16(out, height);
  putBE32(out, 0);            // x, y
  std::fputc(kPlanes, out);   // planes
  std::fputc(0, out);         // no mask
  std::fputc(1, out);         // ByteRun1
  std::fputc(0, out);         // pad
  putBE16(out, 0);            // transparent colour
  std::fputc(1, out);         // aspect 1:1
  std::fputc(1, out);
  putBE16(out, width);        // page size
  putBE16(out, height);
  std::fwrite("BODY", 1, 4, out);
  putBE32(out, static_cast<uint32_t>(bodyBytes));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t p = 0; p < kPlanes; ++p) {
      // Bands 16 rows high, each plane its own phase: a picture of stripes.
      const uint8_t value = ((y >> 4) + p) & 1 ? 0xFF : 0x00;
      // The packed length depends only on the row's size, so packedRow holds for both values.
      packFlatRow(packed.data(), planeRowBytes, value);
      std::fwrite(packed.data(), 1, packedRow, out);
    }
  if (bodyBytes & 1) std::fputc(0, out);
  if (std::ferror(out)) {
    error = path + ": write failed";
    return false;
  }
  return true;
}

double memcpySeconds(size_t bytes) {
  // Filling both vectors touches their pages beforehand, so the timed copies do not pay for first
  // use.
  std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) {
    const uint64_t start = nowNanos();
    std::memcpy(to.data(), from.data(), bytes);
    const uint64_t end = nowNanos();
    // Tells the compiler the destination is read, so it cannot drop the copy. It stands after the
    // end reading and stays out of the time.
    asm volatile("" : : "r"(to.data()) : "memory");  // the copy is used
    times.push_back(static_cast<double>(end - start) * 1e-9);
  }
  std::sort(times.begin(), times.end());
  // The median, the fifth of nine sorted times, so a few disturbed runs do not shift the result.
  return times[times.size() / 2];
}

double freshMemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1);
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const uint64_t start = nowNanos();
    // Allocated inside the timed span and anew in each round, so the cost of obtaining the memory
    // is part of the figure. It is released after the end reading.
    aiffhost::ZeroedBuffer<uint8_t> to(bytes);
    std::memcpy(to.data(), from.data(), bytes);
    const uint64_t end = nowNanos();
    asm volatile("" : : "r"(to.data()) : "memory");
    times.push_back(static_cast<double>(end - start) * 1e-9);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string scratchDirectory() {
  static Scratch scratch;
  // Later calls return the same directory. After a failure the path stays empty, which callers can
  // test, and the next call tries again.
  if (scratch.path.empty()) {
    const std::string base = std::filesystem::is_directory("/dev/shm")
                                 ? std::string("/dev/shm")
                                 : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/aiff-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name only after success.
    if (::mkdtemp(pattern.data()) != nullptr) scratch.path = pattern;
  }
  return scratch.path;
}

}  // namespace aiffbench
