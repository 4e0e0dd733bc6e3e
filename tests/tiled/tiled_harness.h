// A bare-hands host for calling readTiledImage directly: the parameter block
// described as the read set-up leaves it, buffer services backed by separate
// heap blocks (so the sanitizers see any overrun), abort and progress
// callbacks, and an exchangePixels that checks every block against the
// buffer it lies in and copies it into a host image by the layout formula.
#ifndef AIFF_TESTS_TILED_TILED_HARNESS_H
#define AIFF_TESTS_TILED_TILED_HARNESS_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "read/tiled_reader.h"
#include "shell/file_io.h"
#include "shell/globals.h"
#include "support/iff_builder.h"
#include "support/temp_files.h"

namespace tiledtest {

using testiff::Bytes;

// What the read set-up tells the host about a tiled image.
struct ImageKind {
  int width = 1, height = 1;
  int colorChannels = 3;
  bool wide = false;
  bool depth = false;
};

struct Exchange {
  int16_t top, left, bottom, right, firstChannel, lastChannel, sampleStride;
  int32_t rowStride, channelStride;
  std::string problem;  // empty when the block was sound
};

class TiledHarness {
 public:
  TiledHarness() : block_(4096, 0) {
    params = reinterpret_cast<FormatParams*>(block_.data());
    std::memset(&globals, 0, sizeof globals);
    globals.params = params;
    suite_.version = 2;
    suite_.entryCount = 8;
    suite_.entry0 = &noop;
    suite_.lock = &lockEntry;
    suite_.entry2 = &noop;
    suite_.free = &freeEntry;
    suite_.entry4 = &noop;
    suite_.allocate = &allocateEntry;
    suite_.entry7 = &noop;
    params->bufferSuite = &suite_;
    params->abortCheck = &abortEntry;
    params->progressReport = &progressEntry;
    params->exchangePixels = &exchangeEntry;
    params->alphaChannel = -1;
    current() = this;
  }
  ~TiledHarness() {
    if (pipeFd_ >= 0) close(pipeFd_);
    current() = nullptr;
  }
  TiledHarness(const TiledHarness&) = delete;
  TiledHarness& operator=(const TiledHarness&) = delete;

  FormatParams* params;
  PluginGlobals globals;

  // Faults to give; counters count calls from 1, 0 never.
  int stopAtAbortCheck = 0;
  int failAllocateAt = 0;
  int failLockAt = 0;
  int failExchangeAt = 0;
  int16_t exchangeFailCode = -36;

  // What the host saw.
  int abortChecks = 0, allocations = 0, locks = 0, frees = 0;
  std::vector<size_t> allocatedSizes;
  std::vector<std::pair<int32_t, int32_t>> progress;
  std::vector<Exchange> exchanges;
  std::map<BufferId, std::unique_ptr<uint8_t[]>> buffers;
  std::map<BufferId, size_t> bufferSizes;

  // The host image: rows top first, hostChannels samples per pixel, and how
  // often each sample was written.
  ImageKind kind;
  int hostChannels = 3;
  std::vector<uint32_t> image;
  std::vector<int> writes;

  uint32_t sample(int x, int y, int c) const { return image[index(x, y, c)]; }
  int writesOf(int x, int y, int c) const { return writes[index(x, y, c)]; }

  // Sets the fields the read set-up leaves for a tiled file.
  void describe(const ImageKind& k) {
    kind = k;
    params->colorMode = k.wide ? kModeRgb16 : kModeRgb;
    params->sampleBits = k.wide ? 16 : 8;
    params->imageRows = static_cast<int16_t>(k.height);
    params->imageColumns = static_cast<int16_t>(k.width);
    globals.isTiled = 1;
    globals.hasDepth = k.depth ? 1 : 0;
    globals.colorChannels = static_cast<int16_t>(k.colorChannels);
    hostChannels = k.colorChannels + (k.depth ? 1 : 0);
    globals.hostChannels = static_cast<int16_t>(hostChannels);
    params->channelCount = static_cast<int16_t>(hostChannels);
    for (int i = 0; i < kChannelMapEntries; ++i)
      params->channelMap[i] = static_cast<int16_t>(i < k.colorChannels ? k.colorChannels - 1 - i : i);
    params->pixelData = &block_[0];  // the set-up's row buffer stands here
    resetImage();
  }

  // Images too large to hold here (the size-arithmetic cases) stay empty;
  // an exchange into one is reported as a problem.
  void resetImage() {
    size_t n = static_cast<size_t>(kind.width) * kind.height * hostChannels;
    if (n > (size_t(1) << 26)) n = 0;
    image.assign(n, 0);
    writes.assign(n, 0);
  }

  // Writes the file, positions it at the first chunk of the tile group (or
  // at `start`) and runs the reader.
  int16_t read(const Bytes& file, int64_t start = -1) {
    openFile(file);
    lseek(file_->fd(), start >= 0 ? start : tileGroupStartOf(file), SEEK_SET);
    return run();
  }

  // The same through a pipe, which cannot be positioned.
  int16_t readFromPipe(const Bytes& file) {
    int fds[2];
    if (pipe(fds) != 0) return 999;
    uint32_t start = tileGroupStartOf(file);
    ssize_t put = write(fds[1], file.data() + start, file.size() - start);
    (void)put;
    close(fds[1]);
    file_.reset();
    if (pipeFd_ >= 0) close(pipeFd_);
    pipeFd_ = fds[0];
    params->fileRef = pipeFd_;
    return run();
  }

