// A bare-hands host for calling the read steps directly: a parameter block,
// a buffer services table backed by vectors (each buffer its own allocation,
// so the sanitizers see any overrun), abort and progress callbacks, and a
// real temporary file whose descriptor is the fileRef.
#ifndef AIFF_TESTS_READ_PLUGIN_HARNESS_H
#define AIFF_TESTS_READ_PLUGIN_HARNESS_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/chunks.h"
#include "read/header_scan.h"
#include "read/planar_decode.h"
#include "read/read_setup.h"
#include "entry.h"
#include "shell/globals.h"
#include "shell/memory.h"
#include "support/iff_builder.h"
#include "support/temp_files.h"

namespace planartest {

using testiff::Bytes;

using testsupport::TempFile;

// The rows a read delivered, as the host would have copied them.
struct Delivered {
  int16_t result = 0;
  std::vector<uint8_t> rows;  // height x rowStride bytes
  int steps = 0;              // continue calls that delivered rows
};

class Harness {
 public:
  Harness() : block_(4096, 0) {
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
    suite_.entry5 = nullptr;
    suite_.allocate = &allocateEntry;
    suite_.entry7 = &noop;
    params->bufferSuite = &suite_;
    params->handleSuite = nullptr;  // our own handles
    params->abortCheck = &abortEntry;
    params->progressReport = &progressEntry;
    params->hostModes = (1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 11);
    params->alphaChannel = -1;
    for (int i = 0; i < kChannelMapEntries; ++i) params->channelMap[i] = static_cast<int16_t>(i);
    current() = this;
  }
  ~Harness() {
    if (params->persistentInfo) disposeHandle(nullptr, params->persistentInfo);
    current() = nullptr;
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  FormatParams* params;
  PluginGlobals globals;

  // Callbacks seen, and the faults to give.
  int abortChecks = 0;
  int stopAtAbortCheck = 0;  // k-th abortCheck answers stop; 0 never
  int failAllocateAt = 0;    // k-th allocation fails with errOutOfMemory
  int failLockAt = 0;        // k-th lock returns null
  int allocations = 0, locks = 0;
  std::vector<std::pair<int32_t, int32_t>> progress;
  std::map<BufferId, std::vector<uint8_t>> buffers;  // held by the "host"
  std::vector<size_t> allocatedSizes;                // in allocation order

  void open(const Bytes& bytes) {
    file_ = std::make_unique<TempFile>(bytes);
    params->fileRef = file_->fd();
  }
  const TempFile& file() const { return *file_; }

  HeaderInfo* header() { return headerInfoOf(&globals); }

  void makeHeaderInfo() {
    globals.result = 0;
    ensureHeaderInfo(&globals);
  }

  int16_t scan(const Bytes& bytes) {
    open(bytes);
    makeHeaderInfo();
    return scanHeader(&globals);
  }

  int16_t start(const Bytes& bytes) {
    open(bytes);
    globals.result = 0;
    startRead(&globals);
    return globals.result;
  }

  int16_t step() {
    globals.result = 0;
    decodePlanarStep(&globals);
    return globals.result;
  }

  // Start, then continue until pixelData is null or a step fails; each
  // step's area is copied out of the block as the host would.
  Delivered readAll(const Bytes& bytes) {
    Delivered out;
    out.result = start(bytes);
    if (out.result != 0) return out;
    int32_t stride = params->rowStride;
    out.rows.assign(static_cast<size_t>(stride) * static_cast<size_t>(params->imageRows), 0);
    for (int guard = 0; guard < 100000 && params->pixelData; ++guard) {
      out.result = step();
      if (!params->pixelData) break;
      int32_t rows = params->areaBottom - params->areaTop;
      std::memcpy(out.rows.data() + static_cast<size_t>(params->areaTop) * stride,
                  params->pixelData, static_cast<size_t>(rows) * stride);
      ++out.steps;
      if (out.result != 0) break;
    }
    return out;
  }

  size_t buffersHeld() const { return buffers.size(); }
  // pixelData by value: the field is not aligned for a reference to bind.
  void* block() const { return params->pixelData; }

 private:
  static Harness*& current() {
    static thread_local Harness* harness = nullptr;
    return harness;
  }
  static void noop() {}
  static int16_t allocateEntry(intptr_t size, BufferId* idOut) {
    Harness* h = current();
    ++h->allocations;
    h->allocatedSizes.push_back(static_cast<size_t>(size));
    if (h->failAllocateAt == h->allocations) return errOutOfMemory;
    BufferId id = h->nextId_++;
    h->buffers[id].assign(static_cast<size_t>(size), 0xA5);  // stale-looking bytes
    *idOut = id;
    return 0;
  }
  static void* lockEntry(BufferId id, int32_t) {
    Harness* h = current();
    ++h->locks;
    if (h->failLockAt == h->locks) return nullptr;
    auto it = h->buffers.find(id);
    if (it == h->buffers.end()) return nullptr;
    // A zero-sized buffer still has an address.
    if (it->second.empty()) it->second.reserve(1);
    return it->second.data();
  }
  static void freeEntry(BufferId id) { current()->buffers.erase(id); }
  static uint8_t abortEntry() {
    Harness* h = current();
    ++h->abortChecks;
    return h->stopAtAbortCheck == h->abortChecks ? 1 : 0;
  }
  static void progressEntry(int32_t done, int32_t total) {
    current()->progress.emplace_back(done, total);
  }

  std::vector<uint8_t> block_;
  BufferSuite suite_{};
  std::unique_ptr<TempFile> file_;
  BufferId nextId_ = 1;
};

}  // namespace planartest

#endif  // AIFF_TESTS_READ_PLUGIN_HARNESS_H