  int16_t run() {
    globals.result = 0;
    readTiledImage(&globals);
    return globals.result;
  }

  bool areaCleared() const {
    return params->areaTop == 0 && params->areaLeft == 0 && params->areaBottom == 0 &&
           params->areaRight == 0;
  }

 private:
  static TiledHarness*& current() {
    static thread_local TiledHarness* harness = nullptr;
    return harness;
  }
  static uint32_t tileGroupStartOf(const Bytes& file) {
    for (size_t i = 12; i + 4 <= file.size(); ++i)
      if (std::memcmp(file.data() + i, "TBMP", 4) == 0) return uint32_t(i + 4);
    return 0;
  }
  void openFile(const Bytes& bytes) {
    if (pipeFd_ >= 0) close(pipeFd_);
    pipeFd_ = -1;
    file_ = std::make_unique<testsupport::TempFile>(bytes);
    params->fileRef = file_->fd();
  }
  size_t index(int x, int y, int c) const {
    return (static_cast<size_t>(y) * kind.width + x) * hostChannels + c;
  }

  static void noop() {}
  static int16_t allocateEntry(intptr_t size, BufferId* idOut) {
    TiledHarness* h = current();
    ++h->allocations;
    h->allocatedSizes.push_back(static_cast<size_t>(size));
    if (h->failAllocateAt == h->allocations) return errOutOfMemory;
    BufferId id = h->nextId_++;
    size_t n = static_cast<size_t>(size);
    h->buffers[id] = std::make_unique<uint8_t[]>(n ? n : 1);
    std::memset(h->buffers[id].get(), 0xA5, n);  // stale-looking bytes
    h->bufferSizes[id] = n;
    *idOut = id;
    return 0;
  }
  static void* lockEntry(BufferId id, int32_t) {
    TiledHarness* h = current();
    ++h->locks;
    if (h->failLockAt == h->locks) return nullptr;
    auto it = h->buffers.find(id);
    return it == h->buffers.end() ? nullptr : it->second.get();
  }
  static void freeEntry(BufferId id) {
    TiledHarness* h = current();
    ++h->frees;
    h->buffers.erase(id);
    h->bufferSizes.erase(id);
  }
  static uint8_t abortEntry() {
    TiledHarness* h = current();
    ++h->abortChecks;
    return h->stopAtAbortCheck == h->abortChecks ? 1 : 0;
  }
  static void progressEntry(int32_t done, int32_t total) {
    current()->progress.emplace_back(done, total);
  }
  static int16_t exchangeEntry() {
    TiledHarness* h = current();
    const FormatParams* p = h->params;
    Exchange e{p->areaTop,      p->areaLeft,     p->areaBottom, p->areaRight, p->firstChannel,
               p->lastChannel,  p->sampleStride, p->rowStride,  p->channelStride, {}};
    e.problem = h->takeBlock();
    h->exchanges.push_back(e);
    if (h->failExchangeAt == static_cast<int>(h->exchanges.size())) return h->exchangeFailCode;
    return 0;
  }

  // Copies the described block into the image; returns what was wrong with it.
  std::string takeBlock() {
    const FormatParams* p = params;
    const uint8_t* base = static_cast<const uint8_t*>(p->pixelData);
    size_t size = 0;
    for (const auto& [id, bytes] : buffers)
      if (bytes.get() == base) size = bufferSizes[id];
    if (base == nullptr || size == 0) return "pixelData is not a held buffer";
    if (image.empty()) return "no image to take the block";
    if (p->areaTop < 0 || p->areaLeft < 0 || p->areaBottom > kind.height ||
        p->areaRight > kind.width || p->areaTop >= p->areaBottom || p->areaLeft >= p->areaRight)
      return "area outside the image";
    if (p->firstChannel < 0 || p->lastChannel >= hostChannels || p->firstChannel > p->lastChannel)
      return "channels outside the image";
    const int sampleBytes = p->sampleBits / 8;
    for (int r = p->areaTop; r < p->areaBottom; ++r)
      for (int c = p->areaLeft; c < p->areaRight; ++c)
        for (int k = 0; k <= p->lastChannel - p->firstChannel; ++k) {
          int64_t at = int64_t(r - p->areaTop) * p->rowStride +
                       int64_t(c - p->areaLeft) * p->sampleStride + int64_t(k) * p->channelStride;
          if (at < 0 || at + sampleBytes > int64_t(size)) return "block reaches outside its buffer";
          uint32_t v = base[at];
          if (sampleBytes == 2) {
            uint16_t w;
            std::memcpy(&w, base + at, 2);
            v = w;
          }
          int channel = p->channelMap[p->firstChannel + k];
          image[index(c, r, channel)] = v;
          ++writes[index(c, r, channel)];
        }
    return {};
  }

  std::vector<uint8_t> block_;
  BufferSuite suite_{};
  std::unique_ptr<testsupport::TempFile> file_;
  int pipeFd_ = -1;  // the read end, for readFromPipe
  BufferId nextId_ = 1;
};

}  // namespace tiledtest

#endif  // AIFF_TESTS_TILED_TILED_HARNESS_H
